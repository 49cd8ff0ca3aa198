#include "kit/profile.h"
#include "kit/zip_builder.h"
#include "storage/zip_archive.h"

namespace helmwise::test {
namespace {

struct Zip : Profile {
    Result<ZipArchive> open(std::string_view bytes) {
        put_file(temp / "a.zip", bytes);
        return ZipArchive::open(must(platform::File::open(temp / "a.zip", platform::File::Mode::read)));
    }
};

TEST_F(Zip, ListsAndUnpacksEntries) {
    using enum ZipEntry::Type;
    const std::string large(1'000'000, 'x');
    auto archive = must(open(make_zip({{"目录/"}, {"目录/a", large}, {"link", "a", 0xA1FF}, {"pipe", "", 0x11FF}})));
    const auto entries = must(archive.entries());
    const auto is = [](ZipEntry::Type type) { return testing::Field(&ZipEntry::type, type); };
    EXPECT_THAT(entries, ElementsAre(is(folder), is(file), is(link), is(other)));

    must(archive.unpack(entries[1], temp / to_path(entries[1].name)));
    EXPECT_TRUE(content_of(temp / to_path("目录") / "a") == large);
    EXPECT_EQ(must(archive.read(entries[2])), "a");
}

TEST_F(Zip, RefusesWhatIsDamagedOrLiesAboutItsSize) {
    const auto good = make_zip({{"a", "content"}});
    for (const auto& bytes : {std::string(), std::string("not a zip"), good.substr(0, good.size() - 10)})
        EXPECT_FALSE(open(bytes));

    auto flipped = good;
    flipped[33] ^= 1;
    const std::string bomb(1'000'000, 'x');
    for (const auto& bytes : {flipped, make_zip({{"a", bomb, 0, 10}}), make_zip({{"a", "short", 0, 10}})}) {
        auto archive = must(open(bytes));
        EXPECT_THAT(error_of(archive.unpack(must(archive.entries()).at(0), temp / "a", {.read_failed = "解压：{}"})),
                    StartsWith("解压："));
        EXPECT_LE(content_of(temp / "a").size(), 10U);
    }
}

} // namespace
} // namespace helmwise::test
