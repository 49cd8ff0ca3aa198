/*
 * Defines what a running localization reports to its caller: a stage, an overall percentage, a
 * text and the byte counts of the download. Each report is sent as one record over the channel.
 */
#pragma once

#include "ipc/call.h"

namespace helmwise {

enum class LocalizationStage { preparing, downloading, verifying, extracting, applying, restoring, complete };

// The ids stand in the order of the enumerators, and a new stage needs its id at the same place.
constexpr auto enum_ids(LocalizationStage) {
    return std::to_array<std::string_view>(
        {"preparing", "downloading", "verifying", "extracting", "applying", "restoring", "complete"});
}

struct LocalizationProgress {
    LocalizationStage stage{};
    /// Of the whole operation. It does not always grow.
    std::optional<std::uint8_t> percent;
    std::string detail;
    /// These two are of the language pack.
    std::uint64_t downloaded_bytes = 0;
    // Absent while the size is not known, which a zero would not tell apart from an empty file.
    std::optional<std::uint64_t> total_bytes;

    void describe(Fields& fields) {
        fields.required("stage", stage);
        fields.optional("percent", percent);
        fields.required("detail", detail);
        fields.required("downloadedBytes", downloaded_bytes);
        fields.optional("totalBytes", total_bytes);
    }
};

using LocalizationChannel = Channel<LocalizationProgress>;

} // namespace helmwise
