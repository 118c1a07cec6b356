#pragma once
// The pipe connection game: a board of pipe pieces that the player turns by quarter turns, the select
// button clockwise and the context button counter-clockwise, until the flow joins the two cells of
// every pair: it leaves the first cell through the ends of its piece, runs through the channels of
// the pieces beside it and must enter the piece of the second cell through one of its ends. Pieces
// the flow reaches light up. A piece that is not down (lifting, turning or lowering) blocks the flow.
#include <memory>
#include <string>
#include <vector>

#include "fenwix/MiniGame.h"
#include "framework/display/SharedImage.h"
#include "minigames/pipe/PipeElement.h"

namespace velko::pipe {

class PipeSettings;

class PipeConnection : public fenwix::MiniGameBase {
public:
    PipeConnection();
    ~PipeConnection() override;

    // Keeps the settings and builds the board: turnable pieces take random orientations, drawn
    // again (up to 10 times) while the board starts out solved.
    void create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings) override;
    // Drops the settings and the pieces; the pictures stay.
    void release() override;
    // The pieces that are down, then the others over them.
    void draw(Zest::Graphics* g) override;
    void on_select_press() override;
    void on_select_release() override {}
    void on_context_press() override;
    void on_context_release() override {}
    // The flow joins every pair; a board without pairs is complete.
    bool is_complete() override;
    void on_update(float dt) override;
    // Every piece rests (PipeElement::is_at_rest).
    bool is_at_rest() const override;

    // The piece under the cursor; null off the board or without a cursor.
    PipeElement* element_at_cursor() const;
    // The flow from the start cell enters the cell through an opening of its piece (the start cell
    // itself only when the flow comes back into it).
    bool reaches(Cell cell, Cell start) const;
    // The flow of some pair reaches the cell.
    bool is_fed(Cell cell) const;
    // The picture of the name, loaded once (apart from the skin's cache) and shared by the pieces;
    // empty when it does not load.
    Zest::SharedImageHandle image(const std::string& name);

    // Null before create and after release.
    const PipeSettings* settings() const;
    // Row by row, left to right.
    const std::vector<std::shared_ptr<PipeElement>>& elements() const;
    // Null off the board.
    PipeElement* element(Cell cell) const;

private:
    void build_board();

    struct Impl_;
    std::unique_ptr<Impl_> m_impl;
};

} // namespace velko::pipe
