#pragma once
// What the scene generators of the study, the shed and the pantry draw with: the scenery's painting
// helpers (DemoArt.h) and the catalogue's object pictures from colour emoji (72 x 72 about their
// middle, as every object of the demo).
#include <filesystem>
#include <vector>

#include "DemoArt.h"

namespace seekscape::demo::scene {

using art::Art;
using art::Colour;
using art::fractal;
using art::light_falloff;
using art::mix;
using art::noise;
using art::scaled;
using art::write_art;
using art::write_room_backdrop;

// The colour emoji fitted into size x size, mirrored left to right when asked.
Art emoji(char32_t code, int size, bool mirror = false);

// An object of a scene's catalogue: its picture's file name and the emoji it shows.
struct SceneObject {
    const char* file;
    char32_t code;
    bool mirror = false;
};

// Each object's picture into data/gui/objects/ of the demo folder: the emoji 64 points large in
// the middle of 72 x 72.
void write_object_pictures(const std::filesystem::path& demo, const std::vector<SceneObject>& objects);

} // namespace seekscape::demo::scene
