#include "shell/commands.h"

#include "kit/expect.h"
#include "kit/idle_window.h"
#include "shell/message_router.h"

namespace helmwise::test {
namespace {

using Texts = std::vector<std::string>;

struct RecordingWindow : IdleWindow {
    bool is_maximized() const override { return maximized; }
    Result<> act(std::string action) override {
        if (action == failing)
            return fail("refused");
        actions.push_back(std::move(action));
        return {};
    }

    bool maximized = false;
    std::string failing;
    Texts actions;
};

class PageCalls : public testing::Test {
public:
    PageCalls() {
        register_shell_commands(table, window);
        register_built_in_commands(table, {context, window, updater, restart_requested});
    }

    Texts send(std::string_view message, Caller caller = {"main", true}) {
        Texts replies;
        route_message(message, caller, table, [&](std::string json) { replies.push_back(std::move(json)); });
        return replies;
    }

    /// The answer as JSON, or the error's text.
    std::string call(std::string_view command, std::string_view arguments = "{}", Caller caller = {"main", true}) {
        const auto message = fmt::format(R"({{"id":7,"command":"{}","args":{}}})", command, arguments);
        const auto reply = must(Json::parse(send(message, caller).at(0)));
        return reply.find("ok") ? reply["ok"].compact() : *reply["error"].text();
    }

    std::string control(std::string_view action) {
        window.actions.clear();
        return call("window_control", fmt::format(R"({{"action":"{}"}})", action));
    }

    const AppContext context = must(generated_app_config(built_in_page(), "http://page"));
    RecordingWindow window;
    Updater updater{context.updater};
    bool restart_requested = false;
    CommandTable table;
};

TEST_F(PageCalls, WindowActionsTakeTheirStepsInOrder) {
    const std::tuple<std::string, bool, Texts> cases[] = {
        {"drag", false, {"drag"}},
        {"toggle-maximize", false, {"maximize"}},
        {"toggle-maximize", true, {"restore"}},
        {"minimize", true, {"minimize"}},
        {"compact", true, {"restore", "minimum 480x240", "size 480x240"}},
        {"regular", false, {"minimum 720x480", "size 860x620"}},
    };
    for (const auto& [action, maximized, steps] : cases) {
        window.maximized = maximized;
        EXPECT_EQ(control(action), "null");
        EXPECT_EQ(window.actions, steps);
    }
}

TEST_F(PageCalls, AnUnknownOrFailingWindowActionGoesNoFurther) {
    window.failing = "minimum 480x240";
    EXPECT_EQ(control("compact"), "窗口操作失败：refused");
    EXPECT_THAT(window.actions, IsEmpty());
    EXPECT_EQ(control("Close"), "未知的窗口操作：Close");
    EXPECT_THAT(window.actions, IsEmpty());
}

TEST_F(PageCalls, TheLocalPageGetsWhatIsGrantedAndNoMore) {
    EXPECT_EQ(granted_commands().size(), 101u);
    for (const auto& [name, command] : table.commands())
        EXPECT_TRUE(is_allowed(name, {"main", true})) << name;

    const std::pair<std::string, std::string> cases[] = {
        {"plugin:app|version", R"("0.1.205")"},
        {"plugin:app|name", R"("澄屿Ai-Helmwise")"},
        {"plugin:tray|new", "此窗口外壳不提供命令 plugin:tray|new。"},
        {"plugin:process|exit", "Command plugin:process|exit not allowed by ACL"},
        {"plugin:window|set_size", "Command plugin:window|set_size not allowed by ACL"},
        {"nothing", "Command nothing not found"},
        {"open_external_url", "商品链接只允许使用 HTTP 或 HTTPS。"},
    };
    for (const auto& [command, answer] : cases)
        EXPECT_EQ(call(command, R"({"url":"file:///etc"})"), answer);
}

TEST_F(PageCalls, OtherOriginsAndWindowsAreRefused) {
    for (const auto* url : {"http://page", "http://page/index.html#top"})
        EXPECT_TRUE(is_in_origin(url, "http://page"));
    for (const auto* url :
         {"http://page.evil/", "http://page@evil/", "http://page:81/", "https://page/", "about:blank"})
        EXPECT_FALSE(is_in_origin(url, "http://page")) << url;

    const std::pair<std::string, Caller> cases[] = {
        {"window_control", {"main", false}},
        {"plugin:process|restart", {"main", false}},
        {"plugin:process|restart", {"other", true}},
    };
    for (const auto& [command, caller] : cases)
        EXPECT_EQ(call(command, R"({"action":"close"})", caller), "Command " + command + " not allowed by ACL");
    EXPECT_THAT(window.actions, IsEmpty());
    EXPECT_FALSE(restart_requested);
}

TEST_F(PageCalls, MalformedMessagesDoNoHarm) {
    for (const auto& message : Texts{"", "\xFF", "null", "[1]", R"({"id":-1})", std::string(100'000, '[')})
        EXPECT_THAT(send(message), IsEmpty());
    EXPECT_THAT(send(R"({"id":1,"command":5})"), ElementsAre(R"({"id":1,"error":"调用没有指明命令。"})"));
    EXPECT_EQ(call("window_control", "3"), "命令 window_control 缺少参数 action。");
}

TEST_F(PageCalls, ProgressGoesToItsChannelBeforeTheAnswer) {
    table.sync("count", [](Channel<int> progress) { return progress.send(1), 2; }, "onProgress");
    EXPECT_THAT(send(R"({"id":7,"command":"count","args":{"onProgress":9}})"),
                ElementsAre(R"({"id":9,"progress":1})", R"({"id":7,"ok":2})"));
}

} // namespace
} // namespace helmwise::test
