/*
 * Reads the queued telemetry events from the profile's outbox.json and condenses them into words.
 * Each call reads the file afresh; one that cannot be read counts as an empty queue, while
 * malformed JSON throws.
 */
#include "kit/outbox.h"

#include "base/text.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace helmwise::test {

Path telemetry_folder() {
    return platform::environment_path("LOCALAPPDATA").value() / "ZARV" / "Ai-Helmwise" / "telemetry";
}

std::vector<Json> queued_events() {
    return *must(Json::parse(platform::read_file(telemetry_folder() / "outbox.json").value_or("[]"))).array();
}

std::vector<std::string> queued_outcomes() {
    std::vector<std::string> outcomes;
    for (const auto& event : queued_events()) {
        std::vector<std::string> words;
        // The order of the keys fixes the order of the words, and a key that is missing or holds
        // no text adds none.
        for (const auto* key : {"operation", "outcome", "errorCode", "installMethod"})
            if (const auto* word = event[key].text())
                words.push_back(*word);
        outcomes.push_back(join(words, " "));
    }
    return outcomes;
}

} // namespace helmwise::test
