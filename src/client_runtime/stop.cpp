#include "client_runtime/stop.h"

#include "base/text.h"
#include "process/client_processes.h"
#include "storage/client_log.h"

namespace helmwise {

Result<StopClientResult> stop_client_processes(ClientKind kind) {
    auto names = client_process_names(kind);
    if (!is_any_process_running(names))
        return StopClientResult{};
    TRY(kill_processes_by_name(names));

    // A client may start itself again.
    wait_until([&] { return !is_any_process_running(names); }, 3s, 100ms);
    std::erase_if(names, [](const std::string& name) { return !is_any_process_running({name}); });
    append_client_log(names.empty() ? fmt::format("stop({}) 成功", log_name(kind))
                                    : fmt::format("stop({}) 未能结束：{}", log_name(kind), join(names, ", ")));
    return StopClientResult{names.empty(), names};
}

} // namespace helmwise
