// The counts a skin gives the level's renderers, each making that many things: a purse's coins, a
// coin's trail stars a second, an explosion's stars, the points of the fairy's and the big ghost's
// paths. At its bound a count makes all it asks for; past it the renderer is refused with an error
// naming the skin's file, the key and the value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "EffectsWorld.h"
#include "gamescreen/CoinRenderer.h"
#include "gamescreen/EffectRenderers.h"
#include "gamescreen/EffectSpawners.h"
#include "gamescreen/FairyRenderer.h"
#include "gamescreen/Ghost.h"
#include "gamescreen/GhostRenderer.h"
#include "gamescreen/PurseRenderer.h"
#include "gamescreen/SmoothMovement.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = effects_world::gui;
namespace logic = effects_world::logic;

// One skin count: where it sits in the skin text, how the error names it, its largest accepted
// value, and a maker that builds the renderer from it.
struct CountCase {
    const char* name;
    bool common;            // in the common skin, else in the resources skin
    const char* attribute;  // as the test world's skin writes it
    const char* key;        // as the error names it
    int bound;
    // Makes the renderer: what it made of the count, and what the count asked for.
    std::function<std::pair<std::size_t, std::size_t>(gui::GameDesktop&)> make;
};

// This is the test parameter. It points into kCases, whose static storage outlives every test.
struct CountValue {
    const CountCase* count;
    int value;
};

// Google Test calls this to print the parameter in test output as a name and value instead of raw
// bytes.
void PrintTo(const CountValue& c, std::ostream* out)
{
    *out << c.count->name << " " << c.value;
}

class SkinCountsTest : public effects_world::EffectsWorld, public ::testing::WithParamInterface<CountValue> {
protected:
    // This runs in the constructor, so the edited skin text is in place before SetUp. The case's
    // attribute must appear verbatim in the chosen skin string.
    SkinCountsTest()
    {
        const CountValue& param = GetParam();
        std::string& skin = param.count->common ? m_common_skin : m_skin;
        const std::string attribute = param.count->attribute;
        // The attribute's name is the text before '='; for coins_all="5" that gives coins_all,
        // which is rewritten with the parameter's value.
        const std::string name = attribute.substr(0, attribute.find('='));
        skin.replace(skin.find(attribute), attribute.size(), name + "=\"" + std::to_string(param.value) + "\"");
    }

    void SetUp() override
    {
        EffectsWorld::SetUp();
        Show();
    }
};

const CountCase kCases[] = {
    {"coins", true, R"(coins_all="5")", "menu/game/PurseRenderer/@coins_all", gui::PurseRenderer::max_coins,
     [](gui::GameDesktop& desktop) {
         const auto purse = std::make_shared<gui::PurseRenderer>(&desktop, 23);
         return std::make_pair(purse->thresholds().size(), std::size_t(gui::PurseRenderer::max_coins));
     }},
    {"trail", true, R"(stars_per_sec="10")", "menu/game/CoinRenderer/stars/@stars_per_sec",
     static_cast<int>(gui::CoinRenderer::max_stars_per_sec),
     [](gui::GameDesktop& desktop) {
         const auto coin = std::make_shared<gui::CoinRenderer>(&desktop, 5);
         const auto range = coin->path().movement().time_range();
         // Asked is the stars that fit the movement's time span at the bound rate. A hypothetical
         // 1.5 s span at 10 a second asks for 15. Past the bound the maker throws before this pair
         // is used.
         const auto asked = std::trunc((range.second - range.first) * gui::CoinRenderer::max_stars_per_sec);
         return std::make_pair(coin->star_times().size(), static_cast<std::size_t>(asked));
     }},
    {"explosion", true, R"(stars_num="6")", "menu/game/CoinRenderer/explosion/@stars_num",
     gui::ExplosionRenderer::max_stars,
     [](gui::GameDesktop& desktop) {
         const auto explosion = gui::spawn_explosion(&desktop, {50.0f, 50.0f}, "menu/game/CoinRenderer/explosion");
         return std::make_pair(explosion->spots().entries().size(), std::size_t(gui::ExplosionRenderer::max_stars));
     }},
    {"fairy", true, R"(num_points="4")", "menu/game/fairy/@num_points", gui::max_path_points,
     [](gui::GameDesktop& desktop) {
         const auto fairy = std::make_shared<gui::FairyRenderer>(&desktop);
         fairy->update(0.01f);
         return std::make_pair(fairy->movement().path().keys().size(), std::size_t(gui::max_path_points));
     }},
    {"ghost", false, R"(num_points="3")", "menu/game/interface/fouls/ghost_big/@num_points", gui::max_path_points,
     [](gui::GameDesktop& desktop) {
         auto ghost = std::make_shared<gui::Ghost>(&desktop, 0.5f);
         Zest::SharedImageHandle small;
         small.SetKeptImage(drawer_world::filled(10, 10, 0xFFFFFFFFu));
         ghost->set_image_in_rect(small, 1.0f, logic::BoxF{10.0f, 260.0f, 40.0f, 290.0f});
         const auto hunt = std::make_shared<gui::GhostRenderer>(&desktop, ghost);
         ghost->update(0.01f);
         return std::make_pair(ghost->path().keys().size(), std::size_t(gui::max_path_points));
     }},
};

TEST_P(SkinCountsTest, ACountMakesAllItAsksForUpToItsBoundAndIsRefusedPastItNamingFileKeyAndValue)
{
    const CountCase& c = *GetParam().count;
    const int value = GetParam().value;
    // At or below the bound, asked must be positive, so the equality check is not trivially 0 ==
    // 0.
    if (value <= c.bound) {
        const auto [made, asked] = c.make(Desktop());
        EXPECT_GT(asked, 0u);
        EXPECT_EQ(made, asked);
        return;
    }
    // Past the bound, the maker must throw a runtime_error, and error_text hands back its message.
    const std::string error = test_support::error_text<std::runtime_error>([&] { c.make(Desktop()); });
    // For coins past its bound this reads "menu/game/PurseRenderer/@coins_all = <bound + 1> in
    // common.xml".
    const std::string named =
        std::string(c.key) + " = " + std::to_string(value) + " in " + (c.common ? "common.xml" : "skin.xml");
    EXPECT_NE(error.find(named), std::string::npos) << error;
    EXPECT_NE(error.find("at most " + std::to_string(c.bound)), std::string::npos) << error;
}

// There are two values per case, the bound and one past it, giving ten parameters for the five
// cases.
std::vector<CountValue> count_values()
{
    std::vector<CountValue> values;
    for (const CountCase& c : kCases) {
        values.push_back({&c, c.bound});
        values.push_back({&c, c.bound + 1});
    }
    return values;
}

INSTANTIATE_TEST_SUITE_P(Skins, SkinCountsTest, ::testing::ValuesIn(count_values()),
                         [](const ::testing::TestParamInfo<CountValue>& info) {
                             const CountValue& c = info.param;
                             // The suffix keeps the two names per case distinct, as in
                             // coinsAtItsBound and coinsPastItsBound.
                             return std::string(c.count->name) + (c.value > c.count->bound ? "PastItsBound" : "AtItsBound");
                         });

} } // namespace
