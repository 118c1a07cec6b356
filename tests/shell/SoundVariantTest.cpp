// play_random_sound_variant: one of the numbered files, chosen by the runtime's generator, else the
// name itself after asking for the first variant; the sound manager records the names it is asked.
#include "fenwix/SoundWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "shell/GameApp.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

class SoundVariantTest : public sound_world::SoundWorld {
protected:
    static std::string short_sound()
    {
        return sound_test::RiffFile(sound_test::FmtChunk(1, 1, 22050, 16) +
                                    sound_test::Chunk("data", std::string(200, '\x23')));
    }
};

TEST_F(SoundVariantTest, NumberedFilesGiveOneOfThemByTheGenerator)
{
    Put("s_0.wav", short_sound());
    Put("s_1.wav", short_sound());
    std::set<std::string> played;
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        platform::crt_srand(seed);
        const std::string expected = "s_" + std::to_string(platform::crt_rand() % 2);
        platform::crt_srand(seed);
        mManager->names.clear();
        velko::game::play_random_sound_variant("s");
        EXPECT_EQ(mManager->names, std::vector<std::string>{expected}) << "seed " << seed;
        played.insert(expected);
    }
    // The seeds reach both files.
    EXPECT_EQ(played, (std::set<std::string>{"s_0", "s_1"}));
}

TEST_F(SoundVariantTest, WithoutNumberedFilesTheFirstVariantIsAskedForThenTheNameItself)
{
    Put("s.ogg", short_sound());
    velko::game::play_random_sound_variant("s");
    EXPECT_EQ(mManager->names, (std::vector<std::string>{"s_0", "s"}));
}

TEST_F(SoundVariantTest, WithNeitherOnlyTheFirstVariantIsAskedFor)
{
    velko::game::play_random_sound_variant("s");
    EXPECT_EQ(mManager->names, std::vector<std::string>{"s_0"});
}

} } // namespace
