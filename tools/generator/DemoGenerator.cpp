// Entry of the demo generator: demo_generator <input folder> <demo folder>; or, to keep what the
// editors saved in the built demo, demo_generator --dump <level>.dat (the level's places text) or
// demo_generator --dump <walking game folder> (its layout text), written into the file named after
// them, else to the standard output.
#include "DemoDump.h"
#include "DemoFiles.h"
#include "DemoGenerator.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--dump") {
        const std::filesystem::path source = argv[2];
        try {
            const std::string text = std::filesystem::is_directory(source) ? seekscape::demo::dump_walk(source)
                                                                          : seekscape::demo::dump_marking(source);
            // A file is replaced only by a whole dump: a refused one leaves it as it was.
            if (argc == 4) {
                seekscape::demo::write_bytes(argv[3], text);
                return 0;
            }
            std::fwrite(text.data(), 1, text.size(), stdout);
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
                std::fprintf(stderr, "demo_generator: the text cannot be written\n");
                return 1;
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "demo_generator: %s\n", error.what());
            return 1;
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_generator <input folder> <demo folder>\n"
                             "       demo_generator --dump <level>.dat | <walking game folder> [<text file>]\n");
        return 2;
    }
    const std::filesystem::path input = argv[1];
    const std::filesystem::path demo = argv[2];
    try {
        seekscape::demo::generate_fonts(input, demo);
        seekscape::demo::generate_images(input, demo);
        seekscape::demo::generate_emoji_images(input, demo);
        seekscape::demo::generate_object_pictures(demo);
        seekscape::demo::generate_level_effect_images(demo);
        seekscape::demo::generate_minigame_images(demo);
        seekscape::demo::generate_scenery(demo);
        seekscape::demo::generate_dialog_images(demo);
        seekscape::demo::generate_campaign_images(demo);
        seekscape::demo::generate_interface_images(demo);
        // The scenes' own objects are drawn before the markings make their icons and parts.
        seekscape::demo::generate_attic(demo);
        seekscape::demo::generate_kitchen(demo);
        seekscape::demo::generate_garden(demo);
        seekscape::demo::generate_study_scene(demo);
        seekscape::demo::generate_shed_scene(demo);
        seekscape::demo::generate_pantry_scene(demo);
        seekscape::demo::generate_markings(input, demo);
        seekscape::demo::generate_brushes(demo);
        seekscape::demo::generate_mini_game_pictures(demo);
        seekscape::demo::generate_painter_canvas(demo);
        seekscape::demo::generate_menu_painter_images(demo);
        seekscape::demo::generate_gears_images(demo);
        seekscape::demo::generate_pipe_move_images(demo);
        seekscape::demo::generate_walk_demo(input, demo);
        seekscape::demo::generate_menu_pictures(demo);
        seekscape::demo::generate_board_recovery_demo(input, demo);
        seekscape::demo::generate_comics_images(demo);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo_generator: %s\n", error.what());
        return 1;
    }
    return 0;
}
