// The sounds of the moving pipes' catching and releasing, as the sound manager is asked for them.
#include "minigames/pipe_move/PipeMove.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fenwix/SoundWorld.h"
#include "minigames/pipe_move/PipeMoveSettings.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko;
using namespace velko::pipe_move;

class PipeMoveSounds : public sound_world::SoundWorld {};

// A piece caught and let go with no update between falls free where it was.
TEST_F(PipeMoveSounds, APressAndReleaseWithoutAnUpdateFallsFree)
{
    // The start (white) and a piece joined to it by a two-pixel line, the piece exactly in place.
    const std::uint32_t w = 0xFFFFFFFFu, r = 0xFFFF0000u, m = 0xFF00FFFFu;
    const std::vector<std::uint32_t> cutting = {w, w, r, r, w, w, r, r};
    const std::vector<std::uint32_t> marking = {0, m, m, 0, 0, m, m, 0};
    const std::vector<std::uint32_t> picture(8, 0xFF102030u);
    auto settings = std::make_shared<PipeMoveSettings>();
    settings->attach_radius = 20;
    settings->elements_creation_zones.add(std::make_shared<ZoneBox>(100.0f, 100.0f, 120.0f, 120.0f));
    math::Point2<std::int32_t> cursor;
    settings->mouse_position = [&] { return cursor; };
    PipeMove game;
    game.create_from(settings, {picture.data(), 4, 2}, {cutting.data(), 4, 2}, {marking.data(), 4, 2});
    PipeMoveElement& loose = *game.elements()[1];
    const std::int32_t x = loose.x();
    const std::int32_t y = loose.y();
    cursor = {x, y};
    game.on_select_press();
    EXPECT_EQ(loose.state(), PipeMoveElement::state_catched);
    EXPECT_EQ(loose.depth(), 3);
    game.on_select_release();
    EXPECT_EQ(loose.state(), PipeMoveElement::state_free);
    EXPECT_EQ(loose.x(), x);
    EXPECT_EQ(loose.y(), y);
    // The player asks for the names with the separators turned.
    EXPECT_EQ(mManager->names, (std::vector<std::string>{R"(data\\sound\\game\\PipeMove\\element_catch)",
                                                          R"(data\\sound\\game\\PipeMove\\element_release_free)"}));
}

} } // namespace
