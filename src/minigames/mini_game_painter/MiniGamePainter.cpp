/*
 * Keeps the settings handed to create and, on each draw, looks up the background picture through a
 * picture cache and draws it at the origin. create calls release first, so a second create
 * replaces the old settings. After release, draw does nothing. The cache is not cleared by
 * release, so it lasts as long as the game.
 */
#include "minigames/mini_game_painter/MiniGamePainter.h"

#include <map>
#include <string>
#include <utility>

#include "base/Profiler.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/display/SharedImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/PictureCache.h"
#include "minigames/mini_game_painter/MiniGamePainterSettings.h"

namespace velko::mini_game_painter {

// Private state: a back-pointer to the game, the picture cache and the current settings, which are
// null before create and after release.
struct MiniGamePainter::Impl_ {
    explicit Impl_(MiniGamePainter* owner_game) : owner(owner_game) {}

    Zest::Image* picture(const std::string& path) { return pictures.picture(path); }

    MiniGamePainter* owner;
    minigames::PictureCache pictures;
    std::shared_ptr<MiniGamePainterSettings> settings;
};

MiniGamePainter::MiniGamePainter() : m_impl(std::make_unique<Impl_>(this)) {}

MiniGamePainter::~MiniGamePainter() = default;

void MiniGamePainter::create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings)
{
    release();
    m_impl->settings = std::static_pointer_cast<MiniGamePainterSettings>(std::move(settings));
}

void MiniGamePainter::release()
{
    m_impl->settings.reset();
}

void MiniGamePainter::draw(Zest::Graphics* g)
{
    if (!m_impl->settings)
        return;
    // The path is rebuilt from the settings on every frame, and a picture that is null is skipped.
    if (Zest::Image* background = m_impl->picture(m_impl->settings->background_path()))
        g->DrawImage(background, 0, 0);
}

void MiniGamePainter::on_update(float)
{
    // Only times the call for the profiler; the painter has nothing to advance.
    ProfileScope scope("MiniGamePainter::on_update()");
}

} // namespace velko::mini_game_painter
