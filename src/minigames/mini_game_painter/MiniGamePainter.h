#pragma once
// The painter mini-game: one picture to look at. It takes no input and never completes; the player
// leaves it with the host's close button. (Unrelated to the main menu's painting.)
#include <memory>

#include "fenwix/MiniGame.h"

namespace velko::mini_game_painter {

class MiniGamePainter : public fenwix::MiniGameBase {
public:
    MiniGamePainter();
    ~MiniGamePainter() override;

    void create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings) override;
    void release() override;
    // The picture at (0, 0); nothing when it does not load.
    void draw(Zest::Graphics* g) override;
    void on_select_press() override {}
    void on_select_release() override {}
    void on_context_press() override {}
    void on_context_release() override {}
    bool is_complete() override { return false; }
    void on_update(float dt) override;
    // Its picture never moves.
    bool is_at_rest() const override { return true; }

private:
    struct Impl_;
    std::unique_ptr<Impl_> m_impl;
};

} // namespace velko::mini_game_painter
