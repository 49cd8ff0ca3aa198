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

/// The damaged file may hold what was saved since its copy: a restore that fails anywhere keeps it all the same.
TEST_F(Stores, ARestoreKeepsTheDamagedFileAtAnyFailure) {
    const auto store = own_data / "note.json";
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(fmt::format("at operation {}", nth));
        must(platform::remove_tree(own_data));
        put_file(store, R"({"text":"newer)");
        put_file(backup_path_for(store), R"({"text":"older"})");
        bool struck = false;
        {
            const Injection injection(Fault::failure, nth);
            std::ignore = load_json_store<Note>(store);
            struck = injection.has_struck();
        }
        std::vector<std::string> damaged;
        for (const auto& name : names_in(own_data))
            if (content_of(own_data / to_path(name)) == R"({"text":"newer)")
                damaged.push_back(name);
        EXPECT_THAT(damaged, Not(IsEmpty()));
        if (!struck)
            break;
    }
}

} // namespace
} // namespace helmwise::test
