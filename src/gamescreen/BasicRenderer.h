#pragma once
// The base of every drawable thing of a hidden-object level: a renderer has a drawing key (order, then
// depth), a per-frame update, a shadow pre-pass, a draw and a test whether it has finished. The game
// desktop keeps its renderers in one list of shared pointers, drops the finished ones and draws the
// rest sorted by their key.
//
// Drawing key: a larger order is drawn first; within one order a smaller depth is drawn first.
// Order >= 0 belongs to the scene (under the lighting layer and the in-level interface), order < 0 to
// the heads-up layer over the interface.
//
// BasicGameRenderer is the base of the renderers a level's game desktop keeps: it knows its desktop
// and may show a level object (the close-up window lifts that object above the darkened scene).
// Effects hide while the game is paused; everything else stays on screen.
//
// Renderers are held by shared pointer and live on the main thread; the level-loading worker only
// walks the list while the desktop is disabled.
#include <cstdint>
#include <list>
#include <memory>

namespace Zest {
class Graphics;
} // namespace Zest

namespace velko::game::logic {
class Obj;
} // namespace velko::game::logic

namespace velko::game::gui {

class GameDesktop;

class BasicRenderer {
public:
    // Order starts at -1 (heads-up layer); a subclass that needs another assigns it in its constructor.
    explicit BasicRenderer(std::int32_t depth);
    virtual ~BasicRenderer();

    BasicRenderer(const BasicRenderer&) = delete;
    BasicRenderer& operator=(const BasicRenderer&) = delete;

    // True removes the renderer from the desktop's list; asked before and after each update.
    virtual bool is_finished() = 0;
    // Draws the renderer.
    virtual void draw(Zest::Graphics& g) = 0;
    // The pre-pass: within a group of equal (order, depth), every member's draw_under runs before the
    // first member's draw (object renderers draw their shadows here).
    virtual void draw_under(Zest::Graphics& g) = 0;
    // Once per drawn frame, before draw: dt is the game time since the previous draw, in seconds
    // (0 while the game is paused; not clamped).
    virtual void update(float dt) = 0;

    // Second drawing key: within one order, smaller depth is drawn first.
    std::int32_t depth;
    // First drawing key: larger order is drawn first.
    std::int32_t order = -1;
};

class BasicGameRenderer : public BasicRenderer {
public:
    // The desktop outlives its renderers; it may be null for a renderer drawn without one.
    BasicGameRenderer(GameDesktop* control, std::int32_t depth);
    ~BasicGameRenderer() override;

    // The level object the renderer shows; empty here.
    virtual std::weak_ptr<logic::Obj> get_obj();
    // False hides the renderer while the game is paused (it is still updated, with dt 0).
    virtual bool visible_when_paused() = 0;

    GameDesktop* control;
};

// The desktop's renderer list, in the order the renderers were added.
using RendererList = std::list<std::shared_ptr<BasicGameRenderer>>;

} // namespace velko::game::gui
