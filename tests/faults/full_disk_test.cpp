/*
 * Shows with a disk that is full from the first operation needing room that a write keeps the old
 * file and that the two installers report the failure and clean up.
 */
#include "base/text.h"
#include "claude_desktop_update/install.h"
#include "codex_update/install.h"
#include "codex_update/releases.h"
#include "faults/injection.h"
#include "kit/server.h"
#include "storage/atomic_file.h"

namespace helmwise::test {
namespace {

struct FullDisk : Profile {
    Server server;

    // Runs before the base class is destroyed, while `temp` can still be listed, and so checks
    // every test of this fixture for leftovers.
    ~FullDisk() override { EXPECT_THAT(names_in(temp), IsEmpty()); }

    static std::string error_from(auto install) {
        // Lives only during the install. Preparation outside this function still finds room.
        const Injection injection(Fault::full_disk, 1);
        return error_of(install());
    }
};

TEST_F(FullDisk, ShowsThatAFileIsFlushedBeforeItReplacesTheOldOne) {
    put_file(home / "file", "old");
    // With nothing to write, only the flush asks for room.
    EXPECT_NE(error_from([&] { return write_file_atomic(home / "file", ""); }), "(no error)");
    EXPECT_EQ(content_of(home / "file"), "old");
}

TEST_F(FullDisk, StopsTheCodexDownloadAndLeavesNothingOfIt) {
    // The digest matches the body served below, so the download itself is in order and only saving
    // it can fail.
    server.expect(manifest_request, {.body = distribution_manifest(sha256_hex("package"))});
    server.expect(replace_all(official_url, "https://", "GET "), {.body = "package"});
    EXPECT_THAT(error_from([] { return install_or_update_codex(InstallChannel([](Json) {})); }),
                StartsWith("下载 Codex 失败：保存 Codex 安装包失败："));
}

TEST_F(FullDisk, StopsTheClaudeDesktopDownloadAndLeavesNothingOfIt) {
    // Without a manifest the installer goes on to the direct download, which is the one meant to
    // fail here.
    server.expect("GET /latest/manifest", {.status = 404});
    server.expect("GET /latest/win-x64", {.body = "package"});
    EXPECT_THAT(error_from([] { return install_or_update_claude_desktop(ClientInstallChannel([](Json) {})); }),
                StartsWith("写入安装包失败（磁盘空间不足？）："));
}

} // namespace
} // namespace helmwise::test
