#pragma once
// A headless level (GameWorld.h, or a world derived from it) with the tutor's skin: both bubbles' frames (a 24 x 24 picture,
// borders of 6, padding left 10, top 8, right 12, bottom 9), the plain bubble's font (the pointer
// bubble has none, so it takes the fallback), the OK button of 60 x 20 under the plain bubble's
// path only, and the empty screen over the whole 400 x 300 screen. The application's screen is
// 1024 x 768, as the bubbles lay themselves out by it. Mini-game and screen owners for the tutors
// that do not belong to a level.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameWorld.h"
#include "fenwix/MiniGame.h"
#include "fenwix/gui/Buttons.h"
#include "framework/imagelib/ImageLib.h"
#include "gamescreen/Tutor.h"
#include "gamescreen/TutorTooltip.h"
#include "shell/BasicScreen.h"
#include "shell/EmptyScreen.h"

namespace tutor_world {

namespace gui = velko::game::gui;
namespace fenwix = velko::fenwix;

inline constexpr int kLeft = 10;
inline constexpr int kTop = 8;
inline constexpr int kRight = 12;
inline constexpr int kBottom = 9;
inline constexpr int kButtonWidth = 60;
inline constexpr int kButtonHeight = 20;

// A game that only counts its time, pauses and resumes.
class CountingMiniGame : public fenwix::MiniGameBase {
public:
    void create(std::shared_ptr<fenwix::MiniGameSettingsBase>) override {}
    void release() override {}
    void draw(Zest::Graphics*) override {}
    void on_select_press() override {}
    void on_select_release() override {}
    void on_context_press() override {}
    void on_context_release() override {}
    bool is_complete() override { return false; }
    void on_update(float) override {}
};

// The mini-game host as the tutor sees it: a screen of its own, the game and its kind.
class MiniGameOwner : public gui::MiniGameTutorOwner {
public:
    MiniGameOwner(gui::ScreenSystem& system, std::string kind)
        : m_screen(std::make_shared<gui::BasicScreen>(&system, "menu/mini_game")), m_kind(std::move(kind))
    {
    }

    gui::BasicScreen& tutor_screen() override { return *m_screen; }
    fenwix::MiniGameBase& mini_game() override { return m_game; }
    const std::string& mini_game_kind() const override { return m_kind; }

    const std::shared_ptr<gui::BasicScreen>& screen() const { return m_screen; }
    CountingMiniGame& game() { return m_game; }

private:
    std::shared_ptr<gui::BasicScreen> m_screen;
    CountingMiniGame m_game;
    std::string m_kind;
};

// The tutor's nodes into a resources skin, its bubbles' pictures and font into a manifest.
inline void add_tutor_skin(std::string& skin, std::string& manifest)
{
    skin.insert(skin.rfind("</menu>"), R"(  <tutor>
    <tooltip><border left="6" top="6" right="6" bottom="6"/><padding left="10" top="8" right="12" bottom="9"/>
      <text color="20;30;40"/><ok position="0;0" dimensions="60;20"/></tooltip>
    <tooltip_with_pointer><border left="6" top="6" right="6" bottom="6"/>
      <padding left="10" top="8" right="12" bottom="9"/><text color="20;30;40"/></tooltip_with_pointer>
  </tutor>
  <empty_screen position="0;0" dimensions="400;300"/>
  <mini_game position="0;0" dimensions="400;300"/>
)");
    manifest.insert(manifest.find("</Resources>"), R"(<Image id="menu/tutor/tooltip" path="tutor_frame.png"/>
    <Image id="menu/tutor/tooltip_with_pointer" path="tutor_frame.png"/>
    <Font id="menu/tutor/tooltip/font" path="!sys:DejaVu Sans" size="12"/>
)");
}

// The bubbles' frame, in the working folder.
inline void write_tutor_frame()
{
    Zest::ImageLib::Image frame;
    ASSERT_TRUE(frame.Create(24, 24));
    for (int i = 0; i < 24 * 24; ++i)
        frame.GetBits()[i] = 0xFFE0D0A0u;
    ASSERT_TRUE(Zest::ImageLib::WritePNGImage("tutor_frame.png", &frame));
}

// A level's world (game_world::GameWorld or one derived from it) with the tutor's skin.
template <class World>
class TutorWorldOf : public World {
protected:
    using World::Controller;
    using World::Screens;
    using World::Step;

    void SetUp() override
    {
        if (this->m_skin.empty())
            this->m_skin = game_world::skin_xml();
        add_tutor_skin(this->m_skin, this->m_manifest);
        World::SetUp();
        this->m_app->mWidth = 1024;
        this->m_app->mHeight = 768;
    }

    void BeforeSkins() override
    {
        World::BeforeSkins();
        write_tutor_frame();
    }

    // The empty screen on top; null when another screen is.
    gui::EmptyScreen* LessonScreen() { return dynamic_cast<gui::EmptyScreen*>(Screens().top()); }
    // The first bubble of the lesson screen on top; null without one.
    gui::TutorTooltip* ShownTooltip()
    {
        gui::EmptyScreen* screen = LessonScreen();
        if (screen == nullptr || screen->controls().empty())
            return nullptr;
        return dynamic_cast<gui::TutorTooltip*>(screen->controls().front().get());
    }
    // Steps until the lesson screen on top has been up for its first half second and takes the input
    // (the owner pauses then).
    void StepUntilTheLessonTakesInput()
    {
        for (int i = 0; i < 100 && LessonScreen() != nullptr && !LessonScreen()->takes_input(); ++i)
            Step();
        ASSERT_NE(LessonScreen(), nullptr);
        EXPECT_TRUE(LessonScreen()->takes_input());
    }
    // Closes every bubble of the lesson screen on top and steps until the screen has gone.
    void CloseLesson()
    {
        gui::EmptyScreen* screen = LessonScreen();
        ASSERT_NE(screen, nullptr);
        for (const auto& control : screen->controls())
            if (auto* tooltip = dynamic_cast<gui::TutorTooltip*>(control.get()))
                tooltip->close();
        Step();
        Step();
        EXPECT_EQ(LessonScreen(), nullptr);
    }
    // The lesson of the id among the tutor's, as the class given.
    template <class L>
    static L* LessonOf(const gui::Tutor& tutor, std::int32_t id)
    {
        for (const auto& lesson : tutor.lessons())
            if (lesson->id() == id)
                return dynamic_cast<L*>(lesson.get());
        return nullptr;
    }
    // A screen of its own on top of the stack.
    std::shared_ptr<MiniGameOwner> ShowMiniGame(const std::string& kind)
    {
        auto owner = std::make_shared<MiniGameOwner>(Screens(), kind);
        Controller().push_screen(owner->screen());
        Step();
        EXPECT_EQ(Screens().top(), owner->screen().get());
        return owner;
    }
    static std::u16string Widened(const std::string& key) { return std::u16string(key.begin(), key.end()); }
};

using TutorWorld = TutorWorldOf<game_world::GameWorld>;

} // namespace tutor_world
