#include "faults/injection.h"
#include "kit/profile.h"
#include "platform/files.h"
#include "storage/json_store.h"

namespace helmwise::test {
namespace {

struct Note {
    std::string text;

    void describe(Fields& fields) { fields.required("text", text); }
};

using Stores = Profile;

/// The damaged file may hold what was saved since its copy: a restore that fails anywhere keeps it all the same, once,
/// and says that the copy took its place only where it did.
TEST_F(Stores, ARestoreKeepsTheDamagedFileAtAnyFailure) {
    const auto store = own_data / "note.json";
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(fmt::format("at operation {}", nth));
        must(platform::remove_tree(own_data));
        put_file(store, R"({"text":"newer)");
        put_file(backup_path_for(store), R"({"text":"older"})");
        bool struck = false;
        std::optional<StoreLoad<Note>> load;
        {
            const Injection injection(Fault::failure, nth);
            load = load_json_store<Note>(store).value_or(StoreLoad<Note>{});
            struck = injection.has_struck();
        }
        std::vector<std::string> damaged;
        for (const auto& name : names_in(own_data))
            if (content_of(own_data / to_path(name)) == R"({"text":"newer)")
                damaged.push_back(name);
        EXPECT_THAT(damaged, testing::SizeIs(1));
        if (load->state == StoreOutcome::State::restored) {
            EXPECT_EQ(content_of(store), R"({"text":"older"})");
        }
        if (!struck)
            break;
    }
}

/// With no room to keep the damaged file, each read takes the copy, no read is refused, and nothing piles up.
TEST_F(Stores, ARestoreOnAFullDiskReadsTheCopyAndSwapsNothing) {
    const auto store = own_data / "note.json";
    put_file(store, R"({"text":"newer)");
    put_file(backup_path_for(store), R"({"text":"older"})");
    const Injection injection(Fault::full_disk, 1);
    for (int round = 0; round < 3; ++round) {
        const auto load = must(load_json_store<Note>(store));
        EXPECT_EQ(load.state, StoreOutcome::State::from_copy);
        EXPECT_EQ(load.record.value().text, "older");
    }
    EXPECT_THAT(names_in(own_data), testing::UnorderedElementsAre("note.json", "note.json.bak"));
}

} // namespace
} // namespace helmwise::test
