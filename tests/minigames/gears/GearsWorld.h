#pragma once
// The gears game without its host: an application with a sound manager that records the names it
// is asked for, the resources skin, pictures written under the working folder, and a settings file
// made from a node whose parts each test may change. The cursor is the world's own.
//
//     Gears& game = Create();           // the default board below
//     Drag(game.gears()[2]->position(), Point(1));
//     Steps(30);
//
// The default board: teeth h 6, l0 6, d 6.566371 (so a 10-tooth gear has a pitch radius of 20, an
// outer radius of 26; a 20-tooth one 40 and 46); kinds "small" (10 teeth, 2 loose), "big" (20
// teeth, 1 loose); start on point 0 (a small gear, speed 0), finish on point 2 (a small gear), and
// point 1 between them, 48 pixels from each, so that one small gear there closes the chain.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "fenwix/ScreenWorld.h"
#include "fenwix/SoundPlayer.h"
#include "framework/sound/DSoundManager.h"
#include "minigames/gears/Gear.h"
#include "minigames/gears/Gears.h"
#include "minigames/gears/GearsSettings.h"
#include "support/OfflineAudio.h"

namespace gears_world {

namespace gears = velko::gears;
using velko::math::Vector2;

// The settings node, attribute by attribute; "" leaves an attribute (or element) out.
struct Node {
    std::string images_dir = R"(gears_images_dir="data/gears")";
    std::string attach = R"(distance="40" initial_speed="1.5" speed_max="4" acceleration="6" back_acceleration="8")";
    std::string shadow = R"(free="6;8" attached="2;3")";
    std::string field = R"(min="400;20" max="500;380")";
    std::string alpha = R"(alpha_min="120")";
    std::string tooth = R"(h="6" l0="6" l1="3" d="6.566371")";
    std::vector<std::string> kinds = {R"(image="small" n="10" num="2")", R"(image="big" n="20" num="1")"};
    std::string points = R"(point0="100;100" point1="148;100" point2="196;100")";
    std::string start = R"(point="0" gear="0" speed="0")";
    std::string finish = R"(point="2" gear="0")";
    std::string extra;     // more attributes of the node itself
    std::string fragment;  // when set, stands for the points and the ends (a points file's text)

    std::string xml() const
    {
        std::string text = "<gears " + images_dir + " " + extra + ">\n";
        if (!attach.empty())
            text += "  <gear_attach " + attach + "/>\n";
        if (!shadow.empty())
            text += "  <gear_shadow_shift " + shadow + "/>\n";
        if (!field.empty())
            text += "  <game_field " + field + "/>\n";
        text += "  <gears " + alpha + ">\n";
        text += "    <tooth " + tooth + "/>\n";
        for (std::size_t i = 0; i < kinds.size(); ++i)
            text += "    <gear" + std::to_string(i) + " " + kinds[i] + "/>\n";
        text += "  </gears>\n";
        if (!fragment.empty()) {
            text += fragment;
        } else {
            text += "  <points " + points + "/>\n";
            text += "  <ends><start " + start + "/><finish " + finish + "/></ends>\n";
        }
        text += "</gears>\n";
        return text;
    }
};

// Records every sound name it is asked to find.
class RecordingSounds : public Zest::DSoundManager {
public:
    using DSoundManager::DSoundManager;
    int FindSoundId(const std::string& name) override
    {
        names.push_back(name);
        return DSoundManager::FindSoundId(name);
    }
    std::vector<std::string> names;
};

inline constexpr const char* node_path = "mini_games/gears";

class GearsWorld : public test_support::ScreenWorld {
protected:
    void SetUp() override
    {
        ScreenWorld::SetUp();
        m_audio = std::make_unique<test_support::OfflineAudio>(true);
        m_sounds = new RecordingSounds(&m_window, false);
        m_app->mSoundManager = m_sounds;
        WritePicture("data/gears/axis.png", 9, 9, 0xff404040u);
        WritePicture("data/gears/axis_busy.png", 9, 9, 0xffc04040u);
    }

    void TearDown() override
    {
        m_game.reset();
        velko::fenwix::release_sound_handles();
        delete m_app->mSoundManager;
        m_app->mSoundManager = nullptr;
        velko::app_config().reset_for_tests();
        ScreenWorld::TearDown();
        m_audio.reset();
    }

    // The settings file with the node, and its path.
    std::string WriteSettings(const Node& node)
    {
        const std::string path = work_path("levels/mini_games.xml");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        write_file(path, "<data><mini_games>\n" + node.xml() + "</mini_games></data>\n");
        return path;
    }

    std::shared_ptr<gears::GearsSettings> Settings(const Node& node = Node())
    {
        return std::make_shared<gears::GearsSettings>(
            WriteSettings(node), node_path, [this] { return m_cursor; }, [this] { ++m_events; });
    }

    gears::Gears& Create(const Node& node = Node())
    {
        m_game = std::make_unique<gears::Gears>();
        m_game->create(Settings(node));
        return *m_game;
    }

    gears::Gears& Game() { return *m_game; }
    gears::Gear& GearAt(std::size_t index) { return *m_game->gears()[index]; }
    Vector2 Point(std::int32_t index) { return m_game->point(index).position; }

    void MoveTo(Vector2 at)
    {
        m_cursor = {static_cast<std::int32_t>(at.x), static_cast<std::int32_t>(at.y)};
    }
    void Press(Vector2 at)
    {
        MoveTo(at);
        m_game->on_select_press();
    }
    void Release(Vector2 at)
    {
        MoveTo(at);
        m_game->on_select_release();
    }
    // Picks up what is at from, carries it to to (one step) and lets it go there.
    void Drag(Vector2 from, Vector2 to)
    {
        Press(from);
        MoveTo(to);
        m_game->update(0.0f);
        Release(to);
    }
    void Steps(int count, float dt = 1.0f / 30.0f)
    {
        for (int i = 0; i < count; ++i)
            m_game->update(dt);
    }
    // Steps until the gear is no longer flying or lifting (at most limit steps).
    void Land(const gears::Gear& gear, int limit = 300)
    {
        for (int i = 0; i < limit && (gear.state() == gears::Gear::flying || gear.state() == gears::Gear::lifting); ++i)
            m_game->update(1.0f / 30.0f);
    }

    // How many times a sound ending so was asked for.
    int Sounds(const std::string& tail) const
    {
        int n = 0;
        for (const std::string& name : m_sounds->names)
            n += name.size() >= tail.size() && name.compare(name.size() - tail.size(), std::string::npos, tail) == 0;
        return n;
    }

    static void Configure(const std::string& key, const std::string& value)
    {
        velko::app_config().set(key, value);
        velko::app_config().load_values();
    }

    int m_window = 0;
    std::unique_ptr<test_support::OfflineAudio> m_audio;
    RecordingSounds* m_sounds = nullptr;  // owned by the application
    velko::math::Point2<std::int32_t> m_cursor;
    int m_events = 0;
    std::unique_ptr<gears::Gears> m_game;
};

} // namespace gears_world
