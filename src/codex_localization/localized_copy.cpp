/*
 * Finds the localized copy that a note names and judges whether it is usable and up to date.
 * Usable means a launcher that is not empty and an archive with Chinese in it. Up to date means
 * that the copy's own source note agrees with the expected folder and that the journal still fits
 * the launcher in the source folder. Nothing is cached, so each call reads the notes and files
 * again.
 */
#include "codex_localization/localized_copy.h"

#include "base/text.h"
#include "codex_localization/journal.h"
#include "codex_localization/paths.h"
#include "platform/files.h"
#include "storage/file_digest.h"

namespace helmwise {
namespace {

using platform::File;

std::optional<Path> active_copy_note() {
    return localization_file("zh-cn-patched-active.txt");
}

/// The first line that is not blank.
std::optional<std::string> read_note(const Path& path) {
    // An unreadable note is treated like an empty one and names no folder.
    const auto text = platform::read_file(path).value_or("");
    if (!is_valid_utf8(text))
        return std::nullopt;
    // Trimming the start drops leading blank lines too: "\n\nD:\\c\nmore" gives "D:\\c".
    return non_blank(split(trim_start(text), "\n").front());
}

std::optional<Path> read_localized_copy_folder() {
    return active_copy_note().and_then(read_note).transform(to_path);
}

std::optional<Path> first_file(const Path& folder, std::initializer_list<std::string_view> names) {
    for (const auto name : names)
        if (auto path = folder / name; platform::is_file(path))
            return path;
    return std::nullopt;
}

std::optional<Path> find_launcher(const Path& folder) {
    return first_file(folder, {"ChatGPT.exe", "Codex.exe", "codex.exe"});
}

std::optional<Path> find_app_executable(const Path& folder) {
    return find_launcher(folder / "app");
}

/// Whether three bytes spell a character from U+4E00 to U+9FFF. A lead byte starts a character whatever stands
/// before it, so the bytes around them need no decoding.
constexpr bool is_chinese_character(std::uint32_t bytes) {
    return bytes >= 0xE4B880 && bytes <= 0xE9BFBF && (bytes & 0xC0C0) == 0x8080;
}

/// Reads no further than the first: an archive runs to hundreds of megabytes, and every launch waits for this.
IoResult<bool> contains_chinese(File& file) {
    char buffer[65'536];
    // The last three bytes outlive a block, so a character cut by the buffer's end is still found:
    // E4 B8 at the end of one block and AD at the start of the next still make 0xE4B8AD.
    for (std::uint32_t last_three = 0;;) {
        const auto block = TRY(file.read(buffer));
        if (block.empty())
            return false;
        for (const char byte : block) {
            // Without the cast a signed char such as 0xAD would be widened with ones and overwrite
            // the bytes before it.
            last_three = (last_three << 8 | static_cast<std::uint8_t>(byte)) & 0xFFFFFF;
            if (is_chinese_character(last_three))
                return true;
        }
    }
}

Result<> verify_archive(const Path& path) {
    constexpr std::uint64_t smallest_archive = 16;
    const auto reading = [](auto result) { return explain(std::move(result), "读取汉化 ASAR 失败：{}"); };
    auto file = TRY(reading(File::open(path, File::Mode::read)));
    if (TRY(reading(file.size())) < smallest_archive)
        return fail("汉化副本 ASAR 不完整");
    if (!TRY(reading(contains_chinese(file))))
        return fail("汉化副本 ASAR 未发现中文特征");
    return {};
}

bool journal_proves_source(const std::optional<std::string>& expected) {
    const auto journal = read_localization_journal();
    if (!journal || !journal->source_path)
        return false;
    const auto& source = *journal->source_path;
    // The journal names the launcher's own folder, so no "app" is added here as it is for a copy.
    const auto launcher = find_launcher(to_path(source));
    if (!launcher || (expected && !paths_equal(source, *expected)))
        return false;
    const auto sha256 = file_sha256_hex(*launcher);
    // The folder passed in is the journal's own, so what is tested here is the schema, the commit,
    // the version, the source kind and the digest.
    return sha256 && journal_matches_source(*journal, installed_codex_version(), {source, *sha256});
}

} // namespace

bool localized_copy_note_exists() {
    return active_copy_note().transform(platform::is_file).value_or(false);
}

std::optional<Path> noted_copy_executable() {
    return read_localized_copy_folder().and_then(find_app_executable);
}

Result<> verify_localized_copy(const Path& folder) {
    const auto executable = find_app_executable(folder);
    if (!executable)
        return fail("汉化副本缺少可启动入口");
    if (TRY(explain(platform::file_info(*executable), "读取汉化入口失败：{}")).size == 0)
        return fail("汉化副本入口为空");
    // The first of these that exists is the one judged; if it holds no Chinese, the others are not
    // tried.
    const auto archive = first_file(folder, {"app/resources/app.asar", "resources/app.asar", "app.asar"});
    if (!archive)
        return fail("汉化副本缺少 ASAR 资源");
    return verify_archive(*archive);
}

LocalizedState localized_copy_state(std::optional<std::string> expected) {
    const auto folder = read_localized_copy_folder();
    if (!folder || !verify_localized_copy(*folder))
        return LocalizedState::none;

    const auto source = read_note(*folder / ".zh-cn-source.txt");
    // When Codex is found running from the copy itself, say D:\c\app, and the copy's note names
    // D:\s, then D:\s becomes the expected folder. Otherwise the copy would be compared with
    // itself and look outdated.
    if (expected && paths_equal(*expected, to_text(*folder / "app")))
        expected = source;
    // The journal comes last because it means hashing a launcher. A usable copy that lacks proof
    // is outdated, not none.
    const bool proven = source && (!expected || paths_equal(*source, *expected)) && journal_proves_source(expected);
    return proven ? LocalizedState::current : LocalizedState::outdated;
}

} // namespace helmwise
