/*
 * Tests for the game's action dispatch. A GamePacketSender keeps handlers by action type and calls
 * those of the sent type in the order they were added, even while handlers add, remove or send
 * from inside a dispatch. A GamePacketClient holds its subscriptions on one sender; it finds that
 * sender through an action_get_packet_sender request, drops its subscriptions when switched to
 * another sender or destroyed, and is disconnected when the sender announces its own destruction.
 * Actions carry shared records that listeners answer by writing into them.
 */
#include "logic/game/GameAction.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "base/FreshLogTest.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::logic;

// A sender with named handlers that note their calls in one trace.
struct Bench {
    GamePacketSender sender;
    std::string trace;
    std::map<std::string, GamePacketHandle> handles;

    // A handler that notes its name, then does its extra part.
    void add(std::int32_t type, const std::string& name, std::function<void(const GameAction&)> extra = {})
    {
        // The handler captures this, so a Bench must stay where it is once handlers are added.
        // Each name is followed by a space, which is why every expected trace ends in one.
        handles[name] = sender.add(type, [this, name, extra](const GameAction& action) {
            trace += name + " ";
            if (extra)
                extra(action);
        });
    }

    // Extra parts for add. Removes the named handler.
    std::function<void(const GameAction&)> remover(const std::string& name)
    {
        // The handle is looked up when the remover runs, not when it is made, so a remover can
        // target a handler added after it, as in removes_next.
        return [this, name](const GameAction&) { sender.remove(handles[name]); };
    }
    // Subscribes the named handler (of type 9) the first time it runs.
    std::function<void(const GameAction&)> subscriber(const std::string& name)
    {
        return [this, name](const GameAction&) {
            // The check keeps a second dispatch from subscribing D again. The add runs during a
            // dispatch, so it tests whether the new handler is reached in that same dispatch.
            if (!handles.count(name))
                add(action_take_obj, name);
        };
    }
    // Sends the action once more from inside its own dispatch, but not deeper.
    std::function<void(const GameAction&)> resender()
    {
        // The counter is shared by every copy of the lambda, so the nested dispatch sees depth 1
        // and returns instead of sending again without end.
        auto depth = std::make_shared<int>(0);
        return [this, depth](const GameAction& action) {
            if (*depth > 0)
                return;
            ++*depth;
            sender.send(action);
            --*depth;
        };
    }
};

struct DispatchCase {
    const char* name;
    std::function<void(Bench&)> setup;
    int sends;                // of type 9, one after the other
    const char* expected;     // the trace over all sends
    std::size_t handlers_left;
};

void PrintTo(const DispatchCase& c, std::ostream* out)
{
    *out << c.name;
}

class DispatchTable : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTable, CallsHandlersInOrderWhileTheListChanges)
{
    const DispatchCase& c = GetParam();
    Bench bench;
    // The cases add handlers with the literal 9, and the sends below reach them, so 9 is the type
    // of action_take_obj. The counts it takes are checked in handlers_left.
    c.setup(bench);
    for (int i = 0; i < c.sends; ++i)
        bench.sender.send(GameAction(action_take_obj));
    EXPECT_EQ(bench.trace, c.expected);
    EXPECT_EQ(bench.sender.handler_count(action_take_obj), c.handlers_left);
}

const DispatchCase k_dispatch_cases[] = {
    {"plain_order",
     [](Bench& b) {
         b.add(9, "A");
         b.add(9, "B");
         b.add(8, "other");
     },
     2, "A B A B ", 2},
    {"no_handlers", [](Bench& b) { b.add(10, "other"); }, 1, "", 0},
    {"removes_itself",
     [](Bench& b) {
         // A removes itself on the first send, so the second send starts at B: "A B C" then "B C".
         b.add(9, "A", b.remover("A"));
         b.add(9, "B");
         b.add(9, "C");
     },
     2, "A B C B C ", 2},
    {"last_removes_itself",
     [](Bench& b) {
         b.add(9, "A");
         b.add(9, "B", b.remover("B"));
     },
     2, "A B A ", 1},
    {"removes_next",
     [](Bench& b) {
         // A removes B before the dispatch reaches B, so B is skipped on the very first send, not
         // only on later ones.
         b.add(9, "A", b.remover("B"));
         b.add(9, "B");
         b.add(9, "C");
     },
     2, "A C A C ", 2},
    {"subscribes_during_dispatch",
     [](Bench& b) {
         // D is added at the end and is called in the same dispatch that added it: the first send
         // gives "A B D", and the second gives the same without a new add, leaving 3 handlers.
         b.add(9, "A", b.subscriber("D"));
         b.add(9, "B");
     },
     2, "A B D A B D ", 3},
    {"last_subscribes_during_dispatch",
     [](Bench& b) {
         b.add(9, "A");
         b.add(9, "B", b.subscriber("D"));
     },
     1, "A B D ", 3},
    {"nested_send_of_same_type",
     [](Bench& b) {
         // Outer A notes "A", then resends. The inner dispatch notes A (its extra returns at depth
         // 1) and B. The outer one then goes on at B: "A A B B".
         b.add(9, "A", b.resender());
         b.add(9, "B");
     },
     1, "A A B B ", 2},
    {"nested_dispatch_removes_a_handler",
     [](Bench& b) {
         // Trace: outer A, then inner A, B (removes C) and D, then the outer one goes on with B
         // and D. B's second removal of C hits a handle already removed. A, B and D are left.
         b.add(9, "A", b.resender());
         // Runs inside the nested dispatch first: the outer one must skip C as well.
         b.add(9, "B", b.remover("C"));
         b.add(9, "C");
         b.add(9, "D");
     },
     1, "A A B D B D ", 3},
    {"nested_dispatch_removes_the_outer_next",
     [](Bench& b) {
         b.add(9, "A", b.resender());
         // The outer dispatch waits at B while the nested one removes it: the outer goes on at C.
         b.add(9, "B", b.remover("B"));
         b.add(9, "C");
         b.add(9, "D");
     },
     1, "A A B C D C D ", 3},
    {"nested_send_of_other_type",
     [](Bench& b) {
         // The type-6 dispatch runs inside the type-9 one. F's removal of B is seen when the outer
         // dispatch goes on, so it calls C only. Two type-9 handlers are left.
         b.add(9, "A", [&b](const GameAction&) { b.sender.send(GameAction(action_foul)); });
         b.add(6, "F", b.remover("B"));
         b.add(9, "B");
         b.add(9, "C");
     },
     1, "A F C ", 2},
    {"stale_handle_leaves_newer_subscription",
     [](Bench& b) {
         b.add(9, "A");
         const GamePacketHandle stale = b.handles["A"];
         b.sender.remove(stale);
         b.add(9, "B");
         // Removing a handle a second time after a new add leaves B in place: a handle only
         // reaches its own subscription.
         b.sender.remove(stale);
     },
     1, "B ", 1},
};

INSTANTIATE_TEST_SUITE_P(GamePacketSender, DispatchTable, ::testing::ValuesIn(k_dispatch_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class GamePacketLogTest : public test_support::FreshLogTest {};

TEST_F(GamePacketLogTest, TypesOutsideTheTableAreRefused)
{
    GamePacketSender sender;
    int calls = 0;
    // Types up to 45 are accepted; 46 and -1 are refused, and the refused handlers are never
    // called.
    EXPECT_FALSE(sender.add(46, [&](const GameAction&) { ++calls; }));
    EXPECT_FALSE(sender.add(-1, [&](const GameAction&) { ++calls; }));
    EXPECT_TRUE(sender.add(45, [&](const GameAction&) { ++calls; }));
    sender.send(GameAction(46));
    sender.send(GameAction(-1));
    EXPECT_EQ(calls, 0);
    sender.send(GameAction(45));
    EXPECT_EQ(calls, 1);
    // Four lines: one for each refused add and one for each send of a refused type.
    EXPECT_EQ(log_text(), "[] error: EXPECT: is_game_action_type(type)\n"
                          "[] error: EXPECT: is_game_action_type(type)\n"
                          "[] error: EXPECT: is_game_action_type(type)\n"
                          "[] error: EXPECT: is_game_action_type(type)\n");
}

TEST_F(GamePacketLogTest, UnconnectedClientLogsAndDoesNothing)
{
    GamePacketClient client;
    int calls = 0;
    client.subscribe(action_take_obj, [&](const GameAction&) { ++calls; });
    client.send(GameAction(action_take_obj));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(client.connected());
    // Both subscribe and send log once without a sender, and nothing is called.
    EXPECT_EQ(log_text(), "[] error: EXPECT: m_sender\n[] error: EXPECT: m_sender\n");
}

TEST_F(GamePacketLogTest, SenderIsRequestedThroughAction32)
{
    GamePacketSender sender;
    GamePacketClient client;
    std::vector<std::int32_t> sent;
    const auto answering = [&](std::shared_ptr<GameAction> action) {
        sent.push_back(action->type());
        if (auto data = action->data<GameActionData_GamePacketSender>())
            data->game_packet_sender = &sender;
    };
    // The callback plays the part of whoever receives the request. It sees exactly one action, of
    // type action_get_packet_sender, and fills its record with the sender.
    EXPECT_TRUE(request_packet_sender(client, answering));
    EXPECT_EQ(sent, std::vector<std::int32_t>{action_get_packet_sender});
    EXPECT_EQ(client.sender(), &sender);
    // Once connected through the request, the client listens for the sender's destruction.
    EXPECT_EQ(sender.handler_count(action_sender_destroyed), 1u);
    EXPECT_EQ(log_text(), "");

    GamePacketClient unanswered;
    EXPECT_FALSE(request_packet_sender(unanswered, [](std::shared_ptr<GameAction>) {}));
    EXPECT_FALSE(unanswered.connected());
    // With no answer the record's pointer stays null, so the request fails, logs, and leaves the
    // client unconnected.
    EXPECT_EQ(log_text(), "[] error: EXPECT: data->game_packet_sender\n");
}

TEST(GamePacketSender, AnswerGoesOnlyIntoTheRecordOfAction32)
{
    GamePacketSender sender;
    auto record = std::make_shared<GameActionData_GamePacketSender>();
    // The sender is written only when the type is action_get_packet_sender and the action carries
    // a record. The first two calls each miss one of these and change nothing.
    EXPECT_FALSE(answer_packet_sender(GameAction(action_take_obj, record), sender));
    EXPECT_EQ(record->game_packet_sender, nullptr);
    EXPECT_FALSE(answer_packet_sender(GameAction(action_get_packet_sender), sender));
    EXPECT_TRUE(answer_packet_sender(GameAction(action_get_packet_sender, record), sender));
    EXPECT_EQ(record->game_packet_sender, &sender);

    // As the screen answers a request.
    GamePacketClient client;
    EXPECT_TRUE(request_packet_sender(
        client, [&](std::shared_ptr<GameAction> action) { EXPECT_TRUE(answer_packet_sender(*action, sender)); }));
    EXPECT_EQ(client.sender(), &sender);
}

TEST(GamePacketClient, SenderDestroyedWithConnectedClients)
{
    auto sender = std::make_unique<GamePacketSender>();
    GamePacketClient first;
    GamePacketClient second;
    first.set_sender(sender.get());
    second.set_sender(sender.get());
    int takes = 0;
    first.subscribe(action_take_obj, [&](const GameAction&) { ++takes; });
    second.subscribe(action_take_obj, [&](const GameAction&) { ++takes; });
    second.subscribe(action_foul, [&](const GameAction&) { ++takes; });
    // Each client adds one destruction handler, whatever the number of its other subscriptions.
    EXPECT_EQ(sender->handler_count(action_sender_destroyed), 2u);

    // Runs after both clients' own handlers of the same dispatch.
    std::vector<std::size_t> seen;
    int announcements = 0;
    GamePacketSender* raw = sender.get();
    sender->add(action_sender_destroyed, [&](const GameAction& action) {
        ++announcements;
        // The destruction announcement carries no record.
        EXPECT_FALSE(action.data());
        seen = {raw->handler_count(action_take_obj), raw->handler_count(action_foul),
                raw->handler_count(action_sender_destroyed)};
    });
    sender.reset();

    EXPECT_EQ(announcements, 1);
    // By the time the test's handler runs, the clients' handlers of the same dispatch have removed
    // every subscription of theirs, including their destruction handlers. Only the test's own
    // handler is left.
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 0, 1}));
    EXPECT_FALSE(first.connected());
    EXPECT_FALSE(second.connected());
    EXPECT_EQ(takes, 0);
    // The clients' destructors run at the end of scope against a freed sender: they must not touch it.
}

TEST(GamePacketClient, SecondSenderReplacesTheFirst)
{
    auto old_sender = std::make_unique<GamePacketSender>();
    GamePacketSender new_sender;
    GamePacketClient client;
    int calls = 0;
    client.set_sender(old_sender.get());
    client.subscribe(action_take_obj, [&](const GameAction&) { ++calls; });
    // Switching senders removes every handler the client had on the old one. Subscriptions are not
    // carried over, so only the +10 handler lives on the new sender.
    client.set_sender(&new_sender);
    client.subscribe(action_take_obj, [&](const GameAction&) { calls += 10; });

    EXPECT_EQ(old_sender->handler_count(action_take_obj), 0u);
    EXPECT_EQ(old_sender->handler_count(action_sender_destroyed), 0u);
    old_sender->send(GameAction(action_take_obj));
    EXPECT_EQ(calls, 0);
    // The old sender's end no longer reaches the client, which stays with the new one.
    old_sender.reset();
    EXPECT_EQ(client.sender(), &new_sender);
    new_sender.send(GameAction(action_take_obj));
    // Only the subscription made after the switch is called: 0 + 10.
    EXPECT_EQ(calls, 10);
}

TEST(GamePacketClient, DestroyedClientLeavesNoHandlers)
{
    GamePacketSender sender;
    int calls = 0;
    {
        GamePacketClient client;
        client.set_sender(&sender);
        client.subscribe(action_take_obj, [&](const GameAction&) { ++calls; });
        client.subscribe(action_bad_click, [&](const GameAction&) { ++calls; });
        client.subscribe(action_take_obj, [&](const GameAction&) { ++calls; });
        // The client's send goes through the sender and reaches both take_obj handlers, but not
        // the bad_click one.
        client.send(GameAction(action_take_obj));
        EXPECT_EQ(calls, 2);
    }
    // The client's destructor removed its three handlers and its destruction handler.
    for (std::int32_t type : {action_take_obj, action_bad_click, action_sender_destroyed})
        EXPECT_EQ(sender.handler_count(type), 0u) << type;
    sender.send(GameAction(action_take_obj));
    EXPECT_EQ(calls, 2);
}

TEST(GamePacketClient, ClientBuiltOnASenderOutlivingItIsSafe)
{
    auto sender = std::make_unique<GamePacketSender>();
    GamePacketClient client(sender.get());
    int calls = 0;
    client.subscribe(action_tip_used, [&](const GameAction&) { ++calls; });
    // A client given its sender in the constructor adds no destruction handler. Even so, it
    // reports itself unconnected once the sender is gone.
    EXPECT_EQ(sender->handler_count(action_sender_destroyed), 0u);
    client.send(GameAction(action_tip_used));
    EXPECT_EQ(calls, 1);
    sender.reset();
    EXPECT_FALSE(client.connected());
}

TEST(GameAction, TypedDataChecksTheRecordKind)
{
    auto record = std::make_shared<GameActionData_Bool>(true);
    const GameAction action(action_effects_finished_query, record);
    EXPECT_EQ(action.data<GameActionData_Bool>(), record);
    EXPECT_EQ(action.data(), record);
    // The typed data<T>() returns null when the record is of another kind, or when there is no
    // record. The untyped data() returns the record as it is.
    EXPECT_FALSE(action.data<GameActionTakeObj>());
    EXPECT_FALSE(action.data<GameActionData_BonusGoodClicks>());
    EXPECT_FALSE(GameAction(action_foul).data<GameActionData_Bool>());
}

TEST(GameAction, ListenersAnswerThroughTheSharedRecord)
{
    GamePacketSender sender;
    sender.add(action_before_take_obj, [](const GameAction& action) {
        auto data = action.data<GameActionBeforeTakeObj>();
        ASSERT_TRUE(data);
        // The record is shared, so the veto written here is what the sending code reads after send
        // returns. Item 3 is refused and item 4 keeps the default.
        if (data->task_item == 3)
            data->allowed = false;
    });
    sender.add(action_bonus_good_clicks_query, [](const GameAction& action) {
        // Each query listener adds to the prize. With this one listener a fresh record ends at
        // 250.
        action.data<GameActionData_BonusGoodClicks>()->prize += 250;
    });

    auto vetoed = std::make_shared<GameActionBeforeTakeObj>(nullptr, 3);
    auto allowed = std::make_shared<GameActionBeforeTakeObj>(nullptr, 4);
    sender.send(GameAction(action_before_take_obj, vetoed));
    sender.send(GameAction(action_before_take_obj, allowed));
    EXPECT_FALSE(vetoed->allowed);
    EXPECT_TRUE(allowed->allowed);

    auto prize = std::make_shared<GameActionData_BonusGoodClicks>();
    sender.send(GameAction(action_bonus_good_clicks_query, prize));
    EXPECT_EQ(prize->prize, 250);
}

TEST(GameAction, RecordsStartWithTheValuesTheyAreSentWith)
{
    // These defaults are the answers a sender gets when no listener writes into the record: not a
    // task item, allowed, not acknowledged, no prize.
    EXPECT_EQ(GameActionBeforeTakeObj().task_item, -1);
    EXPECT_TRUE(GameActionBeforeTakeObj().allowed);
    EXPECT_FALSE(GameActionDynObjUnlock().acknowledged);
    EXPECT_TRUE(GameActionData_BadClick().count);
    EXPECT_TRUE(GameActionData_BadClick().reset);
    EXPECT_TRUE(GameActionData_OnClick().pass_on);
    EXPECT_TRUE(GameActionData_TakeObjScorePrize(5).flag);
    EXPECT_EQ(GameActionData_GamePacketSender().game_packet_sender, nullptr);
    EXPECT_EQ(GameActionData_BonusWithoutTips().prize, 0);
}

} } // namespace
