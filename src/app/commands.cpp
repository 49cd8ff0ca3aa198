#include "app/commands.h"

namespace helmwise {

void register_commands([[maybe_unused]] CommandTable& table) {}

} // namespace helmwise
