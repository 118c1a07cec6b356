/*
 * Builds the level-complete dialog. The constructor wires the three buttons and styles the place
 * line from the skin. The setters store the figures and mark the control dirty, and the draw
 * override lays every figure out from skin positions on each redraw. Restart and records push
 * further modal screens through the session controller; the place text is looked up only when
 * drawing.
 */
#include "shell/LevelCompleteScreen.h"

#include <string>
#include <utility>

#include "base/Profiler.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/graphics/Graphics.h"
#include "shell/GameScreenSystem.h"
#include "shell/ResultsScreens.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

const std::string kNode = "menu/LevelCompleteScreen";
// Places 1 to 10 have a text; the initial place 11 keeps the line hidden.
constexpr std::int32_t kPlacesShown = 10;

// Widens each char of the decimal text into one UTF-16 unit, which holds for the digits and minus
// sign that to_string yields: -42 becomes u"-42".
std::u16string decimal(std::int32_t value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

void draw_at(Zest::Graphics* g, const std::u16string& text, const math::Point2<std::int32_t>& at)
{
    g->DrawString(text, at.x, at.y);
}

} // namespace

LevelCompleteScreen::LevelCompleteScreen(ScreenSystem* system, PooledString level_id,
                                         std::function<void()> on_continue)
    : TextDialog(system, kNode, true), m_level_id(std::move(level_id)), m_on_continue(std::move(on_continue)),
      m_top_rank(std::make_unique<fenwix::TextSpot>())
{
    add_button("/continue", [this] {
        // A copy: the callback pops this dialog, which may let it go.
        if (const std::function<void()> callback = m_on_continue)
            callback();
    });
    // Hidden until set_desktop gives it a desktop to restart.
    add_button("/restart", [this] { on_restart(); })->hide();
    add_button("/records", [this] { on_records(); });

    const fenwix::Skin& skin = fenwix::existing_skin();
    const std::string rank = kNode + "/result/top_rank";
    const math::Point2<std::int32_t> at = skin.position(rank);
    const math::Dimensions2<std::int32_t> size = skin.dimensions(rank);
    m_top_rank->set_position(at.x, at.y);
    m_top_rank->set_dimensions(size.width, size.height);
    m_top_rank->set_color(skin.color(rank));
    m_top_rank->set_font(skin.font_by_id(rank));
    m_top_rank->set_text_option(false);
    m_top_rank->set_centered(true);
}

LevelCompleteScreen::~LevelCompleteScreen() = default;

void LevelCompleteScreen::set_level_score(std::int32_t score)
{
    m_level_score = score;
    // Needed for the change to show, since the dialog does not redraw every update.
    control()->mark_dirty();
}

void LevelCompleteScreen::set_total_score(std::int32_t total, std::int32_t place)
{
    m_has_result = true;
    m_total_score = total;
    m_place = place;
    control()->mark_dirty();
}

void LevelCompleteScreen::set_bonus_rows(const BonusRows& rows)
{
    m_bonus_rows = rows;
    control()->mark_dirty();
}

void LevelCompleteScreen::set_desktop(GameDesktop* desktop)
{
    m_desktop = desktop;
    // The lookup may find no button; a null desktop hides restart again.
    if (fenwix::ImageTextPushButton* restart = button("/restart"))
        restart->set_visible(desktop != nullptr);
    control()->mark_dirty();
}

void LevelCompleteScreen::on_restart()
{
    // A second click while the confirmation is up, or one before a pop is applied, does nothing.
    if (m_desktop == nullptr || !screen_system().is_idle() || !is_top())
        return;
    std::shared_ptr<ConfirmLevelRestartScreen> confirmation =
        create_confirm_level_restart_screen(&screen_system(), *m_desktop);
    // When the confirmation notifies, this dialog requests its own pop.
    confirmation->set_notify([this] { request_pop(); });
    session_controller().push_modal_screen(confirmation);
}

void LevelCompleteScreen::on_records()
{
    session_controller().push_modal_screen(create_level_records_screen(&screen_system(), m_level_id));
}

void LevelCompleteScreen::on_screen_control_draw(Zest::Graphics* g)
{
    ProfileScope scope("LevelCompleteScreen::on_screen_control_draw()");
    // The base draws first, so the figures lie over what it draws.
    TextDialog::on_screen_control_draw(g);
    const fenwix::Skin& skin = fenwix::existing_skin();

    g->SetFont(skin.font_by_id(kNode + "/level_score"));
    draw_at(g, skin.text(kNode + "/level_score"), skin.position(kNode + "/level_score"));
    draw_at(g, decimal(m_level_score), skin.position(kNode + "/level_score/value"));

    const std::string table = kNode + "/table_bonuses";
    g->SetFont(skin.font_by_id(table + "/title"));
    draw_at(g, skin.text(table + "/title"), skin.position(table + "/title"));

    // The step moves both coordinates: rows may run down, across or diagonally.
    g->SetFont(skin.font_by_id(table));
    const math::Dimensions2<std::int32_t> step = skin.dimensions(table + "/strings_interval");
    const math::Point2<std::int32_t> names = skin.position(table + "/column0");
    const math::Point2<std::int32_t> values = skin.position(table + "/column1");
    std::int32_t i = 0;
    for (const BonusRow& row : m_bonus_rows) {
        // Row i is offset by i steps: with a step of (0, 30), the third row (i = 2) draws 60 below
        // column0 and column1.
        const math::Point2<std::int32_t> shift{i * step.width, i * step.height};
        draw_at(g, row.name, names + shift);
        draw_at(g, decimal(row.value), values + shift);
        ++i;
    }

    // The total appears only after set_total_score.
    if (m_has_result) {
        g->SetFont(skin.font_by_id(kNode + "/result/total_level_score"));
        draw_at(g, skin.text(kNode + "/result/total_level_score"), skin.position(kNode + "/result"));
        draw_at(g, decimal(m_total_score), skin.position(kNode + "/result/value"));
    }

    // Place 3 reads the text ".../result/top_rank/place3" into the line, which is centred in its
    // box.
    if (m_place <= kPlacesShown) {
        m_top_rank->set_text(skin.text(kNode + "/result/top_rank/place" + std::to_string(m_place)));
        m_top_rank->draw_visible(g);
    }
}

} // namespace velko::game::gui
