#include "storage/zip_archive.h"

#include "base/cleanup.h"
#include "base/encoding.h"

#include <zip.h>

#include <array>

namespace helmwise {
namespace {

using platform::File;

struct ZipError : zip_error_t {
    ZipError() { zip_error_init(this); }
    ZipError(const ZipError&) = delete;
    ~ZipError() { zip_error_fini(this); }
};

/// Lets libzip read through a `File`; its own file access knows nothing of long paths.
class FileSource {
public:
    FileSource(File file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

    static zip_int64_t callback(void* source, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        return static_cast<FileSource*>(source)->handle(command, data, length);
    }

private:
    zip_int64_t handle(zip_source_cmd_t command, void* data, zip_uint64_t length) {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        case ZIP_SOURCE_OPEN: return seek(0);
        case ZIP_SOURCE_READ: return read({static_cast<char*>(data), length});
        case ZIP_SOURCE_SEEK: return seek(zip_source_seek_compute_offset(offset_, size_, data, length, &error_));
        case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(offset_);
        case ZIP_SOURCE_STAT: return describe(*static_cast<zip_stat_t*>(data));
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&error_, data, length);
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE: return 0;
        default: return failure(ZIP_ER_OPNOTSUPP);
        }
    }

    zip_int64_t read(std::span<char> buffer) {
        const auto block = file_.read(buffer);
        if (!block)
            return failure(ZIP_ER_READ);
        offset_ += block->size();
        return std::ssize(*block);
    }

    zip_int64_t seek(zip_int64_t signed_offset) {
        const auto offset = static_cast<std::uint64_t>(signed_offset);
        if (signed_offset < 0 || (offset != offset_ && !file_.seek(offset)))
            return failure(ZIP_ER_SEEK);
        offset_ = offset;
        return 0;
    }

    zip_int64_t describe(zip_stat_t& status) const {
        status.valid |= ZIP_STAT_SIZE;
        status.size = size_;
        return sizeof status;
    }

    zip_int64_t failure(int code) {
        zip_error_set(&error_, code, EIO);
        return -1;
    }

    File file_;
    std::uint64_t size_;
    std::uint64_t offset_ = 0;
    ZipError error_;
};

ZipEntry::Type type_of(const ZipEntry& entry, zip_uint8_t system, zip_uint32_t attributes) {
    using enum ZipEntry::Type;
    constexpr zip_uint32_t dos_folder = 0x10;
    switch (system == ZIP_OPSYS_UNIX ? attributes >> 16 & 0xF000 : 0) {
    case 0: return entry.has_folder_name() || (system == ZIP_OPSYS_DOS && attributes & dos_folder) ? folder : file;
    case 0x8000: return file;
    case 0x4000: return folder;
    case 0xA000: return link;
    default: return other;
    }
}

} // namespace

struct ZipArchive::Reader {
    FileSource source;
    Owned<zip_t, zip_discard> archive;
    std::array<char, 256 * 1024> buffer;

    Result<> read_blocks(const ZipEntry& entry, fmt::format_string<const std::string&> read_failed, auto consume) {
        const auto failure = [&](const std::string& cause) { return fail(read_failed, cause); };
        const Owned<zip_file_t, zip_fclose> file(zip_fopen_index(archive.get(), entry.index, 0));
        if (!file)
            return failure(zip_strerror(archive.get()));

        for (auto left = entry.size;;) {
            const auto size = zip_fread(file.get(), buffer.data(), buffer.size());
            if (size < 0)
                return failure(zip_file_strerror(file.get()));
            if (std::cmp_greater(size, left) || (size == 0 && left > 0))
                return failure(fmt::format("{} 的实际大小与声明不符", entry.name));
            if (size == 0)
                return {};
            left -= static_cast<std::uint64_t>(size);
            TRY(consume(std::string_view(buffer.data(), static_cast<std::size_t>(size))));
        }
    }
};

ZipArchive::ZipArchive(std::unique_ptr<Reader> reader) : reader_(std::move(reader)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

Result<ZipArchive> ZipArchive::open(File file) {
    const auto size = TRY(file.size());
    std::unique_ptr<Reader> reader(new Reader{{std::move(file), size}});
    ZipError error;
    Owned<zip_source_t, zip_source_free> source(
        zip_source_function_create(FileSource::callback, &reader->source, &error));
    // libzip would take an empty file for an empty archive.
    if (size == 0)
        zip_error_set(&error, ZIP_ER_NOZIP, 0);
    else if (source)
        reader->archive.reset(zip_open_from_source(source.get(), ZIP_RDONLY, &error));
    if (!reader->archive)
        return fail("{}", zip_error_strerror(&error));
    std::ignore = source.release(); // The archive has taken it over.
    return ZipArchive(std::move(reader));
}

std::uint64_t ZipArchive::entry_count() const {
    return static_cast<std::uint64_t>(zip_get_num_entries(reader_->archive.get(), 0));
}

Result<std::vector<ZipEntry>> ZipArchive::entries() const {
    zip_t* const archive = reader_->archive.get();
    std::vector<ZipEntry> entries;
    for (std::uint64_t index = 0; index < entry_count(); ++index) {
        zip_stat_t status;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_stat_index(archive, index, 0, &status) != 0 ||
            zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
            return fail("{}", zip_strerror(archive));
        auto& entry = entries.emplace_back(index, status.name ? status.name : "", status.size);
        entry.type = type_of(entry, system, attributes);
    }
    return entries;
}

Result<std::vector<ZipEntry>> ZipArchive::package_entries() const {
    auto decoded = TRY(entries());
    for (auto& entry : decoded)
        entry.name = percent_decode(entry.name);
    return decoded;
}

Result<std::string> ZipArchive::read(const ZipEntry& entry) {
    std::string bytes;
    TRY(reader_->read_blocks(entry, "{}", [&](std::string_view block) -> Result<> {
        bytes += block;
        return {};
    }));
    return bytes;
}

Result<> ZipArchive::unpack(const ZipEntry& entry, const Path& path, const UnpackMessages& messages,
                            const std::function<void(std::string_view)>& on_block) {
    if (entry.has_folder_name())
        return explain(platform::create_folders(path), messages.folder_failed);
    TRY(explain(platform::create_folders(path.parent_path()), messages.folder_failed));
    auto file = File::open(path, File::Mode::create);
    if (!file)
        return fail(messages.create_failed, std::as_const(file.error().message), path);
    return reader_->read_blocks(entry, messages.read_failed, [&](std::string_view block) -> Result<> {
        TRY(explain(file->write(block), messages.write_failed));
        if (on_block)
            on_block(block);
        return {};
    });
}

} // namespace helmwise
