#pragma once
// The jigsaw puzzle: a picture cut into pieces along the colour areas of a mask, scattered around
// the picture's place (over the screen's strips above, below, left and right of it, each chosen in
// proportion to its area), dragged and dropped by the player. A piece dropped within the attach
// distance of its place glides into it; the game is won when every piece has settled.
#include <cstdint>
#include <memory>
#include <vector>

#include "fenwix/MiniGame.h"
#include "framework/display/SharedImage.h"

namespace velko::puzzle {

class Piece;
class PuzzleSettings;

class Puzzle : public fenwix::MiniGameBase {
public:
    Puzzle();
    ~Puzzle() override;

    // Loads the back picture, cuts the picture by its mask and scatters the pieces. A picture that
    // does not load, or a mask of another size than the picture, raises naming the settings' keys.
    void create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings) override;
    void release() override;
    void draw(Zest::Graphics* g) override;
    void on_select_press() override;
    void on_select_release() override;
    void on_context_press() override {}
    void on_context_release() override {}
    // Every piece has settled.
    bool is_complete() override;
    void on_update(float dt) override;
    // No piece is dragged or gliding into its place.
    bool is_at_rest() const override;

    // The topmost loose piece that is opaque under the cursor; null when none.
    Piece* piece_under_cursor() const;

    const PuzzleSettings& settings() const { return *m_settings; }
    const std::vector<std::shared_ptr<Piece>>& pieces() const { return m_pieces; }

private:
    void build();
    void cut_pieces();
    // The picture of the settings' key, which must load.
    Zest::SharedImageHandle load(const char* relative_key, const std::string& name) const;

    std::shared_ptr<PuzzleSettings> m_settings;
    Zest::SharedImageHandle m_background;
    std::vector<std::shared_ptr<Piece>> m_pieces;
};

} // namespace velko::puzzle
