#pragma once
// The moving-pipes game. A pipe picture is cut into pieces by its cutting mask; the pure white piece
// (the start) and the pure black one (the finish) stay where they are, every other piece is dropped
// at a random point of the creation zones. A dragged piece snaps where one of its connection lines
// meets a line of a piece in the network, and attaches there when dropped; picking up an attached
// piece frees whatever no longer reaches a fixed piece. The water test sprays from every open line
// of the start's network; with none the game is complete. Pieces stay put while the water is on.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "fenwix/MiniGame.h"
#include "framework/display/SharedImage.h"
#include "minigames/pipe_move/PipeCutter.h"
#include "minigames/pipe_move/PipeMoveElement.h"

namespace velko::pipe_move {

class PipeLeak;
class PipeMoveSettings;

class PipeMove : public fenwix::MiniGameBase {
public:
    PipeMove();
    ~PipeMove() override;

    // Loads the three pictures through the skin. A picture that does not load, pictures of
    // different sizes, or a cutting mask without a pure white area raise "Bad mini-game setting".
    void create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings) override;
    // The same from pictures already in memory (the three of one size).
    void create_from(std::shared_ptr<PipeMoveSettings> settings, PixelRows pipe, PixelRows cutting_mask,
                     PixelRows marking_mask);
    void release() override;
    void draw(Zest::Graphics* g) override;
    void on_select_press() override;
    void on_select_release() override;
    void on_context_press() override {}
    void on_context_release() override {}
    bool is_complete() override { return m_complete; }
    void on_update(float dt) override;
    // No element is held or snapping into its place, no water sprays.
    bool is_at_rest() const override;

    // The water switch: on sprays from every open line of the start's network (or completes the
    // game when there is none); off stops every spray.
    void set_test_mode(bool on);
    bool test_mode() const { return m_test_mode; }

    // The image of a path through the skin, kept for the game's life; empty when it does not load.
    Zest::SharedImageHandle image(const std::string& path);

    const std::vector<std::shared_ptr<PipeMoveElement>>& elements() const { return m_elements; }
    std::shared_ptr<PipeMoveElement> start() const { return m_start.lock(); }
    std::shared_ptr<PipeMoveElement> finish() const { return m_finish.lock(); }
    const std::vector<std::shared_ptr<PipeLeak>>& leaks() const { return m_leaks; }
    const PipeMoveSettings* settings() const { return m_settings.get(); }

    // The places where the element would join the network within the radius (pixels).
    AttachPlaces attach_places(const PipeMoveElement& element, std::int32_t radius) const;
    // The open connections reachable from the start through present links.
    std::vector<ConnectionId> open_connections_from_start() const;

private:
    std::shared_ptr<PipeMoveElement> element_under(std::int32_t x, std::int32_t y) const;
    math::Point2<std::int32_t> cursor_point() const;
    std::int32_t top_depth() const;
    bool overlaps(const PipeMoveElement& element, std::int32_t x, std::int32_t y) const;
    void update_element(PipeMoveElement& element, float dt);
    void press(PipeMoveElement& element);
    void release_caught(PipeMoveElement& element);
    // Attaches the element, then whatever free element now lies exactly where it fits, one by one.
    void attach(PipeMoveElement& element, std::int32_t x, std::int32_t y, const std::vector<ConnectionPair>& pairs);
    void attach_one(PipeMoveElement& element, std::int32_t x, std::int32_t y, const std::vector<ConnectionPair>& pairs);
    void detach(PipeMoveElement& element);
    bool reaches_fixed(const PipeMoveElement& element) const;

    std::shared_ptr<PipeMoveSettings> m_settings;
    std::vector<std::shared_ptr<PipeMoveElement>> m_elements;
    std::weak_ptr<PipeMoveElement> m_start;
    std::weak_ptr<PipeMoveElement> m_finish;
    std::weak_ptr<PipeMoveElement> m_caught;
    std::vector<std::shared_ptr<PipeLeak>> m_leaks;
    std::vector<std::pair<std::string, Zest::SharedImageHandle>> m_images;
    bool m_complete = false;
    bool m_test_mode = false;
};

} // namespace velko::pipe_move
