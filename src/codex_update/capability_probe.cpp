#include "codex_update/capability_probe.h"

#include "base/quoting.h"
#include "base/text.h"
#include "platform/environment.h"
#include "process/powershell.h"
#include "storage/temporary_path.h"

#include <map>

namespace helmwise {
namespace {

// For Windows PowerShell 5.1. It must get to its end in constrained language mode too, where no .NET method may be
// called, and on a machine that lacks the very commands it asks about.
constexpr std::string_view capability_probe_script = R"ps($out = @@OUT@@
$ErrorActionPreference = 'SilentlyContinue'
function Read-Integer($key, $name) {
    $value = (Get-ItemProperty -LiteralPath $key -Name $name -ErrorAction SilentlyContinue).$name
    if ($null -ne $value) { $value -as [int] }
}

$mode = [string]$ExecutionContext.SessionState.LanguageMode
$constrained = $mode -eq 'ConstrainedLanguage'
$appxSvc = Get-Service -Name AppXSvc -ErrorAction SilentlyContinue
$appInstaller = $null
try { $appInstaller = Get-AppxPackage -Name Microsoft.DesktopAppInstaller } catch { }

$unlockKey = 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\AppModelUnlock'
$trusted = $null
$trustedSource = ''
foreach ($key in 'HKLM:\SOFTWARE\Policies\Microsoft\Windows\Appx', $unlockKey) {
    $trusted = Read-Integer $key 'AllowAllTrustedApps'
    if ($null -ne $trusted) { $trustedSource = $key; break }
}

$deploymentOk = ''
$deploymentError = ''
if ($constrained) {
    $deploymentError = 'PowerShell 运行在受限语言模式，跳过 PackageManager 探测'
} else {
    try {
        $null = [Windows.Management.Deployment.PackageManager, Windows.Management.Deployment, ContentType = WindowsRuntime]
        $null = New-Object Windows.Management.Deployment.PackageManager -ErrorAction Stop
        $deploymentOk = 'True'
    } catch {
        $deploymentOk = 'False'
        $deploymentError = $_.Exception.Message -replace '\s+', ' '
        if ($_.Exception.HResult) { $deploymentError += ' (HRESULT=0x{0:X8})' -f $_.Exception.HResult }
    }
}

$lines = @(
    'languageMode=' + $mode
    'addAppxPackage=' + [bool](Get-Command Add-AppxPackage -ErrorAction SilentlyContinue)
    'appxSvcExists=' + [bool]$appxSvc
    'appxSvcStatus=' + $appxSvc.Status
    'appxSvcStartType=' + $appxSvc.StartType
    'appInstallerInstalled=' + [bool]$appInstaller
    'allowAllTrustedApps=' + $trusted
    'allowAllTrustedAppsSource=' + $trustedSource
    'allowDevelopmentWithoutDevLicense=' + (Read-Integer $unlockKey 'AllowDevelopmentWithoutDevLicense')
    foreach ($name in 'mpssvc', 'BFE', 'AppXSvc', 'ClipSVC', 'TokenBroker', 'RpcSs', 'RpcEptMapper', 'wuauserv') {
        $service = Get-Service -Name $name -ErrorAction SilentlyContinue
        $state = if ($service) { '{0}/{1}' -f $service.Status, $service.StartType } else { 'absent' }
        'service_' + $name + '=' + $state
    }
    'msixDeploymentOk=' + $deploymentOk
    'msixDeploymentError=' + $deploymentError
)
$text = $lines -join [char]10
if ($constrained) {
    Set-Content -LiteralPath $out -Value $text -Encoding UTF8
} else {
    [System.IO.File]::WriteAllText($out, $text, (New-Object System.Text.UTF8Encoding($false)))
})ps";

class CapabilityReport {
public:
    explicit CapabilityReport(std::string_view text) {
        while (text.starts_with(utf8_bom))
            text = without_bom(text);
        for (const auto line : split_lines(text))
            if (const auto pair = split_once(line, "="))
                values_[trim(pair->first)] = trim(pair->second);
    }

    /// Empty when missing.
    std::string_view operator[](std::string_view key) const { return values_.contains(key) ? values_.at(key) : ""; }
    bool flag(std::string_view key) const { return is_one_of(to_ascii_lower((*this)[key]), {"1", "true"}); }

private:
    std::map<std::string_view, std::string_view> values_;
};

} // namespace

DeploymentCapability probe_deployment_capability() {
    const auto milliseconds = unix_nanoseconds() / 1'000'000;
    const TemporaryPath output(platform::temporary_folder() / fmt::format("ZARV-Codex-capability-{}-{}.txt",
                                                                          platform::current_process_id(),
                                                                          milliseconds));
    std::ignore = platform::remove_file(output.path());

    const auto script = replace_all(capability_probe_script, "@@OUT@@", quote_for_powershell(to_text(output.path())));
    if (!run_process_with_timeout(powershell_task(script), 120s))
        return {.notes = {"装前能力探测没有拿到结果，仍会按正常流程安装"}};
    return evaluate_capability_report(decode_utf8_lossy(platform::read_file(output.path()).value_or("")));
}

DeploymentCapability evaluate_capability_report(std::string_view text) {
    const CapabilityReport report(text);
    if (report["addAppxPackage"].empty())
        return {.blockers = {"探测没拿到结果（可能是 PowerShell 被策略限制）"}};

    DeploymentCapability capability;
    auto& [blockers, notes] = capability;
    if (!report.flag("addAppxPackage"))
        blockers.push_back("系统里没有 Add-AppxPackage 命令，应用部署组件缺失");

    if (!report.flag("appxSvcExists"))
        blockers.push_back("AppX 部署服务（AppXSvc）不存在，MSIX 安装无法进行");
    else if (!equals_ignore_ascii_case(report["appxSvcStatus"], "running"))
        notes.push_back(fmt::format("AppX 部署服务当前状态是 {}（启动方式 {}），首次安装时会由系统拉起",
                                    report["appxSvcStatus"], report["appxSvcStartType"]));

    if (report["allowAllTrustedApps"].empty())
        notes.push_back("没查到旁加载策略设置——多数机器照装不误，真装不上再降级便携版");
    else if (report["allowAllTrustedApps"] == "0")
        blockers.push_back("系统策略禁止旁加载（AllowAllTrustedApps=0），带签名的官方包也装不进去");

    if (const auto error = report["msixDeploymentError"]; equals_ignore_ascii_case(report["msixDeploymentOk"], "false"))
        blockers.push_back(fmt::format("MSIX 部署运行时无法激活{}{}", error.empty() ? "" : "：", error));

    if (const auto firewall = report["service_mpssvc"]; !firewall.empty() && !firewall.starts_with("Running"))
        notes.push_back(fmt::format(
            "防火墙服务 mpssvc 当前是 {}——官方包清单里带防火墙规则，登记那一步可能失败并连带整个安装失败", firewall));

    if (report["languageMode"] == "ConstrainedLanguage")
        notes.push_back("PowerShell 处于受限语言模式，部分探测被跳过，结果可能不完整");
    return capability;
}

} // namespace helmwise
