#include "new_workbench/commands.h"

#include "new_workbench/relay.h"

namespace helmwise {
namespace {

Result<Json> new_workbench_request(Operation operation, const std::optional<Json>& body) {
    return relay_workbench_operation(operation, body.value_or(Json::Object{}));
}

} // namespace

void register_new_workbench_commands(CommandTable& table) {
    table.async("new_workbench_request", new_workbench_request, "operation", "body");
}

} // namespace helmwise
