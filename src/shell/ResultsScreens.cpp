/*
 * Shows two score tables, the session's best results and one level's records, each with at most
 * ten rows. Each screen rebuilds its list of text spots in refresh() through TableRows and draws
 * them after the base screen. The constructor fills the table once, and the best-results screen
 * fills it again each time it is activated. Clearing the best results goes through a modal
 * confirmation screen whose notify callback empties the results manager and adds back the default
 * results. The session controller keeps the best-results screen in a slot.
 */
#include "shell/ResultsScreens.h"

#include <utility>

#include "campaign/LevelResult.h"
#include "campaign/PlayResult.h"
#include "campaign/Profile.h"
#include "campaign/ResultsManager.h"
#include "campaign/Session.h"
#include "base/Error.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/graphics/Color.h"
#include "shell/PushScreenEffects.h"
#include "shell/Dialogs.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

constexpr const char* k_best_results_key = "menu/best-results";
constexpr const char* k_level_records_key = "menu/LevelRecordsScreen";
// The row limit asked of the session for both tables.
constexpr std::uint32_t k_rows = 10;

// The name of the player logged in, empty when nobody is.
std::string current_player_name(const core::Session& session)
{
    const std::shared_ptr<core::Profile> profile = session.current_profile();
    return profile ? profile->name() : std::string();
}

// Lays out the rows of a two-column table: the player's name and the score, each column starting at
// its "position" and moving by its "offset" from row to row. The rows of the player logged in are
// drawn in the colour of "/current" when the table has one, so that players find themselves.
class TableRows {
public:
    TableRows(const std::string& key, std::vector<std::shared_ptr<fenwix::StringSpot>>& spots, std::string player)
        : m_key(key), m_spots(spots), m_skin(fenwix::existing_skin()), m_player(std::move(player))
    {
        m_name_at = m_skin.position(key + "/name");
        m_name_step = m_skin.offset(key + "/name");
        m_score_at = m_skin.position(key + "/score");
        m_score_step = m_skin.offset(key + "/score");
        // Marking needs a logged-in player and a "color" value under "/current"; with either
        // missing, each row takes its column's own colour.
        m_marks_player = !m_player.empty() && m_skin.value_exist_at(key + "/current", "color");
        if (m_marks_player)
            m_player_color = m_skin.color(key + "/current");
    }

    void add(const std::string& name, std::int32_t score)
    {
        // Matching is by exact name, so each row of that player is marked, not only the highest.
        const bool players = m_marks_player && name == m_player;
        add_spot(m_key + "/name", wide_string(name), m_name_at, players);
        add_spot(m_key + "/score", wide_string(int_to_string(score)), m_score_at, players);
        // Each call moves both columns one step: with the name column at (50,100) and a step of
        // (0,30), the third row's name sits at (50,160).
        m_name_at = {m_name_at.x + m_name_step.x, m_name_at.y + m_name_step.y};
        m_score_at = {m_score_at.x + m_score_step.x, m_score_at.y + m_score_step.y};
    }

private:
    void add_spot(const std::string& column, const std::u16string& text, const math::Point2<std::int32_t>& at,
                  bool players)
    {
        auto spot = std::make_shared<fenwix::StringSpot>();
        spot->set_font(m_skin.font(column + "/font"));
        // The marked colour replaces the column colour for both the name and the score of that
        // row.
        spot->set_color(players ? m_player_color : m_skin.color(column));
        spot->set_text(text);
        // Each spot is sized to its own text, so a column's positions stay fixed whatever the text
        // widths.
        const math::Dimensions2<int> size = spot->size();
        spot->set_dimensions(size.width, size.height);
        spot->set_position(at.x, at.y);
        m_spots.push_back(std::move(spot));
    }

    std::string m_key;
    // The screen's own vector: spots are only appended here, and the rows object must not outlive
    // it.
    std::vector<std::shared_ptr<fenwix::StringSpot>>& m_spots;
    const fenwix::Skin& m_skin;
    std::string m_player;
    bool m_marks_player = false;
    Zest::Color m_player_color;
    math::Point2<std::int32_t> m_name_at;
    math::Point2<std::int32_t> m_name_step;
    math::Point2<std::int32_t> m_score_at;
    math::Point2<std::int32_t> m_score_step;
};

void draw_spots(const std::vector<std::shared_ptr<fenwix::StringSpot>>& spots, Zest::Graphics* g)
{
    for (const auto& spot : spots)
        spot->draw_visible(g);
}

} // namespace

// ---- BestResultsScreen --------------------------------------------------------------------------

BestResultsScreen::BestResultsScreen(ScreenSystem* owner) : BasicScreen(owner, k_best_results_key)
{
    const std::string key = k_best_results_key;
    m_cancel = std::make_unique<fenwix::ImageTextPushButton>(control(), key + "/cancel");
    m_clear = std::make_unique<fenwix::ImageTextPushButton>(control(), key + "/clear");
    m_effect = create_push_screen_effect(this, key);
    m_cancel->set_on_click([this] { pop_self(); });
    m_clear->set_on_click([this] { ask_clear(); });
    // The table is filled once here, and on_activated fills it again when the screen comes back.
    refresh();
}

BestResultsScreen::~BestResultsScreen() = default;

void BestResultsScreen::refresh()
{
    const std::vector<core::ResultEntry> entries = session_controller().session().best_results(k_rows);
    // The old spots are dropped and the control marked dirty before the empty check, so an empty
    // result list also clears the table on screen.
    m_spots.clear();
    control()->mark_dirty();
    if (entries.empty()) {
        m_clear->disable();
        return;
    }
    TableRows rows(k_best_results_key, m_spots, current_player_name(session_controller().session()));
    for (const core::ResultEntry& entry : entries) {
        // Entries whose result is not a GameScoreResult fail the expectation and are left out, so
        // the table can have fewer rows than entries.
        const auto* score = dynamic_cast<const core::GameScoreResult*>(entry.result().get());
        const bool result = score != nullptr;
        EXPECT(result);
        if (!result)
            continue;
        rows.add(entry.name(), score->score());
    }
}

void BestResultsScreen::ask_clear()
{
    ConfirmRemoveResultsScreen* confirm = session_controller().confirm_remove_results_screen();
    // The notify callback is set again on each request, so confirming runs this screen's clear.
    confirm->set_notify([this] { clear_results(); });
    screen_system().push_modal_screen(confirm);
}

void BestResultsScreen::clear_results()
{
    core::Session& session = session_controller().session();
    session.results_manager().clear();
    // After clearing, the default best results are added back, so the table is not left empty.
    session.add_default_best_results();
}

void BestResultsScreen::pop_self()
{
    screen_system().pop_screen();
}

void BestResultsScreen::on_activated()
{
    BasicScreen::on_activated();
    // Rebuilds the table each time the screen is active again, such as after the confirmation
    // closes.
    refresh();
}

void BestResultsScreen::on_back()
{
    pop_self();
}

void BestResultsScreen::on_screen_control_draw(Zest::Graphics* g)
{
    BasicScreen::on_screen_control_draw(g);
    draw_spots(m_spots, g);
}

fenwix::PushScreenEffect* BestResultsScreen::get_push_effect()
{
    return m_effect.get();
}

std::unique_ptr<BestResultsScreen> create_best_results_screen(ScreenSystem* owner)
{
    return std::make_unique<BestResultsScreen>(owner);
}

// ---- LevelRecordsScreen -------------------------------------------------------------------------

LevelRecordsScreen::LevelRecordsScreen(ScreenSystem* owner, const velko::PooledString& level_id)
    : BasicScreen(owner, k_level_records_key), m_level_id(level_id)
{
    m_ok = std::make_unique<fenwix::ImageTextPushButton>(control(), std::string(k_level_records_key) + "/ok");
    m_ok->set_on_click([this] { pop_self(); });
    m_effect = create_push_screen_effect(this, k_level_records_key);
    refresh();
}

LevelRecordsScreen::~LevelRecordsScreen() = default;

void LevelRecordsScreen::refresh()
{
    const std::vector<core::ScoreLevelResultPtr> records =
        session_controller().session().results_manager().level_results(m_level_id, k_rows);
    m_spots.clear();
    control()->mark_dirty();
    if (records.empty())
        return;
    TableRows rows(k_level_records_key, m_spots, current_player_name(session_controller().session()));
    // Null records are skipped, and TableRows moves only on add, so they leave no gap in the rows.
    for (const core::ScoreLevelResultPtr& record : records)
        if (record)
            rows.add(record->player_name().str(), record->score());
}

void LevelRecordsScreen::pop_self()
{
    screen_system().pop_screen();
}

void LevelRecordsScreen::on_back()
{
    pop_self();
}

void LevelRecordsScreen::on_screen_control_draw(Zest::Graphics* g)
{
    BasicScreen::on_screen_control_draw(g);
    draw_spots(m_spots, g);
}

fenwix::PushScreenEffect* LevelRecordsScreen::get_push_effect()
{
    return m_effect.get();
}

std::unique_ptr<LevelRecordsScreen> create_level_records_screen(ScreenSystem* owner,
                                                                const velko::PooledString& level_id)
{
    return std::make_unique<LevelRecordsScreen>(owner, level_id);
}

// ---- The controller's getter --------------------------------------------------------------------

BestResultsScreen* SessionControllerBase::best_results_screen()
{
    // The screen is made with the controller's screen system as its owner; replace_slot decides
    // when the factory lambda runs.
    return replace_slot<BestResultsScreen>(ScreenSlot::best_results,
                                           [&] { return create_best_results_screen(&screen_system()); });
}

} // namespace velko::game::gui
