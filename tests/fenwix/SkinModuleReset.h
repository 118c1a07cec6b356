#pragma once
// Puts the skin module back as a fresh process has it: no skins (none installed for the level
// model either) and the file names, language, data folder and screen size unset.
#include "fenwix/gui/Skin.h"
#include "logic/game/SkinServices.h"

namespace test_support {

inline void reset_skin_module()
{
    namespace fenwix = velko::fenwix;
    fenwix::destroy_skin();
    fenwix::destroy_common_skin();
    velko::game::logic::uninstall_skins();
    fenwix::set_skin_file(nullptr);
    fenwix::set_common_skin_file(nullptr);
    fenwix::set_skin_language(nullptr);
    fenwix::set_skin_texts_file(nullptr);
    fenwix::set_resources_file("properties/resources.xml");
    fenwix::set_data_folder("data/");
    fenwix::set_screen_size(0, 0);
}

} // namespace test_support
