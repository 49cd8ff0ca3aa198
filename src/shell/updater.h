#pragma once

#include "ipc/call.h"
#include "storage/temporary_path.h"

#include <cstdlib>
#include <mutex>

namespace helmwise {

struct UpdaterOptions {
    std::string feed_url;
    /// The Base64 of a Minisign public-key file.
    std::string public_key;
    std::string current_version;
    /// Runs once the installer has started, which has to replace the executable.
    std::function<void()> leave = [] { std::_Exit(0); };
};

struct UpdateOffer {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> date;

    void describe(Fields& fields) {
        fields.required("version", version);
        fields.optional("notes", notes);
        fields.optional("date", date);
    }
};

struct UpdateProgress {
    std::uint64_t downloaded_bytes = 0;
    std::optional<std::uint64_t> total_bytes;
    std::optional<std::uint8_t> percent;

    void describe(Fields& fields) {
        fields.required("downloadedBytes", downloaded_bytes);
        fields.optional("totalBytes", total_bytes);
        fields.optional("percent", percent);
    }
};

/// Where the feed says that an installer lies.
struct UpdatePackage {
    std::string url;
    /// The Base64 of a Minisign signature file.
    std::string signature;

    void describe(Fields& fields) {
        fields.required("url", url);
        fields.required("signature", signature);
    }

    bool operator==(const UpdatePackage&) const = default;
};

/// Updates the program from its release feed. Each step works on what the one before has left here, so the page has
/// no say in what is fetched or started. The steps may be called from any thread and take turns.
class Updater {
public:
    explicit Updater(UpdaterOptions options) : options_(std::move(options)) {}

    /// Nothing unless the feed's version is newer than ours.
    Result<std::optional<UpdateOffer>> check();
    /// Fetches the offered installer, and keeps it only if its signature verifies.
    Result<> download(const Channel<UpdateProgress>& progress);
    /// Starts that installer and ends the process at once, if the latest check still offers it.
    Result<> install();

private:
    struct Installer {
        TemporaryPath folder;
        Path file;
        UpdatePackage package;
    };

    const UpdaterOptions options_;
    std::mutex mutex_;
    std::optional<UpdatePackage> offered_;
    std::optional<Installer> verified_;
};

} // namespace helmwise
