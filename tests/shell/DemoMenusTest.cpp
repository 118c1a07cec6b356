// The options, the credits and the trophy room on the built demo: the options open from the main
// menu with every control's pictures, fonts and texts, the credits from the options with their
// slides, and, with the campaign map switched off, the first play leads to the trophy hub with its
// shop panel, money and trophies; nothing is reported missing on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DemoGameTest.h"
#include "framework/GoldenPng.h"
#include "base/PropertyManager.h"
#include "base/Properties.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/PropertyHolders.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/MemoryImage.h"
#include "framework/text/Font.h"
#include "framework/widgets/WidgetManager.h"
#include "gamescreen/EffectRenderers.h"
#include "logic/game/CampaignProgressData.h"
#include "shell/CampaignScreen.h"
#include "shell/ComicsScreen.h"
#include "shell/Dialogs.h"
#include "shell/CreditsScreen.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/MainMenuScreen.h"
#include "shell/OptionsScreen.h"
#include "shell/PlayerScreens.h"
#include "shell/ResultsScreens.h"
#include "shell/SessionController.h"
#include "shell/TrophyBuyScreen.h"
#include "shell/TrophyScreen.h"
#include "support/StillFrames.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace core = velko::game::core;
namespace logic = velko::game::logic;

using test_support::DemoApp;

// No display switch nor volume change reaches the headless application.
struct Quiet : gui::OptionsApplication {
    void switch_screen_mode(bool, bool, bool) override {}
    void enable_custom_cursors(bool) override {}
    bool passed_3d_test() override { return true; }
    void set_sound_volume(int) override {}
    void set_music_volume(int) override {}
};

class DemoMenus : public test_support::DemoGameTest {
protected:
    void SetUp() override
    {
        DemoGameTest::SetUp();
        m_previous = gui::set_options_application(std::make_shared<Quiet>());
    }
    void TearDown() override
    {
        gui::set_options_application(m_previous);
        DemoGameTest::TearDown();
    }

    // Past the loading, a player logged in and the main menu on top with nothing over it.
    gui::MainMenuScreen& StartOnTheMenu(DemoApp& app)
    {
        app.Init();
        RunPastTheLoading(app);
        gui::ScreenSystem& system = *app.screen_system();
        core::Session& session = system.session_controller()->session();
        LogInAPlayer(session);
        // The trophy room's lesson is taught already: no bubble comes over the room.
        session.current_profile()->property<core::CampaignPlayer>()->mark_lesson_done(22);
        auto* menu = dynamic_cast<gui::MainMenuScreen*>(system.session_controller()->slot(gui::ScreenSlot::main_menu));
        EXPECT_NE(menu, nullptr);
        // The first start's name dialog, asked before the player existed.
        for (int i = 0; i < 5; ++i) {
            system.calculate();
            if (dynamic_cast<gui::NewPlayerScreen*>(system.top()) != nullptr)
                system.pop_screen();
        }
        EXPECT_EQ(system.top(), menu) << dynamic_cast<fenwix::BasicScreen*>(system.top())->name();
        return *menu;
    }

    // Draws and steps until the screen's push effect is over.
    static void FadeIn(DemoApp& app, fenwix::BasicScreen& screen)
    {
        for (int i = 0; i < 500 && screen.push_effect() != nullptr; ++i) {
            DrawScreen(app);
            app.screen_system()->calculate();
        }
        EXPECT_EQ(screen.push_effect(), nullptr);
    }

    static void Click(gui::ScreenSystem& system, const fenwix::Control& control)
    {
        const auto at = control.absolute_position();
        const auto size = control.dimensions();
        system.input().set_position(at.x + size.width / 2, at.y + size.height / 2);
        fenwix::SelectPressEvent press(&system.input());
        system.dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&system.input());
        system.dispatch_event(&release);
    }

    // Everything on the widget manager drawn into a screen-sized picture.
    static std::unique_ptr<Zest::MemoryImage> DrawScreen(DemoApp& app)
    {
        auto image = std::make_unique<Zest::MemoryImage>();
        image->Create(1024, 768);
        image->Clear();
        Zest::WidgetManager* manager = app.mWidgetManager;
        manager->mImage = image.get();
        manager->MarkAllDirty();
        manager->DrawDirtyWidgets();
        manager->mImage = nullptr;
        return image;
    }

    // Pixels of the picture inside the rectangle whose colour is near the colour.
    static int PixelsNear(Zest::MemoryImage& image, int x0, int y0, int x1, int y1, std::uint32_t rgb)
    {
        const std::uint32_t* bits = image.GetBits();
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t p = bits[y * image.GetWidth() + x];
                const auto near = [&](int shift) {
                    return std::abs(int((p >> shift) & 0xffu) - int((rgb >> shift) & 0xffu)) <= 12;
                };
                count += near(16) && near(8) && near(0);
            }
        return count;
    }

    std::string AddedLog(std::size_t mark) { return log_text().substr(std::min(mark, log_text().size())); }

    static void ExpectNothingMissing(const std::string& added)
    {
        EXPECT_EQ(added.find("No "), std::string::npos) << added;
        EXPECT_EQ(added.find("EXPECT"), std::string::npos) << added;
        EXPECT_EQ(added.find("not found"), std::string::npos) << added;
        EXPECT_EQ(added.find("Could not"), std::string::npos) << added;
    }

    std::shared_ptr<gui::OptionsApplication> m_previous;
};

TEST_F(DemoMenus, TheOptionsOpenFromTheMainMenuAndTheCreditsFromThem)
{
    DemoApp app;
    gui::MainMenuScreen& menu = StartOnTheMenu(app);
    gui::ScreenSystem& system = *app.screen_system();
    const fenwix::Skin& skin = *fenwix::skin();
    const std::size_t mark = log_text().size();

    Click(system, menu.button(gui::MainMenuScreen::options));
    system.calculate();
    auto* options = dynamic_cast<gui::OptionsScreen*>(system.top());
    ASSERT_NE(options, nullptr);
    FadeIn(app, *options);
    EXPECT_NE(options->control()->background(), nullptr);
    for (const char* button : {"/ok", "/cancel", "/credits"}) {
        EXPECT_FALSE(options->button(button).text().empty()) << button;
        EXPECT_NE(options->button(button).state_image(0), nullptr) << button;
    }
    for (const char* box : {"/full-screen", "/acceleration", "/custom-cursors"})
        for (const char* state : {"/normal", "/active", "/selected", "/disabled", "/checked-normal", "/checked-disabled"})
            EXPECT_NE(skin.find_image(std::string("menu/options-screen") + box + state), nullptr) << box << state;
    for (const char* slider : {"/music", "/sound"})
        for (const char* part : {"/thumb", "/track"})
            EXPECT_NE(skin.find_image(std::string("menu/options-screen") + slider + part), nullptr) << slider << part;
    for (const char* text : {"/sound", "/music", "/full-screen", "/acceleration_3d", "/custom_cursors"})
        EXPECT_TRUE(skin.has_text(std::string("menu/options-screen") + text)) << text;
    for (const char* font : {"/volumes_titles/font", "/check_boxes_titles/font"})
        EXPECT_NE(skin.find_font(std::string("menu/options-screen") + font), nullptr) << font;
    EXPECT_TRUE(std::filesystem::exists(skin.data_path("menu/options-screen/measuring-sound") + ".ogg"));

    // Drawn over the menu: the box in the middle of the screen, the titles written in its ink.
    const std::unique_ptr<Zest::MemoryImage> shot = DrawScreen(app);
    const auto at = options->control()->absolute_position();
    EXPECT_EQ(at.x, 212);
    EXPECT_EQ(at.y, 164);
    EXPECT_GT(PixelsNear(*shot, at.x + 70, at.y + 100, at.x + 300, at.y + 124, 0x5c3418), 40);
    EXPECT_GT(PixelsNear(*shot, at.x + 112, at.y + 256, at.x + 400, at.y + 356, 0x5c3418), 80);

    // The credits over the options: five slides cross-fading, then back.
    Click(system, options->button("/credits"));
    system.calculate();
    auto* credits = dynamic_cast<gui::CreditsScreen*>(system.top());
    ASSERT_NE(credits, nullptr);
    EXPECT_FALSE(credits->is_modal());
    EXPECT_EQ(credits->slides().slide_count(), 5u);
    // Every slide's text fits the box under the pictures (800 x 120, common skin).
    for (std::uint32_t n = 0; n < 5; ++n) {
        const Zest::MemoryImage* text = credits->slides().text_image(n);
        ASSERT_NE(text, nullptr) << n;
        EXPECT_GT(text->GetHeight(), 0) << n;
        EXPECT_LE(text->GetWidth(), 800) << n;
        EXPECT_LE(text->GetHeight(), 120) << n;
    }
    // The fonts the demo is drawn with are credited with their licences.
    const struct {
        const char* slide;
        const char16_t* words;
    } credited[] = {{"slide3", u"DejaVu fonts"},     {"slide3", u"Bitstream Vera licence"},
                    {"slide3", u"public domain"},    {"slide4", u"Noto Color Emoji"},
                    {"slide4", u"SIL Open Font License 1.1"}};
    for (const auto& entry : credited) {
        const std::u16string text = skin.text(std::string("menu/credits/slides/") + entry.slide);
        EXPECT_NE(text.find(entry.words), std::u16string::npos) << entry.slide << " " << &entry - credited;
    }
    ExpectNothingMissing(AddedLog(mark));
    EXPECT_FALSE(credits->ok().text().empty());
    for (int i = 0; i < 300; ++i)
        credits->slides().update(0.02f);
    EXPECT_EQ(credits->slides().current(), 1u);
    DrawScreen(app);
    credits->on_back();
    system.calculate();
    EXPECT_EQ(system.top(), options);
    options->on_back();
    system.calculate();
    EXPECT_EQ(system.top(), &menu);
    ExpectNothingMissing(AddedLog(mark));
}

TEST_F(DemoMenus, ClosingTheOptionsWritesTheUserConfigurationFile)
{
    struct Case {
        const char* what;
        bool ok;  // closed with OK, else with Esc
    };
    const Case cases[] = {{"OK", true}, {"Esc", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoApp app;
        gui::MainMenuScreen& menu = StartOnTheMenu(app);
        gui::ScreenSystem& system = *app.screen_system();
        const std::string path = app.user_config_path();
        Click(system, menu.button(gui::MainMenuScreen::options));
        system.calculate();
        auto* options = dynamic_cast<gui::OptionsScreen*>(system.top());
        ASSERT_NE(options, nullptr);
        FadeIn(app, *options);
        const bool cursors = options->check("/custom-cursors").is_checked();
        Click(system, options->check("/custom-cursors"));
        ASSERT_NE(options->check("/custom-cursors").is_checked(), cursors);
        if (c.ok)
            Click(system, options->button("/ok"));
        else
            options->on_back();
        system.calculate();
        EXPECT_EQ(system.top(), &menu);

        // The file on disk, read afresh, holds the change and the player logged in.
        velko::ConfigStore written;
        ASSERT_TRUE(written.load(path)) << path;
        EXPECT_EQ(written.get<bool>("screen/@custom_cursors", cursors), !cursors);
        EXPECT_EQ(written.get<std::string>("profiles/@last_logged", std::string()), "Demo");
    }
}

// The main menu's captions on the sky (the game's title and the slanting line at the right) are
// drawn in black: the backdrop under each is light, so that they read. The middle of each caption's
// box is judged by the fifth of its pixels that are lightest: the ground between the letters.
TEST_F(DemoMenus, TheCaptionsOnTheSkyStandOnALightGround)
{
    DemoApp app;
    StartOnTheMenu(app);
    const std::unique_ptr<Zest::MemoryImage> shot = DrawScreen(app);
    fenwix::Skin& skin = *fenwix::skin();
    for (const char* caption : {"menu/main/strings/string0", "menu/main/strings/string1"}) {
        SCOPED_TRACE(caption);
        Zest::Font* font = skin.font_by_id(caption);
        ASSERT_NE(font, nullptr);
        const std::u16string text = skin.text(caption);
        ASSERT_FALSE(text.empty());
        const int width = font->GetStringWidth(text) + 20, height = font->GetHeight();
        velko::math::Point2<int> at = skin.position(caption);
        if (skin.value_exist_at(caption, "centering") && skin.boolean(caption, "centering"))
            at.x -= width / 2;
        // The middle third of the box: a turned caption stays on it.
        const int left = at.x + width / 3, right = at.x + 2 * width / 3;
        const int top = at.y + height / 4, bottom = at.y + 3 * height / 4;
        ASSERT_TRUE(left >= 0 && right <= 1024 && top >= 0 && bottom <= 768);
        std::vector<int> brightness;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const std::uint32_t p = shot->GetBits()[y * 1024 + x];
                brightness.push_back(int(p >> 16 & 0xff) + int(p >> 8 & 0xff) + int(p & 0xff));
            }
        const std::size_t ground = brightness.size() * 4 / 5;
        std::nth_element(brightness.begin(), brightness.begin() + std::ptrdiff_t(ground), brightness.end());
        EXPECT_GT(brightness[ground], 450);
    }
}

// The name box takes a name as wide as the box leaves room for, then says that the name can be no
// longer, until the name is shortened.
TEST_F(DemoMenus, ANameFillsItsBoxAndTheLimitIsSaid)
{
    DemoApp app;
    StartOnTheMenu(app);
    gui::ScreenSystem& system = *app.screen_system();
    gui::NewPlayerScreen* asking = system.session_controller()->new_player_screen(true);
    system.push_modal_screen(asking);
    system.calculate();
    ASSERT_EQ(system.top(), asking);
    FadeIn(app, *asking);
    const auto type = [&](const std::u16string& text) {
        for (char16_t c : text)
            app.mWidgetManager->OnKeyChar(c);
        app.mWidgetManager->RunUpdate();
        system.calculate();
    };

    // Eleven letters, more than the program's own 100 pixels hold in this font: no note yet.
    type(u"Bartholomew");
    EXPECT_EQ(asking->entered_name(), "Bartholomew");
    EXPECT_FALSE(asking->note_shown());

    // Typed on to the end of the box: the name stops inside its frame, shown from its first letter,
    // and the note says why.
    type(u" Quincey Featherstonehaugh");
    const std::string kept = asking->entered_name();
    EXPECT_LT(kept.size(), std::string("Bartholomew Quincey Featherstonehaugh").size());
    EXPECT_EQ(kept.rfind("Bartholomew Qui", 0), 0u) << kept;
    EXPECT_EQ(asking->edit_box().mLeftPos, 0);
    EXPECT_TRUE(asking->note_shown());
    EXPECT_FALSE(asking->limit_note().text().empty());
    const std::unique_ptr<Zest::MemoryImage> shot = DrawScreen(app);
    std::vector<std::uint32_t> xrgb(shot->GetBits(), shot->GetBits() + 1024 * 768);
    std::vector<std::uint32_t> argb(xrgb);
    for (std::uint32_t& pixel : argb)
        pixel |= 0xFF000000u;
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "demo_long_name.txt",
                                             xrgb, argb, 1024, 768, "demo_long_name.png"));

    // One letter less: the note goes.
    app.mWidgetManager->OnKeyDown(8);
    app.mWidgetManager->OnKeyUp(8);
    app.mWidgetManager->RunUpdate();
    system.calculate();
    EXPECT_EQ(asking->entered_name(), kept.substr(0, kept.size() - 1));
    EXPECT_FALSE(asking->note_shown());
    system.pop_screen();
    system.calculate();
}

// The menu and the name dialog over it draw nothing while nothing on them changes: only the caret's
// blinks, a hover and the dialog's push effect draw them again.
TEST_F(DemoMenus, TheStillMenuAndNameDialogAreDrawnOnlyWhenSomethingOnThemChanges)
{
    DemoApp app;
    StartOnTheMenu(app);
    gui::ScreenSystem& system = *app.screen_system();
    Zest::WidgetManager& manager = *app.mWidgetManager;
    test_support::StillFrames frames(manager, [&] { system.calculate(); });
    const auto update = [&] { return frames.Update(); };
    for (int i = 0; i < 60; ++i)
        update();
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(update()) << "update " << i;

    // The window has the keyboard, as a player's has: the box takes the focus and its caret blinks.
    manager.OnAppFocusGained();
    gui::NewPlayerScreen* asking = system.session_controller()->new_player_screen(true);
    system.push_modal_screen(asking);
    system.calculate();
    ASSERT_EQ(system.top(), asking);
    for (int i = 0; i < 500 && asking->push_effect() != nullptr; ++i)
        EXPECT_TRUE(update()) << "the push effect's update " << i;
    ASSERT_EQ(asking->push_effect(), nullptr);
    for (int i = 0; i < 20; ++i)
        update();

    // The caret blinks: a frame at each blink, none between. A blink draws the box's area alone (a
    // frame drawn into a blank picture leaves the rest of it blank), as a full frame shows it there.
    const fenwix::EditBox& edit = asking->edit_box();
    const Zest::Point box = edit.GetAbsPos();
    int blinks = 0;
    for (int i = 0; i < 200; ++i) {
        const bool shown = edit.mShowingCursor;
        const bool drew = update();
        EXPECT_EQ(drew, edit.mShowingCursor != shown) << "update " << i;
        if (!drew)
            continue;
        ++blinks;
        const std::unique_ptr<Zest::MemoryImage> whole = frames.DrawAll();
        const std::uint32_t* blink = frames.Last()->GetBits();
        const std::uint32_t* full = whole->GetBits();
        int written_outside = 0;
        int apart_inside = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) {
                const bool inside =
                    x >= box.mX && x < box.mX + edit.mWidth && y >= box.mY && y < box.mY + edit.mHeight;
                if (inside)
                    apart_inside += blink[y * 1024 + x] != full[y * 1024 + x] ? 1 : 0;
                else
                    written_outside += blink[y * 1024 + x] != 0 ? 1 : 0;
            }
        EXPECT_EQ(written_outside, 0) << "update " << i;
        EXPECT_EQ(apart_inside, 0) << "update " << i;
    }
    EXPECT_TRUE(edit.mHasFocus);
    EXPECT_GE(blinks, 4);

    // The pointer comes over OK: drawn at once.
    const auto at = asking->ok_button().absolute_position();
    const auto size = asking->ok_button().dimensions();
    manager.OnMouseMove(at.x + size.width / 2, at.y + size.height / 2);
    EXPECT_TRUE(update());
    system.pop_screen();
    system.calculate();
}

// The dialogs over the menu and over the map, the trophy room and the start comics waiting on their
// first page draw nothing once they stand, and the picture left is the one a full frame draws; the
// pointer moved over them draws them again, and the comics' next page moves at every update.
TEST_F(DemoMenus, StillDialogsTheTrophyRoomAndTheComicsDrawNothingUntilSomethingOnThemChanges)
{
    DemoApp app;
    gui::MainMenuScreen& menu = StartOnTheMenu(app);
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();
    Zest::WidgetManager& manager = *app.mWidgetManager;
    test_support::StillFrames frames(manager, [&] {
        system.calculate();
        m_now += 16;
    });
    const auto update = [&] { return frames.Update(); };
    const auto draws = [&](int updates) { return frames.Draws(updates); };
    gui::CampaignScreen* map = controller.campaign_screen(false, false);
    std::shared_ptr<gui::ComicsScreen> comics;
    struct Case {
        const char* name;
        std::function<void()> show;
        int screens;
    };
    const Case cases[] = {
        {"the options", [&] { system.push_modal_screen(controller.options_screen()); }, 1},
        {"the change-player list", [&] { system.push_modal_screen(controller.select_player_screen()); }, 1},
        {"the best results", [&] { system.push_modal_screen(controller.best_results_screen()); }, 1},
        {"the break menu over the map",
         [&] {
             system.push_screen(map);
             system.calculate();
             system.push_modal_screen(controller.game_break_screen());
         },
         2},
        {"the trophy room", [&] { controller.push_screen(gui::create_trophy_screen(system, false)); }, 1},
        {"the start comics",
         [&] {
             comics = gui::create_comics_screen(&system, "data/Gui/Comics/start", "menu/comics/start", [] {});
             controller.push_screen(comics);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        // What moves as it comes (push effects, fades, a typed caption) comes to rest.
        ASSERT_TRUE(frames.Settle());
        ASSERT_NE(system.top(), &menu);
        EXPECT_EQ(draws(60), 0);
        EXPECT_EQ(frames.StaleFromFullDraw(), 0);
        // The pointer comes over it: drawn at once, then still again.
        frames.ExpectDrawnOnAPointerMoveThenStill(512, 400);
        if (comics) {
            // The fly-in of the page: drawn at every update until the page stands in its place.
            comics->on_next();
            EXPECT_EQ(comics->state(), gui::ComicsScreen::moving);
            for (int i = 0; i < 100 && comics->state() == gui::ComicsScreen::moving; ++i)
                EXPECT_TRUE(update()) << "update " << i;
            EXPECT_NE(comics->state(), gui::ComicsScreen::moving);
            comics.reset();
        }
        for (int i = 0; i < c.screens; ++i)
            system.pop_screen();
        draws(60);
        EXPECT_EQ(system.top(), &menu);
    }
}

// The change-player list offers no Cancel: Esc closes it, the player logged in staying so.
TEST_F(DemoMenus, EscClosesTheChangePlayerListWithoutAChange)
{
    DemoApp app;
    gui::MainMenuScreen& menu = StartOnTheMenu(app);
    gui::ScreenSystem& system = *app.screen_system();
    core::Session& session = system.session_controller()->session();
    session.profiles().add(std::make_shared<core::Profile>("Other"));
    const core::ProfilePtr logged = session.current_profile();
    ASSERT_NE(logged, nullptr);

    Click(system, menu.button(gui::MainMenuScreen::logoff));
    system.calculate();
    auto* list = dynamic_cast<gui::SelectPlayerScreen*>(system.top());
    ASSERT_NE(list, nullptr);
    FadeIn(app, *list);
    // Another line chosen, then Esc as the window gives it: the widgets first, then the screens.
    list->list_box().select(1);
    const bool used = app.mWidgetManager->OnKeyDown(0x1B);
    system.handle_message(platform::WM_KEYDOWN, 0x1B, 0, used);
    app.mWidgetManager->OnKeyUp(0x1B);
    system.handle_message(platform::WM_KEYUP, 0x1B, 0);
    system.calculate();
    EXPECT_EQ(system.top(), &menu);
    EXPECT_EQ(session.current_profile(), logged);
}

TEST_F(DemoMenus, WithoutTheCampaignMapTheFirstPlayLeadsToTheTrophyHubAndItsShop)
{
    DemoApp app;
    gui::MainMenuScreen& menu = StartOnTheMenu(app);
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();
    const fenwix::Skin& skin = *fenwix::skin();
    // The demo opens on its map; this run switches it off, as a game without one has it.
    ASSERT_TRUE(gui::MainMenuScreen::campaign_map_enabled());
    fenwix::property_manager()->find_group("menu/campaign")->find("enable")->set_value("false");
    ASSERT_FALSE(gui::MainMenuScreen::campaign_map_enabled());
    const std::shared_ptr<core::CampaignPlayer> player =
        controller.session().current_profile()->property<core::CampaignPlayer>();
    const std::int32_t money = player->progress()->score(1);
    const std::size_t mark = log_text().size();

    menu.on_play();
    system.calculate();
    // A new game opens with the start comics; paged through, they give way to the hub.
    auto* comics = dynamic_cast<gui::ComicsScreen*>(system.top());
    ASSERT_NE(comics, nullptr);
    for (int presses = 0; presses < 20 && system.top() == comics; ++presses) {
        comics->on_next();
        system.calculate();
    }
    auto* room = dynamic_cast<gui::TrophyScreen*>(system.top());
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->mode(), gui::TrophyScreen::play_mode);
    system.calculate();
    // The free cup is the player's at once; the shop offers the next of each shelf.
    ASSERT_EQ(room->renderers().size(), 1u);
    EXPECT_EQ(room->renderers()[0]->trophy().fname, "cup");
    gui::BuyInterface& shop = room->buy_interface();
    ASSERT_EQ(shop.slots().size(), 3u);
    for (const auto& slot : shop.slots()) {
        ASSERT_NE(shop.for_sale(slot), nullptr);
        EXPECT_TRUE(skin.has_text("menu/trophies/@" + shop.for_sale(slot)->fname));
    }
    for (const gui::TrophyScreen::Button button : {gui::TrophyScreen::play, gui::TrophyScreen::menu})
        EXPECT_FALSE(room->button(button).text().empty());
    EXPECT_NE(room->button(gui::TrophyScreen::show_buy_interface).state_image(0), nullptr);
    EXPECT_NE(room->control()->background(), nullptr);
    for (const char* sound : {"trophy_by_cursor", "trophy_appear_effect", "BuyInterface_start_appear",
                              "BuyInterface_start_disappear"})
        EXPECT_TRUE(std::filesystem::exists(std::string("data/sound/game/TrophyScreen/") + sound + ".ogg")) << sound;

    // The vase, hovered: its picture stands among the trophies; bought, it appears.
    room->on_mouse_move(110, 325);
    const std::unique_ptr<Zest::MemoryImage> shot = DrawScreen(app);
    // The money line in gold beside the heading.
    EXPECT_GT(PixelsNear(*shot, 700, 20, 1000, 60, 0xffd678), 40);
    room->on_select();
    system.calculate();
    auto* dialog = dynamic_cast<gui::TrophyBuyScreen*>(system.top());
    ASSERT_NE(dialog, nullptr);
    FadeIn(app, *dialog);
    EXPECT_EQ(dialog->trophy().fname, "vase");
    EXPECT_TRUE(dialog->button("/ok")->is_enabled());
    DrawScreen(app);
    dialog->on_forward();
    system.calculate();
    EXPECT_EQ(system.top(), room);
    EXPECT_EQ(player->progress()->score(1), money - 100);
    EXPECT_EQ(room->renderers().size(), 2u);

    // The panel slides away and back.
    room->toggle_buy_interface();
    for (int i = 0; i < 200 && shop.state() != gui::BuyInterface::hidden; ++i)
        system.calculate();
    EXPECT_EQ(shop.state(), gui::BuyInterface::hidden);
    DrawScreen(app);
    ExpectNothingMissing(AddedLog(mark));
    room->on_back();
    system.calculate();
    EXPECT_EQ(system.top(), &menu);
}

// The map's Back opens the break menu that rooms and the trophy room open too: its words speak of the
// game, not of a level, since no level is open on the map.
TEST_F(DemoMenus, TheMapsBreakMenuSpeaksOfTheGame)
{
    DemoApp app;
    StartOnTheMenu(app);
    gui::ScreenSystem& system = *app.screen_system();
    gui::CampaignScreen* map = system.session_controller()->campaign_screen(false, false);
    system.push_screen(map);
    system.calculate();
    ASSERT_EQ(system.top(), map);
    FadeIn(app, *map);
    Click(system, map->back_button());
    system.calculate();
    auto* pause = dynamic_cast<gui::GameBreakScreen*>(system.top());
    ASSERT_NE(pause, nullptr);
    FadeIn(app, *pause);
    EXPECT_EQ(pause->text().text(), u"The game waits for you.");
    const std::unique_ptr<Zest::MemoryImage> shot = DrawScreen(app);
    std::vector<std::uint32_t> xrgb(shot->GetBits(), shot->GetBits() + 1024 * 768);
    std::vector<std::uint32_t> argb(xrgb);
    for (std::uint32_t& pixel : argb)
        pixel |= 0xFF000000u;
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "demo_map_break.txt",
                                             xrgb, argb, 1024, 768, "demo_map_break.png"));
    system.pop_screen();
    system.pop_screen();
    system.calculate();
}

// The trophy room from the main menu, every trophy owned: each stands over a plaque with its name.
TEST_F(DemoMenus, EveryTrophyInTheRoomShowsItsName)
{
    DemoApp app;
    gui::MainMenuScreen& menu = StartOnTheMenu(app);
    gui::ScreenSystem& system = *app.screen_system();
    const std::shared_ptr<core::CampaignPlayer> player =
        system.session_controller()->session().current_profile()->property<core::CampaignPlayer>();
    for (std::int32_t slot = 0; slot < 3; ++slot)
        for (std::int32_t item = 0; item < 2; ++item)
            player->add_trophy({slot, item});
    Click(system, menu.button(gui::MainMenuScreen::trophy_room));
    system.calculate();
    auto* room = dynamic_cast<gui::TrophyScreen*>(system.top());
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->mode(), gui::TrophyScreen::view_mode);
    // The trophies' way in runs to its end.
    for (int i = 0; i < 300; ++i) {
        DrawScreen(app);
        system.calculate();
        m_now += 16;
    }
    EXPECT_EQ(room->renderers().size(), 6u);
    const std::unique_ptr<Zest::MemoryImage> shot = DrawScreen(app);
    std::vector<std::uint32_t> xrgb(shot->GetBits(), shot->GetBits() + 1024 * 768);
    std::vector<std::uint32_t> argb(xrgb);
    for (std::uint32_t& pixel : argb)
        pixel |= 0xFF000000u;
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "demo_trophy_names.txt",
                                             xrgb, argb, 1024, 768, "demo_trophy_names.png"));
    room->on_back();
    system.calculate();
    EXPECT_EQ(system.top(), &menu);
}

} } // namespace
