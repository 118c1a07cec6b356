// The pictures a by-image task shows in place of an object's own: its icon (a round badge with the
// object drawn flat, in few colours and outlined) and its part (the object torn across, one side of it
// kept, on a paper card). Both are made from the object's picture in data/gui/objects/, which the catalogue's steps
// draw first, so that the player recognises what to look for: 64 x 64 in
// data/gui/objects/Representations/Icons/ and .../Parts/.
#include "DemoGenerator.h"
#include "DemoFiles.h"
#include "DemoSceneArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;
using scene::Art;
using scene::Colour;

constexpr int kSize = 64;

std::uint32_t name_hash(const std::string& name)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    return hash;
}

Art load_picture(const fs::path& file)
{
    const std::unique_ptr<Zest::ImageLib::Image> image(Zest::ImageLib::LoadImageFile(file.string(), false));
    if (!image)
        throw std::runtime_error(file.string() + ": the object's picture cannot be read for its icon and part");
    Art art(image->GetWidth(), image->GetHeight());
    const std::uint32_t* bits = image->GetBits();
    for (std::size_t i = 0; i < art.pixels.size(); ++i) {
        const std::uint32_t p = bits[i];
        art.pixels[i] = {float((p >> 16) & 0xFF) / 255.0f, float((p >> 8) & 0xFF) / 255.0f, float(p & 0xFF) / 255.0f,
                         float(p >> 24) / 255.0f};
    }
    return art;
}

// The picture's visible pixels as a box: left, top, right, bottom (exclusive); the whole picture when
// nothing shows.
std::array<int, 4> visible_box(const Art& art)
{
    int left = art.width, top = art.height, right = 0, bottom = 0;
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x)
            if (art.at(x, y).a > 0.05f) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    if (left >= right)
        return {0, 0, art.width, art.height};
    return {left, top, right, bottom};
}

// The box of the source scaled to fit size x size about the middle of the result, averaged by area
// on premultiplied colours.
Art fitted(const Art& source, const std::array<int, 4>& box, int size)
{
    const float w = float(box[2] - box[0]), h = float(box[3] - box[1]);
    const float scale = float(size) / std::max(w, h);
    const float ox = (float(size) - w * scale) / 2.0f, oy = (float(size) - h * scale) / 2.0f;
    Art out(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float left = (float(x) - ox) / scale + float(box[0]), right = left + 1.0f / scale;
            const float top = (float(y) - oy) / scale + float(box[1]), bottom = top + 1.0f / scale;
            float r = 0, g = 0, b = 0, a = 0, total = 0;
            for (int sy = int(std::floor(top)); sy < int(std::ceil(bottom)); ++sy)
                for (int sx = int(std::floor(left)); sx < int(std::ceil(right)); ++sx) {
                    const float wgt = (std::min(bottom, float(sy + 1)) - std::max(top, float(sy))) *
                                      (std::min(right, float(sx + 1)) - std::max(left, float(sx)));
                    if (wgt <= 0.0f)
                        continue;
                    total += wgt;
                    if (sx < 0 || sy < 0 || sx >= source.width || sy >= source.height)
                        continue;
                    const Colour& p = source.at(sx, sy);
                    r += p.r * p.a * wgt;
                    g += p.g * p.a * wgt;
                    b += p.b * p.a * wgt;
                    a += p.a * wgt;
                }
            if (total > 0.0f && a > 0.0f)
                out.at(x, y) = {r / a, g / a, b / a, a / total};
        }
    return out;
}

// The icon: a cream badge in a brass ring, the object on it in flat colours with a dark outline.
Art draw_icon(const Art& picture)
{
    Art icon(kSize, kSize);
    const float c = float(kSize) / 2.0f;
    icon.ellipse(c, c, c - 0.5f, c - 0.5f, Colour{0.52f, 0.36f, 0.16f});
    icon.ellipse(c, c, c - 3.5f, c - 3.5f, Colour{0.86f, 0.70f, 0.36f});
    icon.ellipse(c, c, c - 5.5f, c - 5.5f, Colour{0.97f, 0.93f, 0.82f});
    Art flat = fitted(picture, visible_box(picture), 40);
    // Few colours: each channel to five steps.
    for (Colour& p : flat.pixels) {
        p.r = std::round(p.r * 4.0f) / 4.0f;
        p.g = std::round(p.g * 4.0f) / 4.0f;
        p.b = std::round(p.b * 4.0f) / 4.0f;
        p.a = p.a > 0.5f ? 1.0f : p.a * 2.0f * p.a;
    }
    // The outline: where a neighbour within two pixels shows and this pixel does not.
    const int offset = (kSize - flat.width) / 2;
    for (int y = -2; y < flat.height + 2; ++y)
        for (int x = -2; x < flat.width + 2; ++x) {
            float near = 0.0f;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (dx * dx + dy * dy <= 5 && sx >= 0 && sy >= 0 && sx < flat.width && sy < flat.height)
                        near = std::max(near, flat.at(sx, sy).a);
                }
            icon.paint(offset + x, offset + y, Colour{0.16f, 0.11f, 0.08f}, near);
        }
    for (int y = 0; y < flat.height; ++y)
        for (int x = 0; x < flat.width; ++x)
            icon.paint(offset + x, offset + y, flat.at(x, y));
    return icon;
}

// The part: the object at full size torn across its middle, the side the name picks kept (about
// three fifths of it), with a dark rim along the tear, on a card.
Art draw_part(const Art& picture, std::uint32_t hash)
{
    Art part = fitted(picture, visible_box(picture), kSize - 12);
    // A card of paper under it, so that the part reads as a clue of the list, not a thing of the room.
    Art out(kSize, kSize);
    out.rect(0.0f, 0.0f, float(kSize), float(kSize), Colour{0.52f, 0.36f, 0.16f});
    out.rect(2.0f, 2.0f, float(kSize) - 2.0f, float(kSize) - 2.0f, Colour{0.96f, 0.92f, 0.80f});
    // The tear runs across the middle, upright, level or slanted either way; the kept side is the
    // one the normal points to.
    static const float normals[8][2] = {{1, 0},          {-1, 0},         {0, 1},           {0, -1},
                                        {0.707f, 0.707f}, {-0.707f, 0.707f}, {0.707f, -0.707f}, {-0.707f, -0.707f}};
    const float* n = normals[hash % 8];
    const float c = float(kSize - 12) / 2.0f;
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x) {
            const float px = float(x) + 0.5f - c, py = float(y) + 0.5f - c;
            const float along = -py * n[0] + px * n[1];
            const float ragged = 5.0f * (scene::noise(along / 4.0f, 0.5f, hash) - 0.5f) +
                                 2.0f * (scene::noise(along / 1.5f, 3.5f, hash) - 0.5f);
            const float side = px * n[0] + py * n[1] + 0.12f * float(kSize) + ragged;
            Colour p = part.at(x, y);
            if (side < 0.0f)
                continue;
            if (side < 2.0f && p.a > 0.0f)
                p = scene::mix(p, Colour{0.55f, 0.45f, 0.35f, p.a}, 0.6f);
            out.paint(x + 6, y + 6, p);
        }
    return out;
}

} // namespace

void generate_representations(const std::filesystem::path& demo, const std::set<std::string>& presentation_names)
{
    const fs::path objects = demo / "data" / "gui" / "objects";
    const fs::path icons = objects / "Representations" / "Icons";
    const fs::path parts = objects / "Representations" / "Parts";
    make_folder(icons);
    make_folder(parts);
    for (const std::string& name : presentation_names) {
        // The name is a file name of the catalogue; nothing may lead outside the folders.
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
            throw std::runtime_error("the presentation \"" + name +
                                     "\" of the objects catalogue cannot name a picture file");
        const std::string file = fs::path(name).replace_extension(".png").string();
        const Art picture = load_picture(objects / name);
        scene::write_art(draw_icon(picture), icons / file);
        scene::write_art(draw_part(picture, name_hash(name)), parts / file);
    }
}

} // namespace seekscape::demo
