#pragma once
// The two tables of results kept by the session's results manager.
//
// BestResultsScreen ("menu/best-results") shows the ten best results of all players, one row each:
// the player's name ("/name": position of the first row, offset to the next, colour, font resource at
// "/name/font") and the score ("/score", likewise); the rows of the player logged in take the colour
// of "/current" when the skin gives one. Only game-score results are shown; an entry of
// another kind is logged and skipped without taking a row. "/cancel" and Esc close it; "/clear" asks
// for the removal confirmation, then empties the results and refills the skin's default rows. An
// empty table disables "/clear". The table is rebuilt whenever the screen comes on top.
//
// LevelRecordsScreen ("menu/LevelRecordsScreen") shows the ten best results of one level the same
// way, built once; "/ok" and Esc close it. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "shell/BasicScreen.h"
#include "base/StringUtils.h"

namespace velko::fenwix {
class ImageTextPushButton;
class PushScreenEffect;
class StringSpot;
} // namespace velko::fenwix

namespace velko::game::gui {

class BestResultsScreen : public BasicScreen {
public:
    explicit BestResultsScreen(ScreenSystem* owner);
    ~BestResultsScreen() override;

    fenwix::ImageTextPushButton& cancel_button() const { return *m_cancel; }
    fenwix::ImageTextPushButton& clear_button() const { return *m_clear; }
    // Two per shown row: the name, then the score.
    const std::vector<std::shared_ptr<fenwix::StringSpot>>& spots() const { return m_spots; }

    // Rebuilds the rows from the first ten entries of the best-results table.
    void refresh();
    // Pushes the removal confirmation, whose OK clears the results.
    void ask_clear();
    // Empties the results manager and refills the skin's default best results.
    void clear_results();

    void on_activated() override;
    void on_back() override;
    void on_screen_control_draw(Zest::Graphics* g) override;
    fenwix::PushScreenEffect* get_push_effect() override;
    // Drawn again only when its rows are rebuilt (refresh) or a control on it changes.
    bool redraws_every_update() const override { return false; }

private:
    void pop_self();

    std::unique_ptr<fenwix::ImageTextPushButton> m_cancel;
    std::unique_ptr<fenwix::ImageTextPushButton> m_clear;
    std::vector<std::shared_ptr<fenwix::StringSpot>> m_spots;
    std::unique_ptr<fenwix::PushScreenEffect> m_effect;
};

class LevelRecordsScreen : public BasicScreen {
public:
    LevelRecordsScreen(ScreenSystem* owner, const velko::PooledString& level_id);
    ~LevelRecordsScreen() override;

    fenwix::ImageTextPushButton& ok_button() const { return *m_ok; }
    const std::vector<std::shared_ptr<fenwix::StringSpot>>& spots() const { return m_spots; }
    const velko::PooledString& level_id() const { return m_level_id; }

    void refresh();

    void on_back() override;
    void on_screen_control_draw(Zest::Graphics* g) override;
    fenwix::PushScreenEffect* get_push_effect() override;
    // Drawn again only when its rows are rebuilt (refresh) or a control on it changes.
    bool redraws_every_update() const override { return false; }

private:
    void pop_self();

    velko::PooledString m_level_id;
    std::unique_ptr<fenwix::ImageTextPushButton> m_ok;
    std::vector<std::shared_ptr<fenwix::StringSpot>> m_spots;
    std::unique_ptr<fenwix::PushScreenEffect> m_effect;
};

std::unique_ptr<BestResultsScreen> create_best_results_screen(ScreenSystem* owner);
std::unique_ptr<LevelRecordsScreen> create_level_records_screen(ScreenSystem* owner, const velko::PooledString& level_id);

} // namespace velko::game::gui
