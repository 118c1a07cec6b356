#pragma once
// The tutor's lessons (Tutor.h). Each watches its owner through game actions, subscribed when it is
// attached, and through what the tutor reaches (the game, the desktop's interface and renderers),
// decides when its moment has come and builds the bubbles (TutorTooltip.h) that explain it.
//
// A level's desktop, in teaching order: BadClicks (0), TasksList for the play modes 0-3 (1-4), Ghost
// (10), Ghosts (19), Tip (11), DynObj (12), CompoundObj (13), Obj for the candlestick, the candle
// and the match (14-16), LightingObj (17), Time (18), Fairy (20), Score (21), BonusTask (23).
// A mini-game host: MiniGame for "gears", "wobblix", "puzzle", "pipe" (6-9), PipeTest (24). The
// trophy room: TrophyRoom (22).
//
// Texts are the resources skin's "menu/tutor/..." (a missing one shows its key). Configuration:
// "bad_clicks/@click_error" (2), "bad_clicks/@error_for_foul" (5), "tutor/@remind_interval" (3 s),
// "tutor_lesson_dyn_obj/@time_to_teach" (15 s), "tutor_lesson_ghosts/@time_to_teach" (90 s),
// "tutor_lesson_time/@time_to_teach" (30 s), "tutor_lesson_tip/@time_to_teach" (10 s),
// "tutor_lesson_tip/@remind_interval" (180 s), "tutor_lesson_tip/@teach_times" (3), "screen/@lx",
// "screen/@ly" (1024, 768). The Score lesson's time to teach is the common skin's
// "menu/tutor/TutorLesson_Score" @time_to_teach: without it no level's desktop can be built.
//
// Main thread only; the handlers run inside the packet sender's dispatch.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "gamescreen/Tutor.h"
#include "logic/game/GameAction.h"

namespace velko::game::logic {
class DynamicObj;
class MaterialObj;
class Obj;
} // namespace velko::game::logic

namespace velko::game::gui {

class FairyRenderer;

// The lists the tutor's owners build.
Tutor::Lessons desktop_lessons();
Tutor::Lessons mini_game_lessons();
Tutor::Lessons trophy_room_lessons();

// ---- The desktop's lessons ----------------------------------------------------------------------

// Shown once the bad-click error level comes within one click of a foul; until then no click that
// would reach a foul counts.
class TutorLesson_BadClicks : public TutorLesson {
public:
    TutorLesson_BadClicks();

    // Always: it bypasses the tutor's gate.
    bool can_teach() override { return true; }
    Tooltips make_tooltips() override;
    virtual Tooltips build_tooltips();

    // Taught, or the error level is still below the foul less one click.
    bool may_count_bad_click() const;
};

// A bubble pointing at a part of the panel: its text, the point it points at and the bubble.
class TutorLesson_Panel : public TutorLesson {
public:
    using TutorLesson::TutorLesson;

    virtual std::u16string text() = 0;
    virtual math::Point2<std::int32_t> pointer_point() = 0;
    virtual Tooltips build_tooltips() = 0;

protected:
    // The panel region's bubble: the highlight is the common skin's position of region_node with the
    // picture image_path; a picture that does not load leaves the highlight empty, logged.
    std::shared_ptr<TutorTooltip> region_tooltip(const std::string& region_node, const std::string& image_path);
};

// Play modes 0-3 (ids 1-4): shown once the first element of the tasks list has faded in, taught by
// the first object taken in that mode.
class TutorLesson_TasksList : public TutorLesson_Panel {
public:
    explicit TutorLesson_TasksList(std::int32_t id);

    void on_attached() override;
    Tooltips make_tooltips() override;
    std::u16string text() override;
    math::Point2<std::int32_t> pointer_point() override;
    Tooltips build_tooltips() override;

    std::int32_t play_mode() const { return m_play_mode; }
    float next_time() const { return m_next_time; }

private:
    std::int32_t m_play_mode;
    logic::GamePacketClient m_client;
    float m_next_time = 0.0f;
};

// The first ghost that has fully appeared.
class TutorLesson_Ghost : public TutorLesson {
public:
    TutorLesson_Ghost();

    bool can_teach() override { return true; }
    void on_attached() override;
    Tooltips make_tooltips() override;
    virtual Tooltips build_tooltips();

private:
    logic::GamePacketClient m_client;
    bool m_ghost_appeared = false;
};

// The ghosts' region of the panel, after 90 s of a level with ghosts.
class TutorLesson_Ghosts : public TutorLesson_Panel {
public:
    TutorLesson_Ghosts();

    bool can_teach() override;
    Tooltips make_tooltips() override;
    std::u16string text() override;
    math::Point2<std::int32_t> pointer_point() override;
    Tooltips build_tooltips() override;
};

// The tip button, at most "tutor_lesson_tip/@teach_times" times per player.
class TutorLesson_Tip : public TutorLesson_Panel {
public:
    TutorLesson_Tip();

    void on_attached() override;
    Tooltips make_tooltips() override;
    std::u16string text() override;
    math::Point2<std::int32_t> pointer_point() override;
    Tooltips build_tooltips() override;

    float next_time() const { return m_next_time; }

private:
    logic::GamePacketClient m_client;
    float m_next_time = 0.0f;
};

// A dynamic object that can be used, lit where it stands; taught once one moves to its next state.
// It waits while the middle of the object lies off the desktop, under the panel or under the bonus
// task's sheet (as the Obj lessons do).
class TutorLesson_DynObj : public TutorLesson {
public:
    TutorLesson_DynObj();

    void on_attached() override;
    Tooltips make_tooltips() override;
    virtual Tooltips build_tooltips();

    std::shared_ptr<logic::DynamicObj> watched() const { return m_watched.lock(); }
    math::Point2<std::int32_t> point() const { return m_point; }

private:
    logic::GamePacketClient m_client;
    std::weak_ptr<logic::DynamicObj> m_watched;
    math::Point2<std::int32_t> m_point{};
    float m_next_time = 0.0f;
};

// Never shown.
class TutorLesson_CompoundObj : public TutorLesson {
public:
    TutorLesson_CompoundObj();

    void on_attached() override;
    Tooltips make_tooltips() override { return {}; }
    virtual Tooltips build_tooltips() { return {}; }

private:
    logic::GamePacketClient m_client;
    std::vector<std::weak_ptr<logic::Obj>> m_objs;
};

// The candlestick (14), the candle (15) and the match (16) of the light-objects table, lit where
// they stand; taught once the object is taken or its light switched. Each waits while the middle
// of its object lies off the desktop, under the panel or under the bonus task's sheet.
class TutorLesson_Obj : public TutorLesson {
public:
    explicit TutorLesson_Obj(std::int32_t id);

    void on_attached() override;
    Tooltips make_tooltips() override;
    virtual Tooltips build_tooltips();

    const std::string& obj_name() const { return m_obj_name; }
    const std::u16string& text() const { return m_text; }
    std::shared_ptr<logic::MaterialObj> watched() const { return m_watched.lock(); }

private:
    void on_level_objs_created();
    // Closes the bubbles; taught, or only closed without the postponement.
    void on_watched_changed(const std::string& name, bool taught);

    logic::GamePacketClient m_client;
    float m_next_time = 0.0f;
    std::string m_obj_name;
    std::u16string m_text;
    std::weak_ptr<logic::MaterialObj> m_watched;
    math::Point2<std::int32_t> m_point{};
    bool m_postpone_on_close = true;
};

// Never shown.
class TutorLesson_LightingObj : public TutorLesson {
public:
    TutorLesson_LightingObj();

    void on_attached() override;
    Tooltips make_tooltips() override { return {}; }
    virtual Tooltips build_tooltips() { return {}; }

private:
    logic::GamePacketClient m_client;
    std::weak_ptr<logic::Obj> m_obj;
};

// The clock's region of the panel, after 30 s.
class TutorLesson_Time : public TutorLesson_Panel {
public:
    TutorLesson_Time();

    bool can_teach() override;
    Tooltips make_tooltips() override;
    std::u16string text() override;
    math::Point2<std::int32_t> pointer_point() override;
    Tooltips build_tooltips() override;
};

// The fairy, once her whole picture is on the screen (on a level's desktop: over the scene, clear of
// the panel); taught the moment it is shown.
class TutorLesson_Fairy : public TutorLesson {
public:
    TutorLesson_Fairy();

    bool can_teach() override { return true; }
    void on_attached() override;
    Tooltips make_tooltips() override;
    virtual Tooltips build_tooltips();

    std::shared_ptr<FairyRenderer> fairy() const { return m_fairy.lock(); }

private:
    logic::GamePacketClient m_client;
    std::weak_ptr<FairyRenderer> m_fairy;
};

// The score's region of the panel, after the common skin's time to teach.
class TutorLesson_Score : public TutorLesson_Panel {
public:
    // Raises the skin's missing-value error without "menu/tutor/TutorLesson_Score" @time_to_teach.
    TutorLesson_Score();

    Tooltips make_tooltips() override;
    std::u16string text() override;
    math::Point2<std::int32_t> pointer_point() override;
    Tooltips build_tooltips() override;

    float time_to_teach() const { return m_time_to_teach; }

private:
    float m_time_to_teach;
};

// The bonus task's sheet, once it is shown.
class TutorLesson_BonusTask : public TutorLesson {
public:
    TutorLesson_BonusTask();

    Tooltips make_tooltips() override;
    Tooltips build_tooltips();
};

// ---- The mini-games' and the trophy room's lessons ----------------------------------------------

// The hosted game of its kind: shown again after every close (postponed), until the game is
// completed or sends its teaching event; a gears or pipe event postpones every kind.
class TutorLesson_MiniGame : public TutorLesson {
public:
    // 6 "gears", 7 "wobblix", 8 "puzzle", 9 "pipe".
    explicit TutorLesson_MiniGame(std::int32_t id);

    void on_attached() override;
    Tooltips make_tooltips() override;
    virtual Tooltips build_tooltips();

    const std::string& kind() const { return m_kind; }
    float next_time() const { return m_next_time; }

private:
    void on_taught();
    void postpone();

    logic::GamePacketClient m_client;
    std::string m_kind;
    float m_next_time = 0.0f;
};

// The moving-pipes game's test, once the game has sent its first event.
class TutorLesson_PipeTest : public TutorLesson {
public:
    TutorLesson_PipeTest();

    void on_attached() override;
    Tooltips make_tooltips() override;
    virtual Tooltips build_tooltips();

private:
    logic::GamePacketClient m_client;
    std::string m_kind = "pipe_move";
    bool m_event_seen = false;
};

// The trophy room, once.
class TutorLesson_TrophyRoom : public TutorLesson {
public:
    TutorLesson_TrophyRoom();

    Tooltips make_tooltips() override;
    virtual std::u16string text();
    virtual Tooltips build_tooltips();
};

} // namespace velko::game::gui
