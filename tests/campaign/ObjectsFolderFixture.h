#pragma once
// A fixture for the tests that read the objects catalogue: the settings name an objects folder and
// an images folder below the work folder, each objects file and the shadows file is there and
// empty, and a skin double answers the image requests.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "logic/SkinDouble.h"
#include "logic/game/SkinServices.h"

namespace objects_folder {

// An objects file holding the entries as they stand.
inline std::string xml(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<objects>\n" + entries + "</objects>\n";
}

// The names a map files its records under, in its order.
template <typename Map>
std::vector<std::string> names_of(const Map& map)
{
    std::vector<std::string> names;
    for (const auto& entry : map)
        names.push_back(entry.first);
    return names;
}

class ObjectsFolderTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        std::filesystem::create_directories(objects_folder());
        std::filesystem::create_directories(images_folder() + "/shadows");
        velko::app_config().reset_for_tests();
        velko::app_config().set("data/@objects_folder", objects_folder());
        velko::app_config().set("data/@objects_images_folder", images_folder());
        velko::app_config().load_values();
        write_objects("Static.xml", "");
        write_objects("Animated.xml", "");
        write_objects("Compound.xml", "");
        write_file(images_folder() + "/shadows/shadows.xml", xml(""));
        m_skin = std::make_shared<test_support::SkinDouble>();
        velko::game::logic::install_skin(m_skin);
    }

    void TearDown() override
    {
        velko::game::logic::uninstall_skins();
        velko::app_config().reset_for_tests();
        FreshLogTest::TearDown();
    }

    std::string objects_folder() const { return work_path("objects"); }
    std::string images_folder() const { return work_path("images"); }
    // Writes the objects file of that name (as "Static.xml") holding the entries.
    void write_objects(const std::string& file, const std::string& entries)
    {
        write_file(objects_folder() + "/" + file, xml(entries));
    }

    std::shared_ptr<test_support::SkinDouble> m_skin;
};

} // namespace objects_folder
