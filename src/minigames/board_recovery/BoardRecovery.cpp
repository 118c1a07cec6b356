/*
 * Runs the board-recovery game. create loads the four end pictures and each line's picture through
 * an uncached picture cache, then makes one BoardRecoveryLine per line with that picture's pixels
 * as its brush's target. Presses, releases and frame updates go to every line in turn, and the
 * game is complete once all lines are. release empties the lines before the cache and the
 * settings, since each line reaches back to the game for settings and pictures.
 */
#include "minigames/board_recovery/BoardRecovery.h"

#include <stdexcept>
#include <utility>

#include "base/Profiler.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/board_recovery/BoardRecoverySettings.h"

namespace velko::board_recovery {

namespace {

const char* const end_states[] = {"normal", "selected", "active", "complete"};

} // namespace

BoardRecovery::BoardRecovery() = default;

BoardRecovery::~BoardRecovery() = default;

void BoardRecovery::create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings)
{
    // Starts empty, so a second create keeps none of the first one's lines.
    release();
    auto own = std::dynamic_pointer_cast<BoardRecoverySettings>(settings);
    if (!own)
        throw std::invalid_argument("BoardRecovery::create: the settings are not a board-recovery game's");
    m_settings = std::move(own);
    const BoardRecoverySettings& s = *m_settings;
    try {
        // Drawn and hit-tested every frame: without them the game could not be played.
        for (const char* state : end_states) {
            const std::string path = s.end_path(state);
            // Loaded through the cache, so draw finds the same pictures later.
            if (picture(path) == nullptr)
                s.fail("@end_graphics_source", "Could not load image: " + path);
        }
        for (std::size_t index = 0; index < s.lines.size(); ++index) {
            const std::string path = s.line_path(index);
            const Zest::SharedImageHandle& handle = m_images.handle(path);
            auto* pixels = dynamic_cast<Zest::MemoryImage*>(handle.GetImage());
            // The brush paints into the picture's pixels, so a picture that is not a memory image,
            // or has no bits, counts as not loaded.
            if (pixels == nullptr || pixels->GetBits() == nullptr)
                s.fail("@graphics_dir", "Could not load image: " + path);
            // The brush holds the picture through a handle of its own.
            auto holder = std::make_shared<Zest::SharedImageHandle>(handle);
            // Aliasing constructor: the pixel pointer shares ownership of the copied handle, so
            // the pixels outlive a clear of the cache while the brush holds them.
            m_lines.push_back(std::make_shared<BoardRecoveryLine>(this, static_cast<std::int32_t>(index),
                                                                  std::shared_ptr<Zest::MemoryImage>(holder, pixels)));
        }
    } catch (...) {
        // Any failure, including one raised by fail, drops the half-made lines and pictures before
        // the error leaves create.
        release();
        throw;
    }
}

void BoardRecovery::release()
{
    m_lines.clear();
    m_images.clear();
    m_settings.reset();
}

Zest::Image* BoardRecovery::picture(const std::string& path)
{
    return m_images.picture(path);
}

math::Point2<std::int32_t> BoardRecovery::cursor() const
{
    // Without settings or a mouse function the cursor is (0, 0).
    return m_settings && m_settings->mouse_position ? m_settings->mouse_position() : math::Point2<std::int32_t>{};
}

void BoardRecovery::on_select_press()
{
    for (const auto& line : m_lines)
        line->on_lbutton_press();
}

void BoardRecovery::on_select_release()
{
    for (const auto& line : m_lines)
        line->on_lbutton_release();
}

bool BoardRecovery::is_complete()
{
    for (const auto& line : m_lines) {
        if (line->state() != BoardRecoveryLine::state_complete)
            return false;
    }
    return true;
}

void BoardRecovery::on_update(float dt)
{
    ProfileScope scope("BoardRecovery::on_update()");
    for (const auto& line : m_lines)
        line->update(dt);
}

bool BoardRecovery::is_at_rest() const
{
    for (const auto& line : m_lines) {
        // Only a line being traced is busy; broken and restored lines are at rest.
        if (line->state() == BoardRecoveryLine::state_process)
            return false;
    }
    return true;
}

void BoardRecovery::draw(Zest::Graphics* g)
{
    if (g == nullptr || !m_settings)
        return;
    // The background is optional; without it only the lines and ends are drawn.
    if (Zest::Image* background = picture(m_settings->background_path()))
        g->DrawImage(background, 0, 0);
    for (const auto& line : m_lines)
        line->draw(*g);
}

} // namespace velko::board_recovery
