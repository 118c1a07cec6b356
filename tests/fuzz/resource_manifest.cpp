// The resource manifest: its groups and records read, then every group loaded from the program's
// folder, which holds one small picture ("pic.png", 8 x 4) and nothing else. Records whose path
// leaves that folder are not loaded: a manifest names its files, and the target reads none of
// the system's.
#include <memory>
#include <string>

#include "FuzzTarget.h"
#include "framework/app/ZestAppBase.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/resources/ResourceManager.h"

namespace {

using Zest::ResourceManager;

// The picture is encoded once, on the first call, into a function-local static; every later call
// returns the same PNG bytes.
const std::string& picture_png()
{
    static const std::string bytes = [] {
        Zest::ImageLib::Image image;
        image.Create(8, 4);
        // The image has 32 pixels, 8 by 4, and each gets the base plus its index: i = 0 gives
        // 0x80FFFFFF, and i = 31 gives 0x8100001E because the sum carries.
        for (int i = 0; i < 32; ++i)
            image.GetBits()[i] = 0x80FFFFFFu + std::uint32_t(i);
        std::string png;
        Zest::ImageLib::EncodePNGImage(&image, png);
        return png;
    }();
    return bytes;
}

// Rejects any "..", any colon and a leading slash or backslash; an empty path counts as inside.
// For example, "pic.png" passes, while "../x", "C:\\x" and "!sys:DejaVu Sans" fail.
bool stays_inside(const std::string& path)
{
    return path.find("..") == std::string::npos && path.find(':') == std::string::npos &&
           (path.empty() || (path[0] != '/' && path[0] != '\\'));
}

// A single path leaving the folder makes the whole manager fail, so no group is loaded for that
// input.
bool loads_inside(const ResourceManager& manager)
{
    for (const ResourceManager::ResMap* map : {&manager.mImageMap, &manager.mSoundMap, &manager.mFontMap}) {
        for (const auto& [id, res] : *map) {
            if (!stays_inside(res->mPath))
                return false;
            // The static_cast relies on mType naming the record's real class; an image adds its
            // alpha and alpha-grid paths, and a font adds its image path.
            if (res->mType == ResourceManager::ResType_Image) {
                const auto* image = static_cast<const ResourceManager::ImageRes*>(res);
                if (!stays_inside(image->mAlphaImage) || !stays_inside(image->mAlphaGridImage))
                    return false;
            } else if (res->mType == ResourceManager::ResType_Font) {
                if (!stays_inside(static_cast<const ResourceManager::FontRes*>(res)->mImagePath))
                    return false;
            }
        }
    }
    return true;
}

fuzz::Outcome read_manifest(fuzz::Input input)
{
    const std::string path = fuzz::write_file("resources.xml", input.view());
    // The picture is written again on every run, so whatever the previous input left in the
    // program folder does not stay there.
    fuzz::write_program_file("pic.png", picture_png());
    Zest::ZestAppBase app;
    ResourceManager manager(&app);
    const bool read = manager.ParseResourcesFile(path);
    // The boolean result and HadError must be opposites, and a refusal must also come with a
    // non-empty error text.
    fuzz::check(read != manager.HadError(), "the manifest's answer and its error disagree");
    if (!read)
        fuzz::check(!manager.GetErrorText().empty(), "a manifest refused without an error text");

    // Loading is gated only by the paths, so records kept from a manifest that failed to parse are
    // loaded as well.
    if (loads_inside(manager)) {
        for (const auto& [group, list] : manager.mResGroupMap) {
            manager.LoadResources(group);
            (void)manager.GetNumResources(group);
        }
        for (const auto& [id, res] : manager.mImageMap)
            (void)manager.GetImageById(id);
        manager.DeleteResources("");
    }
    // The outcome depends only on the parse result, not on whether anything loaded.
    return read ? fuzz::Outcome::read : fuzz::Outcome::refused;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    // The second seed reaches the defaults, animation, alpha colour, alpha grid, sound and font
    // attributes in one group.
    return {fuzz::file_seed("resources.xml", from.demo + "data/resources.xml"),
            {"small.xml",
             "<ResourceManifest>\n<Resources id=\"G\">\n<SetDefaults path=\".\" idprefix=\"IMG_\"/>\n"
             "<Image id=\"pic\" path=\"pic.png\" rows=\"2\" cols=\"2\" anim=\"pingpong\" framedelay=\"3\" "
             "perframedelay=\"1,2,3\" alphacolor=\"FF8000\"/>\n"
             "<Image id=\"grid\" path=\"pic\" alphagrid=\"pic.png\" a8r8g8b8=\"true\" nopal=\"true\"/>\n"
             "<Sound id=\"snd\" path=\"none\" volume=\"0.5\" pan=\"-300\"/>\n"
             "<Font id=\"sys\" path=\"!sys:DejaVu Sans\" size=\"9\" bold=\"true\"/>\n"
             "</Resources>\n</ResourceManifest>\n"}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_manifest)
SEEKSCAPE_FUZZ_SEEDS(seeds)
