#pragma once
// What the level targets share: the settings with the objects folders inside the work folder, a
// skin that gives every picture as a 32 x 32 image, and a small level (the "cellar" of the running
// level's tests: titles apple and book, a door of two states as the final action, the dagger fixed,
// the globe on the door) with its catalogue, marking and a creator that plays the game screen.
#include <memory>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "base/ConfigStore.h"
#include "framework/display/MemoryImage.h"
#include "logic/GameTestWorld.h"
#include "logic/SkinDouble.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/game/Game.h"
#include "logic/game/SkinServices.h"
#include "logic/level/LevelMarking.h"

namespace fuzz {

namespace logic = velko::game::logic;

// Every picture asked for is a 32 x 32 image, so that masks and objects can be built.
class PictureSkin : public test_support::SkinDouble {
public:
    Zest::SharedImageHandle image_file(const std::string& path, bool no_cache) override
    {
        if (!entry(path)) {
            add_image(path);
            auto* image = new Zest::MemoryImage(nullptr);
            std::vector<std::uint32_t> bits(32 * 32);
            for (std::size_t i = 0; i < bits.size(); ++i)
                bits[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
            image->SetBits(bits.data(), 32, 32);
            Zest::SharedImage* made = entry(path);
            delete made->mImage;
            made->mImage = image;
        }
        return SkinDouble::image_file(path, no_cache);
    }
};

// The settings as a fresh start has them, the objects folders inside the work folder, and the skin
// installed; put back as they were when it goes.
struct LevelSettings {
    LevelSettings()
    {
        test_world::configure_settings({{"data/@objects_folder", work_folder() + "objects"},
                                        {"data/@objects_images_folder", work_folder() + "images"}});
        logic::install_skin(skin);
        logic::install_common_skin(skin);
    }
    ~LevelSettings()
    {
        logic::uninstall_skins();
        test_world::configure_settings({});
    }
    LevelSettings(const LevelSettings&) = delete;
    LevelSettings& operator=(const LevelSettings&) = delete;

    std::shared_ptr<PictureSkin> skin = std::make_shared<PictureSkin>();
};

inline std::string cellar_description()
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
           "<root><level prize=\"10\">"
           "<play_params play_mode=\"by_title\" random_filling_percentage=\"0\""
           " not_everpresent_objects_percentage=\"100\">"
           "<necessary_objects num=\"2\" output_group=\"2\" obj0=\"menu/objs/apple\" obj1=\"menu/objs/book\"/>"
           "<necessary_action title_key=\"menu/open\" dyn_obj_id=\"door\"/></play_params>"
           "<window0 position=\"0;0\" dimensions=\"1024;768\"/>"
           "<plane0 dimensions=\"1024;768\"/><plane1 dimensions=\"1400;768\"/>"
           "<dyn_obj0 id=\"door\"><name value=\"door_data\"/>"
           "<state0 plane_index=\"0\" position=\"500;300\" level=\"10\"><presentation file_name=\"door.png\"/></state0>"
           "<state1 plane_index=\"0\" position=\"500;300\" level=\"11\"><presentation file_name=\"door_open.png\"/>"
           "</state1></dyn_obj0>"
           "<results-default result_default=\"5\" result_default_delta=\"1\"/></level></root>\n";
}

// The cellar's marking: apple, book and dagger fixed, the globe on the door.
inline std::string cellar_marking()
{
    logic::Place globe(4, "door", 2, logic::Position(0, 0, {600, 300}, 25, true));
    globe.positions()[1].set_pos({600, 200});
    globe.positions()[1].set_level(26);
    globe.set_obj_name("globe");
    logic::LevelMarking marking;
    marking.set_places({test_world::fixed_place(0, "apple", 100, 100, 21),
                        test_world::fixed_place(1, "book", 200, 100, 22),
                        test_world::fixed_place(2, "dagger", 300, 100, 23), globe});
    velko::io::OMemFileStream out;
    marking.write_marking(out);
    return std::string(out.bytes());
}

// The level's files and the game screen's side of it; description and marking as given (a marking
// of the stream header alone is the empty one; none at all when empty).
struct Cellar {
    explicit Cellar(const std::string& description = cellar_description(),
                    const std::string& marking = cellar_marking())
        : level(work_folder() + "levels/cellar"), data(test_world::read_catalogue(level))
    {
        auto door = std::make_shared<logic::DynamicObjData>();
        door->name = "door_data";
        door->presentations = {"door.png", "door_open.png"};
        door->states_cyclic = false;
        data.contents().objs["door_data"] = door;
        write_file("levels/cellar.xml", description);
        if (!marking.empty())
            write_file("levels/cellar.dat", marking);
        creator = std::make_unique<test_world::TestGameCreator>(sender, data, level);
        creator->set_campaign_data(&campaign);
        creator->set_dyn_obj_data_answer([](const std::string&, const std::string&) { return std::string("door_data"); });
    }

    std::string level;
    logic::GamePacketSender sender;
    logic::ObjsDataManager data;
    test_world::TestCampaignData campaign;
    std::unique_ptr<test_world::TestGameCreator> creator;
};

} // namespace fuzz
