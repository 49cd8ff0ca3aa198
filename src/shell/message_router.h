#pragma once

#include "ipc/command_table.h"
#include "shell/grants.h"

namespace helmwise {

/// Takes JSON text to the page, in order. Called from any thread, for as long as any call is open.
using PostToPage = std::function<void(std::string)>;

/// Carries out one message of the page, {"id":1,"command":"…","args":{…}}, if the caller may send it. The answer is
/// {"id":1,"ok":…} or {"id":1,"error":"…"}, and a channel's record {"id":<channel>,"progress":…}.
/// A message without an id cannot be answered and is dropped.
void route_message(std::string_view message, const Caller& caller, const CommandTable& commands, PostToPage post);

} // namespace helmwise
