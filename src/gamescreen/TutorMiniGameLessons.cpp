// The lessons of the mini-game host's tutor and of the trophy room's.
#include <utility>

#include "base/ConfigStore.h"
#include "fenwix/gui/Skin.h"
#include "gamescreen/TutorLessons.h"
#include "gamescreen/TutorTooltip.h"

namespace velko::game::gui {

namespace {

// The seconds a mini-game lesson waits after a close or a gears or pipes event before it shows
// again; 3 unless configured.
fenwix::ConfigValueReadOnly<float> s_remind_interval("tutor/@remind_interval", 3.0f);

// Any id other than 6, 7 or 8, id 9 included, gives "pipe".
std::string mini_game_kind_of(std::int32_t id)
{
    switch (id) {
    case 6:
        return "gears";
    case 7:
        return "wobblix";
    case 8:
        return "puzzle";
    default:
        return "pipe";
    }
}

// A plain bubble spread over the tutor control's whole rectangle, with the skin's text under
// text_key.
std::shared_ptr<TutorTooltip> centred_tooltip(Tutor& tutor, const std::string& text_key)
{
    return make_tutor_tooltip(fenwix::existing_skin().text(text_key), control_rect(tutor.control()));
}

} // namespace

// ---- MiniGame -----------------------------------------------------------------------------------

TutorLesson_MiniGame::TutorLesson_MiniGame(std::int32_t id) : TutorLesson(id), m_kind(mini_game_kind_of(id))
{
}

// Completion, puzzle and sliding-rows events teach; gears and pipes events postpone. The sender
// comes from the tutor, so the subscriptions can only be made once the lesson is attached.
void TutorLesson_MiniGame::on_attached()
{
    m_client.set_sender(&tutor()->packet_sender());
    for (const std::int32_t type : {logic::action_mini_game_complete, logic::action_puzzle_event,
                                    logic::action_sliding_rows_event})
        m_client.subscribe(type, [this](const logic::GameAction&) { on_taught(); });
    // The player acted: whatever game is hosted, no lesson interrupts right away.
    for (const std::int32_t type : {logic::action_gears_event, logic::action_pipes_event})
        m_client.subscribe(type, [this](const logic::GameAction&) { postpone(); });
}

// Every MiniGame lesson receives these events, but only the one whose kind is hosted is closed and
// taught, whichever event came. A puzzle event while "wobblix" is hosted teaches the wobblix
// lesson.
void TutorLesson_MiniGame::on_taught()
{
    if (tutor()->mini_game_kind() != m_kind)
        return;
    close_tooltips();
    mark_taught();
}

// Not checked against the hosted kind, so each event moves every kind's time on. At time 10 with
// the default interval, the next showing waits until 13.
void TutorLesson_MiniGame::postpone()
{
    m_next_time = tutor()->time() + s_remind_interval.value();
}

// m_next_time starts at 0, so the first showing waits only for the hosted kind and for no bubble
// being up.
TutorLesson::Tooltips TutorLesson_MiniGame::make_tooltips()
{
    if (tutor()->mini_game_kind() == m_kind && tutor()->time() >= m_next_time && !tooltip_visible())
        return build_tooltips();
    return {};
}

TutorLesson::Tooltips TutorLesson_MiniGame::build_tooltips()
{
    std::shared_ptr<TutorTooltip> tooltip = centred_tooltip(*tutor(), "menu/tutor/" + m_kind);
    // A close postpones rather than teaches, so the bubble returns after the remind interval until
    // an event teaches the lesson.
    tooltip->set_on_close(while_alive([this] { postpone(); }));
    return {tooltip};
}

// ---- PipeTest -----------------------------------------------------------------------------------

TutorLesson_PipeTest::TutorLesson_PipeTest() : TutorLesson(24)
{
}

// The event only sets a flag: the lesson is taught by closing its bubble, not by the event.
void TutorLesson_PipeTest::on_attached()
{
    m_client.set_sender(&tutor()->packet_sender());
    m_client.subscribe(logic::action_moving_pipes_event, [this](const logic::GameAction&) { m_event_seen = true; });
}

// Only while the hosted kind is "pipe_move" and after at least one moving-pipes event.
TutorLesson::Tooltips TutorLesson_PipeTest::make_tooltips()
{
    if (tutor()->mini_game_kind() == m_kind && m_event_seen && !tooltip_visible())
        return build_tooltips();
    return {};
}

TutorLesson::Tooltips TutorLesson_PipeTest::build_tooltips()
{
    std::shared_ptr<TutorTooltip> tooltip = centred_tooltip(*tutor(), "menu/tutor/TutorLesson_PipeTest");
    // Taught on close; a withdrawn bubble runs no on-close function and leaves the lesson
    // untaught, so it shows again.
    tooltip->set_on_close(while_alive([this] { mark_taught(); }));
    return {tooltip};
}

// ---- TrophyRoom ---------------------------------------------------------------------------------

TutorLesson_TrophyRoom::TutorLesson_TrophyRoom() : TutorLesson(22)
{
}

// No condition beyond no bubble being up: shown at the first chance, then again after every
// withdrawal until a close teaches it.
TutorLesson::Tooltips TutorLesson_TrophyRoom::make_tooltips()
{
    if (!tooltip_visible())
        return build_tooltips();
    return {};
}

std::u16string TutorLesson_TrophyRoom::text()
{
    return fenwix::existing_skin().text("menu/tutor/TutorLesson_TrophyRoom");
}

TutorLesson::Tooltips TutorLesson_TrophyRoom::build_tooltips()
{
    // Unlike the mini-game bubbles, the text comes through the virtual text(), so a subclass can
    // replace it.
    std::shared_ptr<TutorTooltip> tooltip = make_tutor_tooltip(text(), control_rect(tutor()->control()));
    tooltip->set_on_close(while_alive([this] { mark_taught(); }));
    return {tooltip};
}

} // namespace velko::game::gui
