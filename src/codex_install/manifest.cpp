#include "codex_install/manifest.h"

#include "base/text.h"
#include "base/xml.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace helmwise {
namespace {

Result<RelativePath> read_launcher(const XmlElement& package) {
    const auto* application = package.find("Application");
    const auto executable = application ? application->attribute("Executable") : std::nullopt;
    if (!executable)
        return fail("manifest 缺少真实启动程序");

    const auto path = RelativePath::parse(*executable);
    if (!path || path->components().size() != 2 || path->components().front() != "app")
        return fail("manifest 启动程序路径不安全");
    if (!is_one_of(to_ascii_lower(path->file_name()), {"codex.exe", "chatgpt.exe"}))
        return fail("manifest 入口不是 Codex.exe 或 ChatGPT.exe");
    return *path;
}

} // namespace

std::string_view codex_machine_architecture() {
    const auto processor = platform::environment_text("PROCESSOR_ARCHITECTURE").value_or("");
    return equals_ignore_ascii_case(processor, "arm64") ? "arm64" : "x64";
}

Result<CodexAppxManifest> parse_codex_appx_manifest(std::string_view text, std::string_view architecture,
                                                    std::initializer_list<std::string_view> identities) {
    const auto package = TRY(explain(XmlElement::parse(text), "解析 Codex manifest 失败：{}"));
    const auto* identity = package.find("Identity");
    if (!identity)
        return fail("manifest 缺少 Identity");

    const auto name = identity->attribute("Name").value_or("");
    if (std::ranges::none_of(identities, [&](auto accepted) { return equals_ignore_ascii_case(name, accepted); }))
        return fail("manifest 包身份不是 Codex");
    const auto version = identity->attribute("Version");
    if (!version)
        return fail("manifest 缺少版本号");
    const auto built_for = to_ascii_lower(identity->attribute("ProcessorArchitecture").value_or("neutral"));
    if (built_for != "neutral" && !equals_ignore_ascii_case(built_for, architecture))
        return fail("Codex 安装包架构不匹配：{}", built_for);

    auto executable = TRY(read_launcher(package));
    return CodexAppxManifest{std::move(executable), *version, built_for};
}

Result<CodexAppxManifest> parse_codex_package_manifest(std::string_view text) {
    return parse_codex_appx_manifest(text, codex_machine_architecture(), {codex_package_identity});
}

Result<CodexAppxManifest> parse_registered_codex_manifest(std::string_view text) {
    return parse_codex_appx_manifest(text, codex_machine_architecture(),
                                     {codex_package_identity, "OpenAI.Codex_customer-install"});
}

std::optional<std::string> read_appx_manifest(const Path& folder) {
    auto text = platform::read_file(folder / appx_manifest_name);
    if (!text || !is_valid_utf8(*text))
        return std::nullopt;
    return std::move(*text);
}

} // namespace helmwise
