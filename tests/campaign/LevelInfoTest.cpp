#include "campaign/LevelInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "campaign/CampaignFixture.h"
#include "base/ConfigStore.h"
#include "base/Stream.h"
#include "logic/StreamBytes.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::PooledString;
using velko::game::gui::LevelInfo;
using logic_bytes::str;
using logic_bytes::u8;

class LevelInfoTest : public campaign_files::CampaignTestBase {
protected:
    // The levels folder as the configuration gives it.
    static void set_levels_folder(const std::string& folder)
    {
        velko::app_config().set("levels/@dir", folder);
        velko::app_config().load_values();
    }

    static std::string bytes_of(const LevelInfo& info)
    {
        logic_bytes::Output output;
        info.write(output.out);
        return output.bytes();
    }
};

TEST_F(LevelInfoTest, PathIsTheLevelsFolderAndTheNameAsGiven)
{
    set_levels_folder("data/levels");
    const LevelInfo scene(PooledString("0;3"), "chapter0/parlour");
    EXPECT_EQ(scene.level_id().str(), "0;3");
    EXPECT_EQ(scene.name(), "chapter0/parlour");
    EXPECT_EQ(scene.path(), "data/levels/chapter0/parlour");

    // A dialog's background comes as "/dialogs/..." and is used as it is.
    const LevelInfo background("/dialogs/hall");
    EXPECT_TRUE(background.level_id().empty());
    EXPECT_EQ(background.path(), "data/levels//dialogs/hall");
}

TEST_F(LevelInfoTest, StoredFormReadsBackWithThePathAsSaved)
{
    set_levels_folder("data/levels");
    const LevelInfo saved(PooledString("1;12"), "attic");
    const std::string bytes = bytes_of(saved);
    EXPECT_EQ(bytes, u8(0) + str("1;12") + str("data/levels/attic") + str("attic"));

    // A changed levels folder does not move a saved level.
    set_levels_folder("elsewhere");
    logic_bytes::Input input(bytes);
    LevelInfo read;
    LevelInfo::read(input.in, read);
    EXPECT_TRUE(input.in.good());
    EXPECT_EQ(read.level_id().str(), "1;12");
    EXPECT_EQ(read.name(), "attic");
    EXPECT_EQ(read.path(), "data/levels/attic");
    EXPECT_EQ(bytes_of(read), bytes);

    // No id: stored as an empty string.
    const LevelInfo background("/dialogs/hall");
    EXPECT_EQ(bytes_of(background), u8(0) + str("") + str("elsewhere//dialogs/hall") + str("/dialogs/hall"));
}

TEST_F(LevelInfoTest, EqualWhenThePathsAre)
{
    set_levels_folder("data/levels");
    EXPECT_TRUE(LevelInfo(PooledString("0;1"), "a") == LevelInfo("a"));
    EXPECT_FALSE(LevelInfo(PooledString("0;1"), "a") == LevelInfo(PooledString("0;1"), "b"));
}

// The id names the running level's save file: anything but "chapter;level" in decimal is refused.
TEST_F(LevelInfoTest, AnIdNotOfTheLevelFormFailsTheStream)
{
    for (const char* id : {"../../x", "0;3/..", "0", ";1", "1;", "a;b", "0;1;2", "-1;0"}) {
        SCOPED_TRACE(id);
        logic_bytes::Input input(u8(0) + str(id) + str("data/levels/a") + str("a"));
        input.in.exceptions(0);
        LevelInfo read(PooledString("0;0"), "before");
        LevelInfo::read(input.in, read);
        EXPECT_TRUE(input.in.fail());
        EXPECT_EQ(read.level_id().str(), "0;0");
    }
    // With the stream's usual exceptions the refusal raises its failure.
    logic_bytes::Input input(u8(0) + str("..") + str("p") + str("n"));
    LevelInfo read;
    EXPECT_THROW(LevelInfo::read(input.in, read), velko::io::Failure);
}

} } // namespace
