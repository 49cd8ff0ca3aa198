#include "client_config/undo_log.h"

#include "base/text.h"

namespace helmwise {

std::string UndoLog::undo_all(const std::string& cause, fmt::format_string<const std::string&> undone) {
    std::vector<std::string> failures;
    for (; !steps_.empty(); steps_.pop_back())
        if (const auto step = steps_.back()(); !step)
            failures.push_back(step.error());
    if (failures.empty())
        return fmt::format(undone, cause);
    return fmt::format("{}；本次修改未能完全撤销，请检查客户端配置：{}", cause, join(failures, "；"));
}

} // namespace helmwise
