// The images cache: one load per name, failures cached empty until removed, the three maps kept
// apart, and the failed expectations it reports.
#include "shell/ImagesCache.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/FreshLogTest.h"
#include "framework/display/MemoryImage.h"
#include "logic/GameTestWorld.h"

namespace velko::game::gui {
namespace { namespace SEEKSCAPE_UNITY_ID {

// Loads from a fixed set of names, counting every attempt by map and name.
class CountingCache : public ImagesCache {
public:
    // Names the loaders can find; a test inserts into it (as with "missing") to make a name that
    // failed load on its next attempt.
    std::set<std::string> present{"a", "b", "shared", "dark"};
    // Attempts per name, one map per loader, so a test can tell which of the three loads the cache
    // called and how often; a failed attempt counts too.
    std::map<std::string, int> file_loads, object_loads, shadow_loads;

    // A 2x2 image whose mFilePath is the given name; the add test relies on the cache storing an
    // added image under that path, e.g. picture("composed") becomes cached as "composed".
    static ImagePtr picture(const std::string& name)
    {
        auto image = std::make_shared<Zest::MemoryImage>();
        image->Create(2, 2);
        image->mFilePath = name;
        ImagePtr handle;
        handle.SetKeptImage(image);
        return handle;
    }

protected:
    ImagePtr load_file(const std::string& name) override { return load(file_loads, name); }
    ImagePtr load_object(const std::string& name) override { return load(object_loads, name); }
    ImagePtr load_shadow(const std::string& name) override { return load(shadow_loads, name); }

private:
    // Counts before checking presence, so a miss still raises the count; an unknown name gets an
    // empty handle, which the cache keeps as a cached failure.
    ImagePtr load(std::map<std::string, int>& loads, const std::string& name)
    {
        ++loads[name];
        return present.count(name) != 0 ? picture(name) : ImagePtr{};
    }
};

class ImagesCacheTest : public test_support::FreshLogTest {
protected:
    // Only the expectation lines written after the mark, so each case sees its own reports and not
    // those of earlier calls.
    std::string expectations(std::size_t mark = 0) const { return test_world::expectation_lines_since(log_text(), mark); }
    // The log's current length, taken before an action as the start of its lines.
    std::size_t log_mark() const { return log_text().size(); }
};

TEST_F(ImagesCacheTest, LoadsEachNameOnce)
{
    CountingCache cache;
    struct Step {
        std::string name;
        bool expect_image;
        int expect_loads;  // of that name, after the call
    };
    // Each name's count stays at 1 on repeats: the second "a" and the second "missing" are served
    // from the cache, the second as an empty handle.
    const Step steps[] = {
        {"a", true, 1},
        {"a", true, 1},        // cached: same image, no load
        {"missing", false, 1},
        {"missing", false, 1}, // a failure stays cached as empty
        {"b", true, 1},
    };
    std::map<std::string, Zest::Image*> seen;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const ImagesCache::ImagePtr image = cache.image(s.name, false);
        EXPECT_EQ(image.GetImage() != nullptr, s.expect_image);
        EXPECT_EQ(cache.file_loads[s.name], s.expect_loads);
        EXPECT_TRUE(cache.contains(s.name));
        // The repeated call must return the very image of the first; for "missing" both are null.
        if (seen.count(s.name) != 0) {
            EXPECT_EQ(image.GetImage(), seen[s.name]);
        }
        seen[s.name] = image.GetImage();
    }

    // After remove, the failed name is tried again (and now loads).
    cache.remove("missing");
    EXPECT_FALSE(cache.contains("missing"));
    cache.present.insert("missing");
    // With the entry removed and the name now present, the loader runs a second time, so the count
    // becomes 2.
    EXPECT_NE(cache.image("missing", false).GetImage(), nullptr);
    EXPECT_EQ(cache.file_loads["missing"], 2);
    EXPECT_EQ(expectations(), "");
}

TEST_F(ImagesCacheTest, ReportsFailedExpectations)
{
    CountingCache cache;
    // "a" is cached first so that the refused remove and add can be shown to leave it in place.
    cache.image("a", false);

    const struct {
        std::string name;
        std::function<void()> act;
        std::string expected;
    } cases[] = {
        {"remove of a name not cached", [&] { cache.remove("nothing"); }, "EXPECT: n == 1\n"},
        {"add of an empty handle", [&] { cache.add({}); }, "EXPECT: image\n"},
        {"failure without the log flag", [&] { cache.image("gone", false); }, ""},
        {"failure with the log flag", [&] { cache.image("lost", true); }, "EXPECT: Could not load image: lost\n"},
        {"success with the log flag", [&] { cache.image("b", true); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before each action so the compared text holds only that action's lines.
        const std::size_t mark = log_mark();
        c.act();
        EXPECT_EQ(expectations(mark), c.expected);
    }
    // The flag also writes where the picture was looked for.
    const std::string log = log_text();
    // Only the logged failure ("lost") writes where it looked; the silent one ("gone") leaves no
    // lookup line.
    EXPECT_NE(log.find("current_directory = \""), std::string::npos) << log;
    EXPECT_NE(log.find("File::exists(lost.png) = 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("File::exists(gone.png)"), std::string::npos) << log;

    // Nothing changed by the refused calls.
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_FALSE(cache.contains("nothing"));
    EXPECT_FALSE(cache.contains(""));
}

TEST_F(ImagesCacheTest, AddStoresUnderTheImagesOwnName)
{
    CountingCache cache;
    const ImagesCache::ImagePtr first = CountingCache::picture("composed");
    cache.add(first);
    EXPECT_TRUE(cache.contains("composed"));
    EXPECT_EQ(cache.image("composed", false).GetImage(), first.GetImage());

    const ImagesCache::ImagePtr second = CountingCache::picture("composed");
    cache.add(second);
    EXPECT_EQ(cache.image("composed", false).GetImage(), second.GetImage());
    EXPECT_EQ(cache.file_loads.count("composed"), 0u);
}

TEST_F(ImagesCacheTest, MapsAreSeparateAndClearEmptiesAll)
{
    CountingCache cache;
    const ImagesCache::ImagePtr file = cache.image("shared", false);
    // The same name through the object map is a separate entry and a separate load, giving a
    // different image.
    const ImagesCache::ImagePtr object = cache.object_image("shared");
    const ImagesCache::ImagePtr shadow = cache.shadow_image("dark");
    ASSERT_NE(file.GetImage(), nullptr);
    ASSERT_NE(object.GetImage(), nullptr);
    EXPECT_NE(file.GetImage(), object.GetImage());
    // Repeats hit each map's cache, so both counts stay at 1.
    cache.object_image("shared");
    cache.shadow_image("dark");
    EXPECT_EQ(cache.object_loads["shared"], 1);
    EXPECT_EQ(cache.shadow_loads["dark"], 1);

    // The handle `file` is still alive here, which is what keeps the image readable after the
    // cache is cleared.
    Zest::Image* held = file.GetImage();
    cache.clear();
    EXPECT_FALSE(cache.contains("shared"));
    // Pictures still held by their users stay valid.
    EXPECT_EQ(held->GetWidth(), 2);
    EXPECT_EQ(held->mFilePath, "shared");

    // After clear every map is empty, so each name loads again and all three counts reach 2.
    cache.image("shared", false);
    cache.object_image("shared");
    cache.shadow_image("dark");
    EXPECT_EQ(cache.file_loads["shared"], 2);
    EXPECT_EQ(cache.object_loads["shared"], 2);
    EXPECT_EQ(cache.shadow_loads["dark"], 2);
}

// Without a reader the real object load answers empty and says so, rather than failing.
TEST_F(ImagesCacheTest, ObjectImageWithoutReaderIsEmpty)
{
    // A plain cache with its real loaders; no object reader was set up, so the object load logs
    // its expectation and answers empty.
    ImagesCache cache;
    EXPECT_EQ(cache.object_image("vase").GetImage(), nullptr);
    EXPECT_EQ(expectations(), "EXPECT: objs_data_reader\n");
}

} } // namespace
} // namespace velko::game::gui
