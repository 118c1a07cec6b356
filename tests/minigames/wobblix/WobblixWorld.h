#pragma once
// A sliding-rows game played without its host: five element kinds whose pictures are 10 x 10 frames
// of one colour per kind (the resting loop one frame, the other states two), a 6 x 6 board at (10,
// 20) consuming runs of 3, and boards a test lays out itself, one digit per kind:
//
//     Wobblix& game = Create();
//     SetBoard({"012340", ...});          // rows from the top
//     Cursor() = Cell(3, 5);              // the middle of a cell
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "minigames/PlayWorld.h"
#include "minigames/wobblix/Wobblix.h"
#include "minigames/wobblix/WobblixElement.h"
#include "minigames/wobblix/WobblixLine.h"
#include "minigames/wobblix/WobblixSettings.h"

namespace wobblix_world {

using velko::math::Point2;
using velko::wobblix::Wobblix;
using velko::wobblix::WobblixElement;
using velko::wobblix::WobblixLine;
using velko::wobblix::WobblixSettings;

constexpr int cell = 10;
constexpr int board_x = 10;
constexpr int board_y = 20;
// The resting colour of each kind.
constexpr std::uint32_t kind_colours[] = {0xFFC00000u, 0xFF00C000u, 0xFF0000C0u, 0xFFC0C000u, 0xFF00C0C0u};
// The other states' pictures: one grey per state, the same for every kind.
constexpr std::uint32_t state_colours[] = {0, 0xFF404040u, 0xFF808080u, 0xFF202020u, 0xFF101010u};
constexpr float state_times[] = {0.2f, 0.3f, 0.2f, 0.1f, 0.4f};

class WobblixWorld : public play_world::PlayWorld {
protected:
    void SetUp() override
    {
        PlayWorld::SetUp();
        for (int kind = 0; kind < 5; ++kind) {
            for (std::uint32_t state = 0; state < velko::wobblix::state_count; ++state) {
                const int rows = state == 0 ? 1 : 2;
                WritePicture("data/wobblix/k" + std::to_string(kind) + "_" + velko::wobblix::state_names[state], cell,
                             cell * rows, {state == 0 ? kind_colours[kind] : state_colours[state]});
            }
        }
    }

    std::shared_ptr<WobblixSettings> Settings(int kinds = 5)
    {
        auto settings = std::make_shared<WobblixSettings>();
        settings->board_pos = {board_x, board_y};
        settings->rows = 6;
        settings->cols = 6;
        settings->cells_images_dir = "data/wobblix";
        settings->mouse_position = MouseFunction();
        settings->event = [this] { ++m_events; };
        for (int kind = 0; kind < kinds; ++kind) {
            velko::wobblix::WobblixElementDesc desc;
            desc.id = "k" + std::to_string(kind);
            for (std::uint32_t state = 0; state < velko::wobblix::state_count; ++state) {
                desc.rows_in_animation[state] = state == 0 ? 1 : 2;
                desc.animation_time[state] = state_times[state];
            }
            settings->elements.push_back(desc);
        }
        settings->consume_num = 3;
        settings->num_consume_for_complete = 30;
        settings->dist_start = 2;
        settings->dist_finish = 4;
        settings->initial_speed = 100.0f;
        settings->acceleration = 2000.0f;
        settings->speed_max = 400.0f;
        settings->back_accel_path = 20.0f;
        settings->normal1_min = 1.0f;
        settings->normal1_max = 3.0f;
        settings->file_path = "levels/mini_games.xml";
        settings->node_path = "mini_games/rows";
        return settings;
    }

    Wobblix& Create(std::shared_ptr<WobblixSettings> settings = nullptr)
    {
        m_game = std::make_unique<Wobblix>();
        m_game->create(settings ? settings : Settings());
        return *m_game;
    }

    // Replaces every element: one string per row from the top, one digit per kind.
    void SetBoard(const std::vector<std::string>& rows)
    {
        for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
            for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
                m_game->grid_cell({x, y}) = std::make_shared<WobblixElement>(m_game.get(), Point2<std::int32_t>{x, y},
                                                                             rows[y][x] - '0');
        }
    }

    // The kinds on the board, as SetBoard takes them ("." for an empty cell).
    std::vector<std::string> Board() const
    {
        std::vector<std::string> rows;
        for (int y = 0; y < m_game->rows(); ++y) {
            std::string row;
            for (int x = 0; x < m_game->cols(); ++x) {
                const WobblixElement* element = m_game->element_at({x, y});
                row += element ? static_cast<char>('0' + element->kind()) : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The sounds asked for so far without the elements' own (flourish and highlight); forgotten
    // when read.
    std::vector<std::string> TakeBoardSounds()
    {
        std::vector<std::string> board;
        for (const std::string& name : TakeSounds()) {
            if (name != "normal1" && name != "active")
                board.push_back(name);
        }
        return board;
    }

    static Point2<std::int32_t> Cell(int x, int y) { return {board_x + x * cell + cell / 2, board_y + y * cell + cell / 2}; }

    void Step(float dt = 0.05f) { m_game->update(dt); }

    // Steps until the condition holds; false when it did not within the steps.
    bool StepUntil(const std::function<bool()>& condition, int steps = 400, float dt = 0.05f)
    {
        for (int i = 0; i < steps; ++i) {
            if (condition())
                return true;
            Step(dt);
        }
        return condition();
    }

    // Presses at the cursor, moves it by (dx, dy) and steps once, so the dragged line is there.
    void Drag(Point2<std::int32_t> from, int dx, int dy)
    {
        Cursor() = from;
        m_game->on_select_press();
        Cursor() = from + Point2<std::int32_t>{dx, dy};
        Step(0.0f);
    }

    // Dragged, released and stepped until every line has landed.
    void DragAndLand(Point2<std::int32_t> from, int dx, int dy)
    {
        Drag(from, dx, dy);
        m_game->on_select_release();
        ASSERT_TRUE(StepUntil([&] { return m_game->lines().empty(); }));
    }

    std::unique_ptr<Wobblix> m_game;
    int m_events = 0;
};

} // namespace wobblix_world
