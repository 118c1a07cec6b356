/*
 * Sets up the wrapper application for the game. The constructor fixes the window size, the names
 * and the settings key. Init runs the framework's start-up, then builds both skins and pushes the
 * start screen into the screen system that the create_screen_system override made. create_skins
 * points the skin library at the data files before each skin is created, loads the "Init" resource
 * group, and logs how many of that group's records actually hold a loaded resource. The destructor
 * tears down in the reverse order: the screen, the screen system, and then the skins, but only if
 * their creation was reached.
 */
#include "main/SeekscapeApp.h"

#include <cstddef>
#include <string>

#include "base/Log.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/ScreenSystem.h"
#include "fenwix/gui/Skin.h"
#include "platform/Window.h"

namespace velko::game {

namespace {

// Info-level logger under the program's name, used for the skin and resource summaries below.
velko::Logger s_log_info("Seekscape", velko::Logger::info_flag);

// Per-kind tallies of a group's records that hold a loaded resource; records of other kinds, or
// not yet loaded, are not counted.
struct GroupCounts {
    std::size_t images = 0;
    std::size_t sounds = 0;
    std::size_t fonts = 0;
};

// What the group's records hold once loaded.
GroupCounts loaded_in_group(const Zest::ResourceManager& resources, const std::string& group)
{
    using Manager = Zest::ResourceManager;
    GroupCounts counts;
    // An unknown group name gives all-zero counts rather than an error.
    const auto found = resources.mResGroupMap.find(group);
    if (found == resources.mResGroupMap.end())
        return counts;
    // Each record is tested against the three kinds in turn and counts at most once. An image
    // counts when its handle yields an image, a sound when its id is non-negative, and a font when
    // its pointer is set.
    for (const Manager::BaseRes* record : found->second) {
        if (const auto* image = dynamic_cast<const Manager::ImageRes*>(record); image && image->mImage.GetImage())
            ++counts.images;
        else if (const auto* sound = dynamic_cast<const Manager::SoundRes*>(record); sound && sound->mSoundId >= 0)
            ++counts.sounds;
        else if (const auto* font = dynamic_cast<const Manager::FontRes*>(record); font && font->mFont)
            ++counts.fonts;
    }
    return counts;
}

} // namespace

// Adds an "s" for every count other than 1, including 0: plural(0, "font") gives "0 fonts" and
// plural(1, "font") gives "1 font".
std::string plural(std::size_t count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

SeekscapeApp::SeekscapeApp()
{
    mWidth = 1024;
    mHeight = 768;
    mCompanyName = "Velko";
    mProductName = "Seekscape";
    // The settings file lies in the configuration folder's Velko/Seekscape/.
    mRegistryKey = mCompanyName + "\\" + mProductName;
    mTitle = u"Seekscape";
}

SeekscapeApp::~SeekscapeApp()
{
    // The screen leaves the screen system; its controls hold pictures of the skins.
    m_start_screen.reset();
    m_screen_system.reset();
    // The flag is set just before the first skin is created, so an Init that ended after the
    // framework's start-up never destroys skins it did not make.
    if (m_skins_created) {
        fenwix::destroy_skin();
        fenwix::destroy_common_skin();
    }
}

void SeekscapeApp::Init()
{
    App::Init();
    // When the framework's start-up has already asked to end, no skins or screen are made, and
    // m_skins_created stays false for the destructor.
    if (mShutdown)
        return;
    create_skins();
    // create_skins runs first so that the skin this screen is named in exists when the screen is
    // built.
    m_start_screen = std::make_unique<fenwix::BasicScreen>(m_screen_system.get(), "menu/start");
    m_screen_system->push_screen(m_start_screen.get());
}

bool SeekscapeApp::may_close()
{
    return mShutdown || mHWnd == 0 || !platform::window_exists(mHWnd);
}

fenwix::ScreenSystem* SeekscapeApp::create_screen_system()
{
    // The screen system is owned here, so the destructor controls when it goes relative to the
    // screen and the skins; the framework gets only a non-owning pointer.
    m_screen_system = std::make_unique<fenwix::ScreenSystem>(mWidgetManager, resource_manager());
    return m_screen_system.get();
}

// In the order of the game application's initialisation (the file names joined to the data
// folder), with the "Init" group loaded and what it holds logged.
void SeekscapeApp::create_skins()
{
    // Every file setting is made before create_skin, which works from them; the common skin's file
    // is set only after the main skin and its "Init" group are in.
    const std::string data = "data/";
    const std::string language = "en";
    fenwix::set_skin_file((data + "skin_" + language + ".xml").c_str());
    fenwix::set_data_folder(data);
    fenwix::set_skin_language(language.c_str());
    fenwix::set_skin_texts_file((data + language + ".xml").c_str());
    fenwix::set_resources_file(data + "resources.xml");
    fenwix::set_screen_size(mWidth, mHeight);
    // Set before creation, so the destructor calls both destroy functions even when creation fails
    // part-way.
    m_skins_created = true;
    fenwix::create_skin(resource_manager());
    fenwix::skin()->load_resources("Init");
    fenwix::set_common_skin_file((data + "common_skin.xml").c_str());
    fenwix::create_common_skin(resource_manager());

    // Counted after both skins exist, from the records that the "Init" load filled.
    const GroupCounts counts = loaded_in_group(*resource_manager(), "Init");
    s_log_info << "Skins: " << fenwix::skin_file() << " (" << fenwix::skin()->values().size() << " values, "
               << fenwix::skin()->texts().size() << " texts), " << fenwix::common_skin_file() << " ("
               << fenwix::common_skin()->values().size() << " values)" << std::endl;
    s_log_info << "Resources " << fenwix::resources_file() << ", group Init: " << plural(counts.images, "image")
               << ", " << plural(counts.sounds, "sound") << ", " << plural(counts.fonts, "font") << std::endl;
}

} // namespace velko::game
