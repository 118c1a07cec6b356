/*
 * Checks the order in which a ScreenSystem and its screens are called back while pushes, modal
 * pushes and pops are queued and then applied in calculate. It also covers screens destroyed with
 * work pending. Each test builds a World that owns the system and three logging screens, and every
 * callback appends one line to a shared log. A case is a script run on a fresh World plus the
 * lines expected after its last mark; the runner adds the final stack and idle state. One-shot
 * actions let a callback reenter the system in the middle of a step.
 */
#include "fenwix/gui/ScreenStack.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::screens::Screen;
using velko::screens::ScreenSystem;
using Log = std::vector<std::string>;

struct World;

// Runs an action once, the next time the callback is reached.
void run_once(std::function<void()>& action)
{
    // The action is cleared before it runs, so reaching the callback again, even from inside the
    // action, does nothing. std::exchange hands back the old function to call.
    if (action)
        std::exchange(action, nullptr)();
}

class LoggingScreen : public Screen {
public:
    // The Screen base registers with the World's system, so the system must already exist; World
    // declares it before the screens for this reason.
    LoggingScreen(World& world, std::string name);
    std::function<void()> when_activated;
    std::function<void()> when_calculated;

    void on_enabled() override { note("enabled"); }
    void on_disabled() override { note("disabled"); }
    void on_request_covering() override { note("covering"); }
    void on_activated() override
    {
        note("activated");
        run_once(when_activated);
    }
    void on_deactivated() override { note("deactivated"); }
    void on_request() override { note("request"); }
    void on_calculate() override
    {
        note("calculate");
        run_once(when_calculated);
    }

private:
    void note(const char* what);
    World& m_world;
    std::string m_name;
};

class LoggingSystem : public ScreenSystem {
public:
    explicit LoggingSystem(World& world) : m_world(world) {}
    std::function<void()> when_pushed;

protected:
    void on_push_requested(Screen* screen) override { note("push_requested", screen); }
    void on_modal_push_requested(Screen* screen) override { note("modal_push_requested", screen); }
    void on_pop_requested() override { note("pop_requested"); }
    void on_screen_pushed(Screen* screen) override
    {
        note("pushed", screen);
        run_once(when_pushed);
    }
    void on_modal_screen_pushed(Screen* screen) override { note("modal_pushed", screen); }
    // At this hook the popped entry is still on top, so the log names it, or shows _ for the
    // emptied entry of a destroyed screen.
    void on_screen_popped() override { note("popped", top()); }
    void on_calculate() override { note("calculate"); }

private:
    void note(const char* what);
    void note(const char* what, const Screen* screen);
    World& m_world;
};

// One log for the system and its screens a, b and c. Screens are named through a table kept after
// they die, so a callback reaching a dead screen's pointer still shows up by name.
struct World {
    Log log;
    // Kept apart from screens and never erased, so name_of still answers for a destroyed screen;
    // any pointer not in it prints as ?.
    std::map<const Screen*, std::string> names;
    LoggingSystem system{*this};  // declared first: outlives the screens
    // Declared after the system, so the screens are destroyed before it when the World goes.
    std::map<std::string, std::unique_ptr<LoggingScreen>> screens;

    World()
    {
        for (const char* name : {"a", "b", "c"}) {
            auto screen = std::make_unique<LoggingScreen>(*this, name);
            names[screen.get()] = name;
            screens[name] = std::move(screen);
        }
    }
    LoggingScreen* operator[](const std::string& name) { return screens.at(name).get(); }
    // The log line goes first, so lines that the screen's destruction causes in the system, such
    // as a requested pop, follow it.
    void destroy(const std::string& name)
    {
        log.push_back("destroy " + name);
        screens.at(name).reset();
    }
    std::string name_of(const Screen* screen) const
    {
        // A null entry stands on the stack where a destroyed screen was, and prints as _.
        if (screen == nullptr)
            return "_";
        auto found = names.find(screen);
        return found == names.end() ? "?" : found->second;
    }
    // Everything so far was setting up.
    void mark() { log.clear(); }
    // Pushes the screens and applies the pushes, out of the log.
    void start_with(std::initializer_list<const char*> names)
    {
        // The pushes and their calculate are wiped from the log by mark, so a case's expected
        // lines cover only what follows.
        for (const char* name : names)
            system.push_screen((*this)[name]);
        system.calculate();
        mark();
    }
    void note_state()
    {
        std::string text = "stack";
        for (const Screen* screen : system.stack())
            text += " " + name_of(screen);
        log.push_back(text);
        // The system is busy while requests wait for the next calculate.
        log.push_back(system.is_idle() ? "idle" : "busy");
    }
};

LoggingScreen::LoggingScreen(World& world, std::string name)
    : Screen(&world.system), m_world(world), m_name(std::move(name))
{
}

void LoggingScreen::note(const char* what)
{
    m_world.log.push_back(m_name + "." + what);
}

void LoggingSystem::note(const char* what)
{
    m_world.log.push_back(std::string("sys.") + what);
}

void LoggingSystem::note(const char* what, const Screen* screen)
{
    m_world.log.push_back(std::string("sys.") + what + " " + m_world.name_of(screen));
}

struct StackCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table capture nothing and receive the World
    // as their argument.
    void (*script)(World&);
    Log expected;  // from the last mark; the runner adds the final stack and idle state
};

// Lets gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const StackCase& c, std::ostream* out)
{
    *out << c.name;
}

const StackCase stack_cases[] = {
    {"TwoPushesInOneStep",
     [](World& w) {
         w.system.push_screen(w["a"]);
         w.system.push_screen(w["b"]);
         // Both pushes are applied in one calculate, in order. a is entered, then disabled and
         // deactivated as b goes over it, and only the new top is calculated.
         w.system.calculate();
     },
     {"sys.push_requested a", "sys.push_requested b", "sys.pushed a", "a.activated", "a.enabled", "a.disabled",
      "a.deactivated", "sys.pushed b", "b.activated", "b.enabled", "sys.calculate", "b.calculate", "stack a b",
      "idle"}},
    {"RepushOfTheTop",
     [](World& w) {
         w.start_with({"a", "b"});
         w.system.push_screen(w["b"]);
         // Pushing the screen already on top still runs its covering and leaving callbacks and
         // then enters it again. The stack keeps a single entry for b.
         w.system.calculate();
     },
     {"sys.push_requested b", "b.covering", "b.request", "b.disabled", "b.deactivated", "sys.pushed b",
      "b.activated", "b.enabled", "sys.calculate", "b.calculate", "stack a b", "idle"}},
    {"ModalPushKeepsTheLowerCalculatedFirst",
     [](World& w) {
         w.start_with({"a"});
         // A modal push deactivates a without disabling it, and calculate then runs a before b.
         // The pop of the modal top reactivates a without a new enable.
         w.system.push_modal_screen(w["b"]);
         w.system.calculate();
         w.system.pop_screen();  // the modal top is not told it is covered
         w.system.calculate();
     },
     {"sys.modal_push_requested b", "a.covering", "a.request", "a.deactivated", "sys.modal_pushed b", "b.activated",
      "b.enabled", "sys.calculate", "a.calculate", "b.calculate", "sys.pop_requested", "b.request", "b.disabled",
      "b.deactivated", "sys.popped b", "a.activated", "sys.calculate", "a.calculate", "stack a", "idle"}},
    {"PopFromOnCalculateWaitsForTheNextStep",
     [](World& w) {
         w.start_with({"a", "b"});
         // The pop is requested inside b's own calculate, so b is only told covering and request
         // now. note_state still shows b on the stack and the system busy until the next calculate
         // applies the pop.
         w["b"]->when_calculated = [&w] { w.system.pop_screen(); };
         w.system.calculate();
         w.note_state();
         w.system.calculate();
     },
     {"sys.calculate", "b.calculate", "sys.pop_requested", "b.covering", "b.request", "stack a b", "busy",
      "b.disabled", "b.deactivated", "sys.popped b", "a.activated", "a.enabled", "sys.calculate", "a.calculate",
      "stack a", "idle"}},
    {"DestroyedTopQueuesAPop",
     [](World& w) {
         w.start_with({"a", "b"});
         // Destroying the top requests a pop at once and leaves a null entry, shown as _. The next
         // calculate removes it and enters a again.
         w.destroy("b");
         w.note_state();
         w.system.calculate();
     },
     {"destroy b", "sys.pop_requested", "stack a _", "busy", "sys.popped _", "a.activated", "a.enabled",
      "sys.calculate", "a.calculate", "stack a", "idle"}},
    {"DestroyedTopWithAQueuedPopAddsNone",
     [](World& w) {
         w.start_with({"a", "b"});
         w.system.pop_screen();
         w.mark();
         // A pop was already queued, so the dying top adds no second request, and only one popped
         // line follows.
         w.destroy("b");
         w.system.calculate();
     },
     {"destroy b", "sys.popped _", "a.activated", "a.enabled", "sys.calculate", "a.calculate", "stack a", "idle"}},
    {"DestroyedMiddleScreenGoesWithThePopAboveIt",
     [](World& w) {
         w.start_with({"a", "b", "c"});
         // A destroyed middle screen stays as a null entry and causes no request of its own. It
         // leaves with the next pop above it: that step pops c and then the null entry.
         w.destroy("b");
         w.system.calculate();
         w.note_state();
         w.system.pop_screen();
         w.system.calculate();
     },
     {"destroy b", "sys.calculate", "c.calculate", "stack a _ c", "idle", "sys.pop_requested", "c.covering",
      "c.request", "c.disabled", "c.deactivated", "sys.popped c", "sys.popped _", "a.activated", "a.enabled",
      "sys.calculate", "a.calculate", "stack a", "idle"}},
    {"PushRequestedFromTheHookIsAppliedBeforeCalculating",
     [](World& w) {
         // The hook requests b while a's push is being applied. b is applied in the same
         // calculate, before any screen is calculated.
         w.system.when_pushed = [&w] { w.system.push_screen(w["b"]); };
         w.system.push_screen(w["a"]);
         w.system.calculate();
     },
     {"sys.push_requested a", "sys.pushed a", "sys.push_requested b", "a.covering", "a.request", "a.activated",
      "a.enabled", "a.disabled", "a.deactivated", "sys.pushed b", "b.activated", "b.enabled", "sys.calculate",
      "b.calculate", "stack a b", "idle"}},
    {"DestroyedScreenWithAQueuedPushIsNeverReached",
     [](World& w) {
         w.start_with({"a"});
         w.system.push_screen(w["b"]);
         // b dies with its push queued: the push is dropped and no callback reaches b. a, already
         // told it would be covered, gets no new enter callbacks and is simply calculated.
         w.destroy("b");
         w.system.calculate();
     },
     {"sys.push_requested b", "a.covering", "a.request", "destroy b", "sys.calculate", "a.calculate", "stack a",
      "idle"}},
    {"ScreenDestroyedWhileItsBatchIsAppliedIsNeverReached",
     [](World& w) {
         // a's activation destroys b, whose push sits in the same batch. The rest of the batch
         // skips it, so a stays alone on top.
         w["a"]->when_activated = [&w] { w.destroy("b"); };
         w.system.push_screen(w["a"]);
         w.system.push_screen(w["b"]);
         w.system.calculate();
     },
     {"sys.push_requested a", "sys.push_requested b", "sys.pushed a", "a.activated", "destroy b", "a.enabled",
      "sys.calculate", "a.calculate", "stack a", "idle"}},
};

class ScreenStackOrder : public ::testing::TestWithParam<StackCase> {};

TEST_P(ScreenStackOrder, CallbacksRunInOrder)
{
    World world;
    GetParam().script(world);
    world.note_state();
    EXPECT_EQ(world.log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenStackOrder, ::testing::ValuesIn(stack_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenStack, TopOfANulledLastEntryIsNullAndPopOfAnEmptyStackDoesNothing)
{
    World world;
    // A pop on an empty stack is ignored, and calculate leaves the stack empty.
    world.system.pop_screen();
    world.system.calculate();
    EXPECT_TRUE(world.system.is_empty());
    world.start_with({"a"});
    EXPECT_TRUE(world["a"]->is_top());
    world.system.pop_screen();  // queued first, so the dying top asks for no second pop
    // The entry becomes null but stays: top() answers null while the stack is not empty, until
    // calculate applies the queued pop.
    world.destroy("a");
    EXPECT_EQ(world.system.top(), nullptr);
    EXPECT_FALSE(world.system.is_empty());
    world.system.calculate();
    EXPECT_TRUE(world.system.is_empty());
}

} } // namespace
