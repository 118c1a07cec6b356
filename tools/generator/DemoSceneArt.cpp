// The object pictures of the study's, the shed's and the pantry's catalogues.
#include "DemoSceneArt.h"
#include "DemoFiles.h"
#include "DemoGenerator.h"

#include <cstdint>

#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo::scene {

namespace fs = std::filesystem;

// Renders the emoji into an image and unpacks each 32-bit pixel, alpha in the top byte and then
// red, green and blue, into channels from 0 to 1. With mirror set, source column x lands on column
// width - 1 - x, so on a 64-wide picture column 0 goes to column 63.
Art emoji(char32_t code, int size, bool mirror)
{
    Zest::ImageLib::Image image;
    render_emoji(code, size, image);
    Art art(image.GetWidth(), image.GetHeight());
    const std::uint32_t* bits = image.GetBits();
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x) {
            const std::uint32_t p = bits[std::size_t(y) * std::size_t(art.width) + std::size_t(x)];
            art.at(mirror ? art.width - 1 - x : x, y) = {float((p >> 16) & 0xFF) / 255.0f, float((p >> 8) & 0xFF) / 255.0f,
                                                         float(p & 0xFF) / 255.0f, float(p >> 24) / 255.0f};
        }
    return art;
}

void write_object_pictures(const fs::path& demo, const std::vector<SceneObject>& objects)
{
    const fs::path folder = demo / "data" / "gui" / "objects";
    make_folder(folder);
    for (const SceneObject& object : objects) {
        // The 64-pixel emoji is placed at 36, 36 on a 72 x 72 canvas, leaving a margin of about 4
        // pixels all round. The folder is made before any picture is written into it.
        Art picture(72, 72);
        picture.place(emoji(object.code, 64, object.mirror), 36, 36);
        write_art(picture, folder / object.file);
    }
}

} // namespace seekscape::demo::scene
