#pragma once

#include "base/relative_path.h"
#include "platform/files.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace helmwise {

struct ZipEntry {
    enum class Type { file, folder, link, other };

    std::uint64_t index;
    /// As the archive has it: not checked, and so not yet fit to be part of a path.
    std::string name;
    /// Unpacked, as declared. Reading never yields more.
    std::uint64_t size;
    /// What the entry's Unix mode or DOS attributes say; without either, what its name says.
    Type type;

    bool has_folder_name() const { return name.ends_with('/') || name.ends_with('\\'); }
};

/// An entry that its caller has judged, and where it goes below the folder that is being filled.
struct PlacedEntry {
    ZipEntry entry;
    RelativePath path;
};

/// Each caller has its own sentence for each step; each has one placeholder, for the cause.
struct UnpackMessages {
    fmt::format_string<const std::string&> folder_failed = "{}";
    /// May name the file as well: "写入 {1} 失败：{0}".
    fmt::format_string<const std::string&, const Path&> create_failed = "{}";
    fmt::format_string<const std::string&> read_failed = "{}";
    fmt::format_string<const std::string&> write_failed = "{}";
};

/// A ZIP file, read through a fixed buffer by one thread at a time. An entry whose checksum is wrong, or that
/// yields more or less than it declared, fails to read.
class ZipArchive {
public:
    /// Takes an open file, so that the caller can tell a missing file from a bad archive.
    static Result<ZipArchive> open(platform::File file);
    ZipArchive(ZipArchive&&) noexcept;
    ~ZipArchive();

    std::uint64_t entry_count() const;
    /// In the archive's order.
    Result<std::vector<ZipEntry>> entries() const;
    /// The same for an MSIX package, which percent-encodes its names. They come decoded, and need not be UTF-8.
    Result<std::vector<ZipEntry>> package_entries() const;

    /// For a small entry: look at its size first.
    Result<std::string> read(const ZipEntry& entry);
    /// Creates the file or folder, and the folders on its way. `on_block` sees each block once it is written.
    Result<> unpack(const ZipEntry& entry, const Path& path, const UnpackMessages& messages = {},
                    const std::function<void(std::string_view)>& on_block = {});

private:
    struct Reader;
    explicit ZipArchive(std::unique_ptr<Reader> reader);

    std::unique_ptr<Reader> reader_;
};

} // namespace helmwise
