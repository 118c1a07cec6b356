// The frame's pass over the renderers: the drawing order, the groups' pre-pass, renderers finished
// before or in their update, what the pause and the editor hide, the close-up object's lighting and
// veil, and the interface between the scene and the heads-up layer.
#include "gamescreen/ScenePass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "logic/GameTestWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;

using Log = std::vector<std::string>;

// Each call it gets is written to the fixture's shared log under its name, so a test can read back
// the exact sequence of pre-passes and draws the pass made.
class LogRenderer : public gui::BasicGameRenderer {
public:
    LogRenderer(Log& log, std::string name, std::int32_t order, std::int32_t depth)
        : BasicGameRenderer(nullptr, depth), m_log(log), m_name(std::move(name))
    {
        // The base constructor takes only the depth, so the order key is set on the inherited
        // field afterwards.
        this->order = order;
    }

    bool is_finished() override { return m_finished; }
    void draw(Zest::Graphics&) override { m_log.push_back("draw " + m_name); }
    void draw_under(Zest::Graphics&) override { m_log.push_back("under " + m_name); }
    // Every dt is kept, so tests can tell whether a renderer was updated and with what step. With
    // finish_in_update the renderer finishes inside the same pass, and the pass is expected to
    // drop it without drawing it.
    void update(float dt) override
    {
        updates.push_back(dt);
        if (finish_in_update)
            m_finished = true;
    }
    bool visible_when_paused() override { return visible_paused; }
    std::weak_ptr<logic::Obj> get_obj() override { return obj; }

    // This finishes the renderer from outside, before a pass. The pass then finds it finished
    // before its update and must neither update nor draw it.
    void finish() { m_finished = true; }
    const std::string& name() const { return m_name; }

    bool finish_in_update = false;
    bool visible_paused = true;
    // The pass compares this object with the close-up object it is given, to place the lighting
    // and the veil.
    std::weak_ptr<logic::Obj> obj;
    std::vector<float> updates;

private:
    // The log belongs to the fixture, and every renderer and layer here writes into that same
    // vector.
    Log& m_log;
    std::string m_name;
    bool m_finished = false;
};

// The three scene layers write to the same log as the renderers, so where they fall among the
// draws shows up in one sequence.
class LogLayers : public gui::SceneLayers {
public:
    explicit LogLayers(Log& log) : m_log(log) {}
    void draw_lighting(Zest::Graphics&) override { m_log.push_back("lighting"); }
    void draw_veil(Zest::Graphics&) override { m_log.push_back("veil"); }
    void draw_interface(Zest::Graphics&) override { m_log.push_back("interface"); }

private:
    Log& m_log;
};

class ScenePassTest : public ::testing::Test {
protected:
    // Renderers are appended in call order, and that list order breaks ties between equal keys.
    std::shared_ptr<LogRenderer> Add(const std::string& name, std::int32_t order, std::int32_t depth)
    {
        auto renderer = std::make_shared<LogRenderer>(m_log, name, order, depth);
        m_list.push_back(renderer);
        return renderer;
    }

    // Clearing first makes each returned log hold one pass only. The defaults are no filter, no
    // close-up object, with the interface, and a step of 0.25, which is the value the finish test
    // expects in updates.
    Log Run(const gui::SceneFilter& filter = {}, const logic::Obj* close_up = nullptr, bool with_interface = true,
            float dt = 0.25f)
    {
        m_log.clear();
        m_pass.run(m_list, dt, filter, close_up, m_graphics, m_layers, with_interface);
        return m_log;
    }

    // Only the draws, in order.
    Log Draws(const Log& log)
    {
        // Only lines starting with "draw " are kept, with that five-character prefix cut off, so
        // "draw a" becomes "a". rfind(..., 0) == 0 is a prefix test.
        Log draws;
        for (const std::string& line : log)
            if (line.rfind("draw ", 0) == 0)
                draws.push_back(line.substr(5));
        return draws;
    }

    Log m_log;
    // This is declared after m_log, so the reference binds to a member that is already
    // constructed, since members initialise in declaration order.
    LogLayers m_layers{m_log};
    gui::RendererList m_list;
    gui::ScenePass m_pass;
    Zest::Graphics m_graphics;
};

TEST_F(ScenePassTest, OrderDescendingThenDepthAscendingTiesInTheOrderAdded)
{
    struct Case {
        const char* what;
        std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> renderers;  // name, order, depth
        Log draws;
    };
    // Worked through: orders 0, 2, 1 draw as b(2), c(1), a(0). In the heads-up case, text (-1)
    // comes first, then the -20000 layer by depth: ghost 0, coin 6100, purse 6200.
    const Case cases[] = {
        {"larger order first", {{"a", 0, 0}, {"b", 2, 0}, {"c", 1, 0}}, {"b", "c", "a"}},
        {"smaller depth first", {{"a", 1, 9}, {"b", 1, -3}, {"c", 1, 4}}, {"b", "c", "a"}},
        {"equal keys keep the list order", {{"a", 1, 5}, {"b", 1, 5}, {"c", 1, 5}, {"d", 1, 5}}, {"a", "b", "c", "d"}},
        {"-1 over the scene, -20000 on top", {{"top", -20000, 0}, {"hud", -1, 0}, {"scene", 0, 0}},
         {"scene", "hud", "top"}},
        {"a heads-up effect's depth orders it among its layer", {{"coin", -20000, 6100}, {"purse", -20000, 6200},
                                                                  {"ghost", -20000, 0}, {"text", -1, 9000}},
         {"text", "ghost", "coin", "purse"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's list would otherwise carry the previous case's renderers over.
        m_list.clear();
        for (const auto& [name, order, depth] : c.renderers)
            Add(name, order, depth);
        EXPECT_EQ(Draws(Run()), c.draws);
    }
}

TEST_F(ScenePassTest, EachFrameDrawsByTheKeysAndListAsTheyAreThen)
{
    auto a = Add("a", 0, 1);
    auto b = Add("b", 0, 2);
    EXPECT_EQ(Draws(Run()), (Log{"a", "b"}));
    EXPECT_EQ(Draws(Run()), (Log{"a", "b"}));
    // A key changed by an update (as a place moved in the editor).
    a->depth = 3;
    // Depth 3 now exceeds b's 2, so b draws first. The keys are read afresh at each pass.
    EXPECT_EQ(Draws(Run()), (Log{"b", "a"}));
    // A larger order wins whatever the depth.
    a->order = 1;
    EXPECT_EQ(Draws(Run()), (Log{"a", "b"}));
    // One leaves and another comes in its place in the list, with its key.
    a->finish();
    // c has b's key (0, 2). With a finished, b comes before c only by list position.
    m_list.push_back(std::make_shared<LogRenderer>(m_log, "c", 0, 2));
    EXPECT_EQ(Draws(Run()), (Log{"b", "c"}));
    // Equal keys: the list's order, also once the list is reordered.
    m_list.reverse();
    // After the list is reversed, the tie between equal keys follows the new list order.
    EXPECT_EQ(Draws(Run()), (Log{"c", "b"}));
}

TEST_F(ScenePassTest, KeysAndRenderersChangingFromFrameToFrameKeepTheDrawingOrder)
{
    // Sixty renderers on three orders; between frames their keys change a little, much, or not, and
    // renderers leave the list and come to its end.
    std::vector<std::shared_ptr<LogRenderer>> renderers;
    // The counter keeps names unique even after renderers have left the list.
    int made = 0;
    const auto make = [&](std::int32_t order, std::int32_t depth) {
        renderers.push_back(Add(std::to_string(made++), order, depth));
    };
    // i % 3 spreads the orders over 0..2 and (i * 37) % 11 spreads the depths over 0..10. For
    // example, i = 1 gives order 1, depth 4.
    for (int i = 0; i < 60; ++i)
        make(i % 3, (i * 37) % 11);
    // The definition: larger order, then smaller depth, then the list's order.
    const auto expected = [&] {
        // stable_sort keeps list order among equal keys, so this reference applies the same tie
        // rule the pass must follow.
        std::vector<std::shared_ptr<LogRenderer>> listed;
        for (const auto& renderer : m_list)
            listed.push_back(std::static_pointer_cast<LogRenderer>(renderer));
        std::stable_sort(listed.begin(), listed.end(), [](const auto& x, const auto& y) {
            return x->order > y->order || (x->order == y->order && x->depth < y->depth);
        });
        Log names;
        for (const auto& renderer : listed)
            names.push_back(renderer->name());
        return names;
    };
    // This indexes the renderers vector, which still holds renderers that have left, so indices
    // stay fixed across changes.
    const auto leave = [&](int index) {
        m_list.remove(renderers[static_cast<std::size_t>(index)]);
    };
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes build on one another: each one is applied to the state the previous ones left,
    // then a single pass is checked.
    const Change changes[] = {
        {"none", [] {}},
        {"one depth", [&] { renderers[7]->depth = 100; }},
        {"two swapped", [&] { std::swap(renderers[3]->depth, renderers[40]->depth); }},
        {"every depth reversed", [&] { for (auto& r : renderers) r->depth = -r->depth; }},
        {"every order moved", [&] { for (auto& r : renderers) r->order = 2 - r->order; }},
        {"three leave, two come", [&] { leave(5); leave(30); leave(59); make(1, 4); make(0, 0); }},
        {"one comes with a key among the others'", [&] { make(1, -1); }},
        {"one leaves and its key is taken by one coming", [&] { leave(12); make(renderers[12]->order, renderers[12]->depth); }},
        {"many come", [&] { for (int i = 0; i < 40; ++i) make(i % 4 - 1, (i * 13) % 7); }},
        {"all equal", [&] { for (auto& r : renderers) r->order = r->depth = 0; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        EXPECT_EQ(Draws(Run()), expected());
    }
}

TEST_F(ScenePassTest, AGroupsPrePassRunsBeforeAnyOfItsDraws)
{
    Add("a", 1, 5);
    Add("x", 1, 7);
    Add("b", 1, 5);
    Add("h", -1, 0);
    Add("i", -1, 0);
    // a and b share the key (1, 5), so both pre-passes run before either draw. x (1, 7) is its own
    // group. h and i share (-1, 0). The lighting and the interface fall between order 1 and order
    // -1.
    EXPECT_EQ(Run(), (Log{"under a", "under b", "draw a", "draw b", "under x", "draw x", "lighting", "interface",
                         "under h", "under i", "draw h", "draw i"}));
}

TEST_F(ScenePassTest, TheLightingAndTheInterfaceLieBetweenTheSceneAndTheHeadsUpLayer)
{
    struct Case {
        const char* what;
        bool with_interface;
        bool renderers;
        Log log;
    };
    const Case cases[] = {
        {"both layers", true, true, {"draw scene", "lighting", "interface", "draw hud"}},
        {"without the interface", false, true, {"draw scene", "lighting", "draw hud"}},
        {"no renderer: the layers still", true, false, {"lighting", "interface"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_list.clear();
        if (c.renderers) {
            Add("hud", -1, 0);
            Add("scene", 0, 0);
        }
        Log log = Run({}, nullptr, c.with_interface);
        // Pre-pass lines are removed so that only the draws and the layers are compared.
        std::erase_if(log, [](const std::string& line) { return line.rfind("under ", 0) == 0; });
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(ScenePassTest, FinishedRenderersLeaveTheListUnseen)
{
    auto done = Add("done", 0, 0);
    done->finish();
    auto ends = Add("ends", 0, 1);
    ends->finish_in_update = true;
    auto stays = Add("stays", 0, 2);

    // Neither finished renderer is drawn, whether it finished before its update or in it.
    EXPECT_EQ(Draws(Run()), Log{"stays"});
    // One finished before its update is not updated; one finished by it was, once.
    EXPECT_TRUE(done->updates.empty());
    EXPECT_EQ(ends->updates, std::vector<float>{0.25f});
    ASSERT_EQ(m_list.size(), 1u);
    EXPECT_EQ(m_list.front(), stays);
    // Nobody else holds them: they are gone.
    std::weak_ptr<LogRenderer> gone = ends;
    // The list has already let go of them, so dropping the locals expires the weak pointer, which
    // shows they were erased rather than hidden.
    ends.reset();
    done.reset();
    EXPECT_TRUE(gone.expired());
}

TEST_F(ScenePassTest, WhilePausedEffectsAreHiddenButKeptAndUpdated)
{
    auto effect = Add("effect", -1, 0);
    effect->visible_paused = false;
    auto object = Add("object", 0, 0);

    gui::SceneFilter paused;
    paused.paused = true;
    // The effect is not drawn, yet it stays listed and gets its update with dt 0.
    EXPECT_EQ(Draws(Run(paused, nullptr, true, 0.0f)), Log{"object"});
    EXPECT_EQ(m_list.size(), 2u);
    EXPECT_EQ(effect->updates, std::vector<float>{0.0f});
    // Resumed, it shows again as it was.
    EXPECT_EQ(Draws(Run()), (Log{"object", "effect"}));
}

TEST_F(ScenePassTest, InEditorModeOnlyTheEditorsPlaneAndThoseInFrontAreDrawn)
{
    Add("plane0", 0, 0);
    Add("plane1", 1, 0);
    Add("plane2", 2, 0);
    Add("hud", -1, 0);
    struct Case {
        const char* what;
        bool has_editor;
        std::uint32_t plane;
        Log draws;
    };
    // Without an editor nothing is drawn. Plane 1 hides order 0, keeping orders 2 and 1 and the
    // heads-up renderer at -1.
    const Case cases[] = {
        {"no editor: nothing", false, 0, {}},
        {"plane 0: all", true, 0, {"plane2", "plane1", "plane0", "hud"}},
        {"plane 1: the planes in front and the heads-up layer", true, 1, {"plane2", "plane1", "hud"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui::SceneFilter editor;
        editor.editor_mode = true;
        editor.has_editor = c.has_editor;
        editor.editor_plane = c.plane;
        EXPECT_EQ(Draws(Run(editor)), c.draws);
        // Hidden, not dropped.
        EXPECT_EQ(m_list.size(), 4u);
    }
}

TEST_F(ScenePassTest, TheCloseUpObjectLiesOverTheLightingAndTheVeil)
{
    auto obj = std::make_shared<test_world::TestDynamicObj>("box", "box", "box.png");
    Add("far", 2, 0);
    auto box = Add("box", 1, 0);
    box->obj = obj;
    // A second renderer of the same object does not light the scene twice.
    auto lid = Add("lid", 1, 1);
    lid->obj = obj;
    Add("near", 0, 0);
    Add("hud", -1, 0);

    Log log = Run({}, obj.get());
    std::erase_if(log, [](const std::string& line) { return line.rfind("under ", 0) == 0; });
    // The lighting and the veil come once, just before box, even though lid shares its object.
    // near (order 0) and everything after it lie above the veil.
    EXPECT_EQ(log, (Log{"draw far", "lighting", "veil", "draw box", "draw lid", "draw near", "interface", "draw hud"}));

    // Without a close-up object the lighting comes after the whole scene.
    log = Run();
    std::erase_if(log, [](const std::string& line) { return line.rfind("under ", 0) == 0; });
    EXPECT_EQ(log, (Log{"draw far", "draw box", "draw lid", "draw near", "lighting", "interface", "draw hud"}));
}

} } // namespace
