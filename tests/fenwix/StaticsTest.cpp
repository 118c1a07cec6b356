// Static controls: an image control keeps the size its skin gives and clips its picture to it,
// keeping a picture file alive itself; the push-effect control swallows every event, with or
// without an effect, and tells when it has drawn one.
#include <gtest/gtest.h>

#include <cstdint>

#include "ScreenWorld.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/PushScreenEffect.h"
#include "fenwix/gui/Statics.h"

namespace {

namespace fenwix = velko::fenwix;
using velko::math::Dimensions2;
using test_support::green;
using test_support::red;

class StaticImageTest : public test_support::ScreenWorld {};

TEST_F(StaticImageTest, KeepsTheSkinSizeAndClipsALargerPicture)
{
    WritePicture("data/pics/big.png", 6, 4, green);
    UseSkin("<menu><pic position=\"3;2\" dimensions=\"2;1\" path=\"pics/big.png\"/></menu>");
    fenwix::StaticImage image("menu/pic");
    EXPECT_EQ(image.dimensions(), (Dimensions2<int>{2, 1}));
    EXPECT_EQ(image.image_dimensions(), (Dimensions2<int>{6, 4}));

    // The control holds the picture itself: the skin's cache may let it go.
    fenwix::skin()->clear_image_cache();
    auto target = Blank(8, 8);
    Zest::Graphics g(target.get());
    image.draw_into(&g, 0, 0);
    EXPECT_TRUE(test_support::Shows(Pixel(*target, 0, 0), green));
    EXPECT_TRUE(test_support::Shows(Pixel(*target, 1, 0), green));
    EXPECT_EQ(Pixel(*target, 2, 0), 0u);
    EXPECT_EQ(Pixel(*target, 0, 1), 0u);
}

TEST_F(StaticImageTest, AResizeReachesTheSpotAndASetImageSizesTheControl)
{
    WritePicture("data/pics/big.png", 6, 4, green);
    UseSkin("<menu><pic dimensions=\"2;1\" path=\"pics/big.png\"/></menu>");
    fenwix::StaticImage image("menu/pic");
    image.set_dimensions({3, 2});
    auto target = Blank(8, 8);
    {
        Zest::Graphics g(target.get());
        image.draw_into(&g, 0, 0);
    }
    EXPECT_TRUE(test_support::Shows(Pixel(*target, 2, 1), green));
    EXPECT_EQ(Pixel(*target, 3, 1), 0u);

    Zest::MemoryImage other;
    other.Create(5, 7);
    image.set_image(&other);
    EXPECT_EQ(image.dimensions(), (Dimensions2<int>{5, 7}));
    image.set_image(nullptr);
    EXPECT_EQ(image.dimensions(), (Dimensions2<int>{5, 7}));
}

TEST_F(StaticImageTest, AMissingPictureLeavesTheControlEmpty)
{
    UseSkin("<menu><pic dimensions=\"2;1\" path=\"pics/none.png\"/><bare dimensions=\"2;1\"/></menu>");
    for (const char* path : {"menu/pic", "menu/bare", ""}) {
        fenwix::StaticImage image(path);
        EXPECT_EQ(image.image_dimensions(), (Dimensions2<int>{0, 0})) << path;
        auto target = Blank(4, 4);
        Zest::Graphics g(target.get());
        image.draw_into(&g, 0, 0);
        EXPECT_EQ(Pixel(*target, 0, 0), 0u) << path;
    }
}

class RecordingEffect : public fenwix::PushScreenEffect {
public:
    RecordingEffect() : PushScreenEffect(nullptr) {}
    void on_draw(Zest::Graphics* g) override
    {
        ++draws;
        g->SetColor(Zest::Color(0, 255, 0));
        g->FillRect(0, 0, 1, 1);
    }
    int draws = 0;
};

class PushScreenEffectControlTest : public test_support::ScreenWorld {};

TEST_F(PushScreenEffectControlTest, EveryEventIsAcceptedAndHandledWithOrWithoutAnEffect)
{
    fenwix::Input input;
    fenwix::SelectPressEvent select(&input);
    fenwix::KeyPressEvent key(&input, 27, false);
    fenwix::WheelEvent wheel(&input, 120);
    RecordingEffect effect;
    fenwix::PushScreenEffectControl without;
    fenwix::PushScreenEffectControl with(&effect);
    for (fenwix::Control* control : {static_cast<fenwix::Control*>(&without), static_cast<fenwix::Control*>(&with)})
        for (velko::events::Event* event : {static_cast<velko::events::Event*>(&select),
                                            static_cast<velko::events::Event*>(&key),
                                            static_cast<velko::events::Event*>(&wheel)}) {
            EXPECT_TRUE(control->accept_event(event).is_set());
            EXPECT_TRUE(control->handle_event(event).is_set());
        }
}

TEST_F(PushScreenEffectControlTest, DrawingAnEffectIsRememberedUntilResetOrANewEffect)
{
    fenwix::PushScreenEffectControl control;
    control.set_dimensions({4, 4});
    auto target = Blank(4, 4);
    Zest::Graphics g(target.get());
    control.draw_into(&g, 0, 0);
    EXPECT_FALSE(control.has_drawn());

    RecordingEffect effect;
    control.set_effect(&effect);
    control.draw_into(&g, 0, 0);
    EXPECT_TRUE(control.has_drawn());
    EXPECT_EQ(effect.draws, 1);
    EXPECT_TRUE(test_support::Shows(Pixel(*target, 0, 0), green));
    control.reset_drawn();
    EXPECT_FALSE(control.has_drawn());

    control.draw_into(&g, 0, 0);
    control.set_effect(&effect);
    EXPECT_FALSE(control.has_drawn());
}

} // namespace
