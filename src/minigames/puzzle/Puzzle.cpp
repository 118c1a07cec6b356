/*
 * Builds the jigsaw from its settings and runs it. create checks the settings' type and calls
 * build, which loads the background, makes scatter zones from the picture's rectangle and the
 * screen size, cuts the picture along the mask and gives every piece a position. A press grabs the
 * topmost loose piece under the cursor, a release goes to every piece, and on_update steps each
 * piece in order, sharing one cached answer for the piece under the cursor. The puzzle is complete
 * once every piece has settled.
 */
#include "minigames/puzzle/Puzzle.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Profiler.h"
#include "base/StringUtils.h"
#include "campaign/DebugConfig.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/puzzle/Piece.h"
#include "minigames/puzzle/PieceCutter.h"
#include "minigames/puzzle/PuzzleSettings.h"
#include "minigames/puzzle/Zone.h"

namespace velko::puzzle {

namespace {

// No scatter: every piece lies at its place in the picture's own coordinates.
fenwix::ConfigValueReadOnly<bool> s_pieces_set_orig_positions("debug/@puzzle__pieces_set_orig_positions", false);
// Outlines the pieces of at most 49 pixels, which a mask drawn with smoothing leaves behind.
fenwix::ConfigValueReadOnly<bool> s_show_small_pieces("debug/@puzzle__show_small_pieces", false);

// This is measured on a piece's bounding box: a 7 x 7 piece is outlined, but a 5 x 10 piece is
// not.
constexpr std::int32_t small_piece_pixels = 49;

std::string size_text(const Zest::Image& image)
{
    return std::to_string(image.GetWidth()) + " x " + std::to_string(image.GetHeight());
}

PixelRows pixels_of(Zest::Image* image)
{
    // Only memory images expose their pixels; any other kind gives empty rows with null pixels,
    // which load reports as a settings error.
    auto* memory = dynamic_cast<Zest::MemoryImage*>(image);
    if (memory == nullptr)
        return {};
    return {memory->GetBits(), memory->GetWidth(), memory->GetHeight()};
}

} // namespace

Puzzle::Puzzle() = default;

Puzzle::~Puzzle() = default;

void Puzzle::create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings)
{
    // Releasing first drops an earlier game's pieces. When the cast fails the settings stay empty,
    // so draw and piece_under_cursor do nothing.
    release();
    m_settings = std::dynamic_pointer_cast<PuzzleSettings>(settings);
    if (!m_settings)
        throw std::invalid_argument("Puzzle::create: the settings are not a puzzle's");
    build();
}

void Puzzle::release()
{
    m_pieces.clear();
    m_background.Release();
    m_settings.reset();
}

Zest::SharedImageHandle Puzzle::load(const char* relative_key, const std::string& name) const
{
    // The game keeps its pictures itself, apart from the skin's cache.
    Zest::SharedImageHandle picture = fenwix::existing_skin().animation(name, true);
    // fail never returns, so an image that is missing or has no readable pixels never reaches the
    // caller.
    if (picture.GetImage() == nullptr || pixels_of(picture.GetImage()).pixels == nullptr)
        m_settings->fail(relative_key, "Could not load image: " + name);
    return picture;
}

void Puzzle::build()
{
    const PuzzleSettings& settings = *m_settings;
    m_background = load("@back_fname", settings.back_fname);
    const Zest::Image& background = *m_background.GetImage();
    const float x = static_cast<float>(settings.image_pos.x);
    const float y = static_cast<float>(settings.image_pos.y);
    const float screen_width = static_cast<float>(settings.screen_size.x);
    const float screen_height = static_cast<float>(settings.screen_size.y);
    const ZoneCompound zones = strips_around(x, y, static_cast<float>(background.GetWidth()),
                                             static_cast<float>(background.GetHeight()), screen_width, screen_height);

    cut_pieces();

    // Pieces cut as already in place also get a scatter position, but their progress of 1 draws
    // them at their target.
    for (const auto& piece : m_pieces) {
        if (s_pieces_set_orig_positions.value()) {
            piece->set_position(piece->place());
            continue;
        }
        piece->set_position(scatter_position(zones, static_cast<float>(piece->image()->GetWidth()),
                                             static_cast<float>(piece->image()->GetHeight())));
    }
}

void Puzzle::cut_pieces()
{
    const PuzzleSettings& settings = *m_settings;
    const Zest::SharedImageHandle picture = load("@image_fname", settings.image_fname);
    const Zest::SharedImageHandle mask = load("@mask_fname", settings.mask_fname);
    const PixelRows picture_pixels = pixels_of(picture.GetImage());
    const PixelRows mask_pixels = pixels_of(mask.GetImage());
    // The sizes are checked here before PieceCutter is made, whose own check would throw
    // invalid_argument; this error names both files and their sizes.
    if (picture_pixels.width != mask_pixels.width || picture_pixels.height != mask_pixels.height)
        settings.fail("@mask_fname", "the mask \"" + settings.mask_fname + "\" is " + size_text(*mask.GetImage()) +
                                         ", the picture of " + settings.node_path + "/@image_fname \"" +
                                         settings.image_fname + "\" " + size_text(*picture.GetImage()) +
                                         "; they must be the same size");
    // Clamped because the cutter scales alpha by shadow_alpha / 256, so a setting of 300 acts as
    // 255.
    PieceCutter cutter(this, picture_pixels, mask_pixels, std::min<std::uint32_t>(settings.shadow_alpha, 255));
    m_pieces = cutter.cut();
}

void Puzzle::draw(Zest::Graphics* g)
{
    if (!m_settings)
        return;
    const PuzzleSettings& settings = *m_settings;
    if (Zest::Image* background = m_background.GetImage())
        g->DrawImage(background, settings.image_pos.x, settings.image_pos.y);
    // Placed pieces lie under the loose ones; a dragged piece keeps its turn.
    for (const bool placed : {true, false}) {
        for (const auto& piece : m_pieces) {
            if (piece->is_placed() != placed)
                continue;
            // Each shadow is drawn just before its own piece, so it can fall on pieces drawn
            // earlier in the same pass but not on later ones.
            piece->draw_shadow(g);
            piece->draw_image(g);
        }
    }
    if (s_show_small_pieces.value()) {
        // The pen colour is saved and restored so the outlines leave later drawing unchanged.
        const Zest::Color colour = g->GetColor();
        g->SetColor(Zest::Color(255, 0, 0));
        for (const auto& piece : m_pieces) {
            const Zest::MemoryImage& image = *piece->image();
            if (image.GetWidth() * image.GetHeight() <= small_piece_pixels)
                g->DrawRect(piece->position().x, piece->position().y, image.GetWidth(), image.GetHeight());
        }
        g->SetColor(colour);
    }
    if (game::core::cheating()) {
        const Zest::Color colour = g->GetColor();
        g->SetFont(fenwix::existing_skin().font("DebugFont"));
        g->SetColor(Zest::Color::White);
        g->DrawString(wide_string("Pieces num: " + std::to_string(m_pieces.size())), 50, 50);
        g->SetColor(colour);
    }
}

Piece* Puzzle::piece_under_cursor() const
{
    if (!m_settings || !m_settings->mouse_position)
        return nullptr;
    const math::Point2<std::int32_t> cursor = m_settings->mouse_position();
    // This searches back to front, the reverse of the drawing order, so the piece drawn last, on
    // top, is found first; placed pieces and pixels with alpha below 10 are passed over.
    for (auto piece = m_pieces.rbegin(); piece != m_pieces.rend(); ++piece) {
        if (!(*piece)->is_placed() && (*piece)->is_opaque_at(cursor))
            return piece->get();
    }
    return nullptr;
}

void Puzzle::on_select_press()
{
    if (Piece* piece = piece_under_cursor())
        piece->grab();
}

void Puzzle::on_select_release()
{
    // Only the piece being dragged reacts; the rest return at once.
    for (const auto& piece : m_pieces)
        piece->release();
}

bool Puzzle::is_complete()
{
    // An empty puzzle counts as complete, since all_of is true over no pieces.
    return std::all_of(m_pieces.begin(), m_pieces.end(), [](const auto& piece) { return piece->is_settled(); });
}

bool Puzzle::is_at_rest() const
{
    return std::none_of(m_pieces.begin(), m_pieces.end(), [](const auto& piece) {
        // The puzzle is at rest when no piece is held and none is still gliding to its place.
        return piece->is_dragging() || (piece->is_placed() && !piece->is_settled());
    });
}

void Puzzle::on_update(float dt)
{
    ProfileScope scope("Puzzle::on_update()");
    // The piece under the cursor changes only when a dragged piece moves: asked again only then, so
    // a step stays linear in the pieces.
    const Piece* under = nullptr;
    // known marks the cached answer as current; the first piece to ask computes it.
    bool known = false;
    const auto under_cursor = [&]() -> const Piece* {
        if (!known) {
            under = piece_under_cursor();
            known = true;
        }
        return under;
    };
    for (const auto& piece : m_pieces) {
        piece->update(dt, under_cursor);
        // After a dragged piece has moved, the answer may differ, so pieces updated later ask
        // again.
        if (piece->is_dragging())
            known = false;
    }
}

} // namespace velko::puzzle
