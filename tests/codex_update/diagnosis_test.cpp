#include "codex_update/capability_probe.h"
#include "codex_update/install_failure.h"
#include "kit/expect.h"

namespace helmwise::test {
namespace {

TEST(InstallFailure, IsClassifiedAndGetsTheFirstRemedyThatFits) {
    const struct {
        std::string_view text, code, remedy;
    } cases[]{
        {"", "install_failed", "系统没有接受这次应用注册"},
        {"HRESULT: 0X80073CF3", "0x80073cf3", "包依赖的框架组件"},
        {"timeout 0x800B0109", "0x800b0109", "包的签名证书"},
        {"0x80070005 0x80073CFF", "0x80073cff", "系统策略不让旁加载"},
        {"下载的 SHA-256", "sha_256", "系统没有接受"},
        {"下载超时", "timeout", "系统没有接受"},
        {"下载 needs Administrator privileges", "download_failed", "这一步需要管理员权限"},
    };
    for (const auto& [text, code, remedy] : cases) {
        EXPECT_EQ(classify_install_failure(text), code);
        EXPECT_TRUE(appx_failure_remedy(text).starts_with(remedy)) << text;
    }
}

TEST(CapabilityReport, SortsFindingsIntoBlockersAndNotes) {
    const std::string sound = "\xEF\xBB\xBF addAppxPackage = True\r\nappxSvcExists=1\nappxSvcStatus=RUNNING\nnoise\n"
                              "allowAllTrustedApps=1\nservice_mpssvc=Running/Automatic\nmsixDeploymentOk=True\n";
    EXPECT_THAT(evaluate_capability_report(sound).blockers, IsEmpty());
    EXPECT_THAT(evaluate_capability_report(sound).notes, IsEmpty());

    const auto doubtful = evaluate_capability_report(
        sound + "appxSvcStatus=Stopped\nappxSvcStartType=Manual\nallowAllTrustedApps=\n"
                "service_mpssvc=absent\nmsixDeploymentOk=\nlanguageMode=ConstrainedLanguage");
    EXPECT_THAT(doubtful.blockers, IsEmpty());
    EXPECT_THAT(doubtful.notes, ElementsAre(HasSubstr("是 Stopped（启动方式 Manual）"), StartsWith("没查到旁加载"),
                                            HasSubstr("mpssvc 当前是 absent"), HasSubstr("受限语言模式")));

    const auto broken = evaluate_capability_report(
        "addAppxPackage=False\nallowAllTrustedApps=0\nmsixDeploymentOk=False\nmsixDeploymentError=no (HRESULT=0x1)");
    EXPECT_THAT(broken.blockers, ElementsAre(HasSubstr("没有 Add-AppxPackage"), HasSubstr("（AppXSvc）不存在"),
                                             HasSubstr("禁止旁加载"), "MSIX 部署运行时无法激活：no (HRESULT=0x1)"));
    EXPECT_THAT(evaluate_capability_report("").blockers, ElementsAre(StartsWith("探测没拿到结果")));
}

} // namespace
} // namespace helmwise::test
