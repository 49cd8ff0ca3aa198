#include "platform/files.h"

#include <memory>

namespace helmwise::platform {

IoResult<> File::read_blocks(const std::function<void(std::string_view)>& consume) {
    constexpr std::size_t block_size = 256 * 1024;
    const auto buffer = std::make_unique_for_overwrite<char[]>(block_size);
    while (true) {
        const auto block = TRY(read({buffer.get(), block_size}));
        if (block.empty())
            return {};
        consume(block);
    }
}

bool path_exists(const Path& path) {
    return file_info(path).has_value();
}

bool is_file(const Path& path) {
    const auto info = file_info(path);
    return info && info->type == FileType::file;
}

bool is_folder(const Path& path) {
    const auto info = file_info(path);
    return info && info->type == FileType::folder;
}

IoResult<std::string> read_file(const Path& path) {
    auto file = TRY(File::open(path, File::Mode::read));
    std::string bytes;
    TRY(file.read_blocks([&](std::string_view block) { bytes += block; }));
    return bytes;
}

IoResult<> write_file(const Path& path, std::string_view bytes) {
    return TRY(File::open(path, File::Mode::create)).write(bytes);
}

IoResult<> create_folders(const Path& folder) {
    if (folder.empty() || is_folder(folder))
        return {};
    if (folder.has_relative_path())
        TRY(create_folders(folder.parent_path()));
    auto created = create_folder(folder);
    // Somebody else may have been quicker.
    if (!created && is_folder(folder))
        return {};
    return created;
}

IoResult<> remove_tree(const Path& path) {
    const auto info = link_info(path);
    if (!info && info.error().is_not_found())
        return {};
    if (TRY(info).type != FileType::folder)
        return remove_file(path);
    for (const auto& entry : TRY(list_folder(path)))
        TRY(remove_tree(entry));
    return remove_empty_folder(path);
}

} // namespace helmwise::platform
