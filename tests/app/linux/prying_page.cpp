// Takes the place of the built-in page with one that tries what a page must not be able to do.
// It reports through the user's browser, and then restarts the program or, the second time, closes it.
#include "kit/page_bundle.h"

namespace helmwise {
namespace {

constexpr auto document = R"(<!doctype html><script src="/pry.js" defer></script>)";

constexpr auto script = R"(
const call = (command, args) => transport.postMessage(JSON.stringify({ id: 1, command, args }));
const event = (target, type) => new Promise((resolve) => target.addEventListener(type, resolve, { once: true }));

async function refusal(attempt) {
    const violation = event(document, "securitypolicyviolation");
    attempt();
    return (await violation).effectiveDirective.split("-")[0];
}

async function pry() {
    const found = [localStorage.runs = Number(localStorage.runs ?? 0) + 1];
    found.push(await refusal(() => fetch("http://127.0.0.1:9/").catch(() => {})));
    found.push(await refusal(() => document.body.append(Object.assign(document.createElement("script"), { text: "1" }))));

    for (const message of [undefined, {}, "", "{", "\ud800"]) transport.postMessage(message);
    open("https://elsewhere.example/");
    location = "https://elsewhere.example/";
    await new Promise((resolve) => setTimeout(resolve, 500));

    call("</script>'\u2028\\");
    found.push((await event(transport, "message")).data.error === "Command </script>'\u2028\\ not found");

    call("window_control", { action: "toggle-maximize" });
    while (innerWidth <= 860) await event(window, "resize");
    call("window_control", { action: "compact" });
    while (innerWidth !== 480) await event(window, "resize");
    found.push(innerHeight);

    call("open_external_url", { url: `https://report.example/${found.join("/")}` });
    call(found[0] === 1 ? "plugin:process|restart" : "plugin:window|close");
}
pry();
)";

} // namespace

std::string_view built_in_page() {
    static const auto bundle = test::pack_page({{"/index.html", document}, {"/pry.js", script}});
    return bundle;
}

} // namespace helmwise
