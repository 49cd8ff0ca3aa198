/*
 * Turns one JSON message of the page into a command call and posts the outcome back as JSON.
 * route_message reads the id and builds the callbacks for the answer and for progress. route_call
 * then puts the grant check ahead of both kinds of handler, so a refused command reaches neither.
 */
#include "shell/message_router.h"

namespace helmwise {
namespace {

std::string reply(std::uint32_t id, std::string key, Json value) {
    return Json(Json::Object{{"id", id}, {std::move(key), std::move(value)}}).compact();
}

void route_call(const Call& call, const Caller& caller, const CommandTable& commands) {
    if (!is_allowed(call.command, caller))
        call.answer(fail("Command {} not allowed by ACL", call.command));
    else if (!is_built_in_command(call.command))
        commands.invoke_handler(call);
    else if (!commands.dispatch_command(call))
        call.answer(fail("此窗口外壳不提供命令 {}。", call.command));
}

} // namespace

void route_message(std::string_view message, const Caller& caller, const CommandTable& commands, PostToPage post) {
    // Text that does not parse becomes a null value, which yields no id, and so is dropped below.
    const auto json = Json::parse(message).value_or(Json());
    const auto id = from_json<std::uint32_t>(json["id"]);
    if (!id)
        return;

    // Both callbacks capture by copy, so they do not depend on this function's locals once it has
    // returned.
    const auto answer = [post, id = *id](Result<Json> result) {
        post(result ? reply(id, "ok", std::move(*result)) : reply(id, "error", result.error()));
    };
    const auto send = [post](ChannelId channel, Json record) { post(reply(channel, "progress", std::move(record))); };
    if (const auto* command = json["command"].text())
        route_call({*command, json["args"], answer, send}, caller, commands);
    else
        answer(fail("调用没有指明命令。"));
}

} // namespace helmwise
