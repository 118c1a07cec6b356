#pragma once
// The demo generator's steps. Each writes its files below the demo folder and throws on failure.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo {

// The picture encoded (PNG unless told otherwise) and put in place as a whole file at the target,
// whose name is the file system's own; throws "<target>: cannot be written".
using PictureEncoder = bool (*)(const Zest::ImageLib::Image* image, std::string& bytes);
void write_picture(const std::filesystem::path& target, const Zest::ImageLib::Image& image,
                   PictureEncoder encode = Zest::ImageLib::EncodePNGImage);

// input: tools/generator/input; demo: the build's demo folder, where the text files of demo/ are linked
// (read through those links; its data/ is written).
void generate_fonts(const std::filesystem::path& input, const std::filesystem::path& demo);
void generate_images(const std::filesystem::path& input, const std::filesystem::path& demo);
// The cursors (data/gui/cursors/), the logos (data/logo/), the menus' brackets, the talkers' faces
// (data/gui/talkers/) and the scenario action's letter (data/gui/scenes/) from colour emoji.
void generate_emoji_images(const std::filesystem::path& input, const std::filesystem::path& demo);
// The campaign map's backgrounds, one per chapter, and its foreground (data/gui/backgrounds/) and the levels'
// numbered badges, plain and hovered (data/gui/buttons/levels/).
void generate_campaign_images(const std::filesystem::path& demo);
// The object pictures of the catalogue with their alpha (data/gui/objects/, 72 x 72 about their middle)
// and a soft black shadow of each (data/gui/objects/shadows/, listed in the committed shadows.xml),
// the animation strips of the wall clock and the candle's flame, and the parlour's chest.
void generate_object_pictures(const std::filesystem::path& demo);
// What a level shows around its objects (data/gui/images/): the purse and the coin, the fairy and its
// light, the small and the big ghost and the ghost's life bar, the effects' stars (stars/), the plain
// display's darkening and the generic light; and the candle's glow as the lighting reads it
// (data/gui/candle_glow.png).
void generate_level_effect_images(const std::filesystem::path& demo);
// The levels' scenery: a backdrop for every plane, the parlour's drifting clouds (a cyclic strip), its
// rain (landing mask, drop and splash pictures).
void generate_scenery(const std::filesystem::path& demo);
// The icon and the part picture of each presentation (its file name), as the by-image play shows them:
// data/gui/objects/Representations/Icons/ and .../Parts/, made from the object's picture, which must
// be drawn already. Called by generate_markings with the presentations a by-image task can ask for.
void generate_representations(const std::filesystem::path& demo, const std::set<std::string>& presentation_names);
// The mini-games' pictures (data/gui/minigames/): the sliding rows' fruit in their five states, their
// screen, the host's progress bar and its patch; the jigsaw's picture, mask and back, and its table.
void generate_minigame_images(const std::filesystem::path& demo);
// The dialogs' frames, the shared button style's states, the edit and list frames and the
// best-results backdrop (data/gui/dialogs/).
void generate_dialog_images(const std::filesystem::path& demo);
// The level's heads-up panel: the panel, its buttons' states, the tip's charging strip, the bonus
// task's sheet and cross, the frames of a close-up and of the differences mode, the regions the
// tutor's lessons keep bright and the tutor's bubbles (data/gui/).
void generate_interface_images(const std::filesystem::path& demo);
void generate_markings(const std::filesystem::path& input, const std::filesystem::path& demo);
// The table the mini-games stand on, the combination lock's plate and drum, the radio's panel and
// the pipe pieces' pictures (data/gui/minigames/).
void generate_mini_game_pictures(const std::filesystem::path& demo);
// The painter mini-game's canvas, an emoji still life (data/gui/minigames/painter/background.png).
void generate_painter_canvas(const std::filesystem::path& demo);
// The main menu's painter (data/gui/menu/painter/): the board's mask and light overlay, the three
// paint tubes' and the sponge's button pictures by state with their masks, the brush and sponge
// cursors.
void generate_menu_painter_images(const std::filesystem::path& demo);
// The painter's board (a wooden frame round a cream canvas, with its shadow) drawn into the menu's
// backdrop, ARGB rows of the given width.
void draw_menu_painter_board(std::vector<std::uint32_t>& pixels, int width);
// The walking game's garden (data/gui/minigames/walk_demo/): its walls and guards' patrols from
// input/minigames/walk_demo.layout.txt as the game's data files, its background and figures.
void generate_walk_demo(const std::filesystem::path& input, const std::filesystem::path& demo);
// A hedge of the garden along a wall, from (x0, y0) to (x1, y1), in pixels.
struct GardenHedge {
    float x0, y0, x1, y1;
};
// A circle of the garden, in pixels.
struct GardenSpot {
    float x, y, radius;
};
// The garden seen from above, 1024 x 768: a mown lawn, the finish paved, the hedges.
void write_walk_garden(const std::filesystem::path& target, const std::vector<GardenHedge>& hedges,
                       const GardenSpot& finish);
// In the folder: the hero and the guard (28 x 28 emoji figures: their size is their reach) and the
// guards' translucent vision fan (vision_sector.png, 240 x 200, its apex at the bottom middle).
void write_walk_figures(const std::filesystem::path& folder);
// The brush strokes of the tasks list's wipes and of the dialogs' transition, written by the game's
// brush effect, and the two brush pictures (data/gui/effects/).
void generate_brushes(const std::filesystem::path& demo);
// The gears mini-game's pictures (its kinds' gears, the axis pins, the border and the board's
// background), drawn from the demo's settings of the game in data/logic/levels/mini_games.xml.
void generate_gears_images(const std::filesystem::path& demo);
// The moving-pipes game's pictures (data/gui/minigames/pipe_move/): the pipe picture and its
// cutting and marking masks from one layout, the board's background, the spark and spray-drop strips
// with their frame files, and the water switch's pictures.
void generate_pipe_move_images(const std::filesystem::path& demo);

// The colour emoji scaled by area to fit a box of size x size, straight ARGB with its alpha.
void render_emoji(char32_t code, int size, Zest::ImageLib::Image& out);
// The options' panel, sliders and check boxes (data/gui/options/), the credits' background and
// slides (data/gui/backgrounds/, data/gui/credits/), and the trophy room: its backdrop, the shop
// panel and its toggle tabs, the trophies and their icons (data/gui/trophy/).
void generate_menu_pictures(const std::filesystem::path& demo);
// The board recovery's pictures (data/gui/minigames/board_recovery/): the board with its broken
// traces, each trace repaired and the pads in their four states, from
// input/minigames/board_recovery_demo.layout.txt, checked against the game's node in mini_games.xml.
void generate_board_recovery_demo(const std::filesystem::path& input, const std::filesystem::path& demo);
// The second chapter's study, shed and pantry (data/gui/objects/): each scene's backdrop and the
// pictures of its own catalogue (data/logic/levels/<scene>_objs.xml). Drawn before the markings,
// which make the icons and parts of these pictures.
void generate_study_scene(const std::filesystem::path& demo);
void generate_shed_scene(const std::filesystem::path& demo);
void generate_pantry_scene(const std::filesystem::path& demo);

// How the picture of a pair's second object differs from the first's: its colours turned round the
// colour wheel (degrees), darkened (below 1) or lightened towards white (above 1), and its width and
// height scaled. The same outline stays, so that a player sees the two as twins.
struct Twin {
    float hue_turn = 0.0f;
    float shade = 1.0f;
    float width = 1.0f;
    float height = 1.0f;
};

// An object's picture from a colour emoji (72 x 72 about its middle, mirrored when asked, a twin of
// the plain picture when asked) in data/gui/objects/.
void write_object_emoji(const std::filesystem::path& demo, const std::string& file, char32_t code, bool mirror = false,
                        const Twin& twin = {});
// The attic (a dark level: its backdrop, its darkening, its objects), the kitchen and the garden:
// their backdrops and the pictures of the objects only they show.
void generate_attic(const std::filesystem::path& demo);
void generate_kitchen(const std::filesystem::path& demo);
void generate_garden(const std::filesystem::path& demo);
// The comics' panels, emoji scenes (data/gui/comics/start/ and c1/), the wall with the frame the
// won level shrinks into (data/gui/backgrounds/scaling.png) and the gallery's album page
// (data/gui/backgrounds/gallery.png).
void generate_comics_images(const std::filesystem::path& demo);

} // namespace seekscape::demo
