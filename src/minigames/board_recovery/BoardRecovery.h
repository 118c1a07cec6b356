#pragma once
// The board-recovery game. Over a damaged board lie broken lines, each with two ends; the player
// presses on one end and traces the line to the other with the button held, a round brush painting
// the line back in on the way. Leaving the line's picture or letting the button go loses the
// painting; reaching the other end restores the line for good. Every line restored wins the game.
// There is no hint, and no cursor kind is asked for.
//
// Pictures, through the resources skin: the background (graphics_dir + "/background", drawn when it
// loads), each line's picture (graphics_dir + "/line<i>", the repaired line over the whole board) and
// the ends' four states (end_graphics_source + "-normal", "-selected", "-active", "-complete"). The
// lines' and the ends' pictures are required: one that does not load raises "Bad mini-game setting"
// with "Could not load image: <name>" at create.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "fenwix/MiniGame.h"
#include "minigames/PictureCache.h"
#include "minigames/board_recovery/BoardRecoveryLine.h"

namespace velko::board_recovery {

class BoardRecoverySettings;

class BoardRecovery : public fenwix::MiniGameBase {
public:
    BoardRecovery();
    ~BoardRecovery() override;

    void create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings) override;
    void release() override;
    void draw(Zest::Graphics* g) override;
    void on_select_press() override;
    void on_select_release() override;
    void on_context_press() override {}
    void on_context_release() override {}
    // True when every line is restored (at once without lines).
    bool is_complete() override;
    void on_update(float dt) override;
    // No line is being brushed (the ends' hover follows the pointer, which is input).
    bool is_at_rest() const override;

    const std::vector<std::shared_ptr<BoardRecoveryLine>>& lines() const { return m_lines; }
    const BoardRecoverySettings* settings() const { return m_settings.get(); }
    math::Point2<std::int32_t> cursor() const;
    // A picture of the game by path, kept for its life; null when it does not load.
    Zest::Image* picture(const std::string& path);

private:
    std::shared_ptr<BoardRecoverySettings> m_settings;
    minigames::PictureCache m_images{true};
    std::vector<std::shared_ptr<BoardRecoveryLine>> m_lines;
};

} // namespace velko::board_recovery
