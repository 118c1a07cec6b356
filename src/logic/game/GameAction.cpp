/*
 * Implements the dispatch declared with GameAction. The sender keeps one handler list per action
 * type, a map from subscription id to list position, and a stack of cursors, one per dispatch in
 * progress; add and remove adjust those cursors so a running dispatch never holds an erased
 * iterator. A client records the handles it takes and holds the sender's life token, so it can
 * tell a destroyed sender from a live one. request_packet_sender and answer_packet_sender pass the
 * sender from the game screen to logic code through action 32.
 */
#include "logic/game/GameAction.h"

#include <utility>

#include "base/Error.h"

namespace velko::game::logic {

GamePacketSender::GamePacketSender()
    : m_lists(static_cast<std::size_t>(game_action_types)), m_life(std::make_shared<int>(0))
{
}

GamePacketSender::~GamePacketSender()
{
    // Connected clients drop every handle they hold here and forget this sender.
    send(GameAction(action_sender_destroyed));
    m_life.reset();
}

GamePacketHandle GamePacketSender::add(std::int32_t type, GameActionHandler handler)
{
    EXPECT(is_game_action_type(type));
    // An invalid type returns the empty handle (id 0); m_next_id starts at 1, so 0 is never
    // issued.
    if (!is_game_action_type(type))
        return {};
    List& list = m_lists[static_cast<std::size_t>(type)];
    const std::uint64_t id = m_next_id++;
    auto shared = std::make_shared<const GameActionHandler>(std::move(handler));
    const auto element = list.insert(list.end(), Element{id, std::move(shared)});
    m_by_id.emplace(id, Location{type, element});
    // A dispatch of this type that already passed its last handler goes on to the new one.
    for (Cursor& cursor : m_cursors) {
        // A cursor at end has finished its list. Inserting before end leaves it at end, so without
        // this step send's loop would stop before the new handler. Example: handlers A, B; B adds
        // C during the dispatch; the cursor moves to C and C runs.
        if (cursor.type == type && cursor.next == list.end())
            cursor.next = element;
    }
    return GamePacketHandle{id};
}

void GamePacketSender::remove(GamePacketHandle handle)
{
    const auto found = m_by_id.find(handle.id);
    // Unknown ids, including a second remove of the same handle, land here.
    if (found == m_by_id.end())
        return;
    const Location location = found->second;
    m_by_id.erase(found);
    List& list = m_lists[static_cast<std::size_t>(location.type)];
    const auto successor = std::next(location.element);
    for (Cursor& cursor : m_cursors) {
        // Moves any cursor off the element before erase invalidates its iterator.
        if (cursor.type == location.type && cursor.next == location.element)
            cursor.next = successor;
    }
    list.erase(location.element);
}

void GamePacketSender::send(const GameAction& action)
{
    const std::int32_t type = action.type();
    EXPECT(is_game_action_type(type));
    if (!is_game_action_type(type))
        return;
    List& list = m_lists[static_cast<std::size_t>(type)];
    // The loop reads the cursor rather than a local iterator, so add and remove can redirect it.
    m_cursors.push_back(Cursor{type, list.begin()});
    const std::size_t depth = m_cursors.size() - 1;
    // The cursor goes whatever a handler does, a throw included.
    struct Pop {
        std::vector<Cursor>& cursors;
        ~Pop() { cursors.pop_back(); }
    } pop{m_cursors};
    // By index: nested dispatches push onto the same vector and may move it.
    while (m_cursors[depth].next != list.end()) {
        const auto element = m_cursors[depth].next;
        ++m_cursors[depth].next;
        // Held here: the handler may remove its own element while it runs.
        const std::shared_ptr<const GameActionHandler> handler = element->handler;
        (*handler)(action);
    }
}

std::size_t GamePacketSender::handler_count(std::int32_t type) const
{
    return is_game_action_type(type) ? m_lists[static_cast<std::size_t>(type)].size() : 0;
}

GamePacketClient::GamePacketClient(GamePacketSender* sender)
    : m_sender(sender), m_sender_life(sender ? sender->life_token() : std::weak_ptr<void>())
{
}

GamePacketClient::~GamePacketClient()
{
    unsubscribe_all();
}

GamePacketSender* GamePacketClient::sender() const
{
    // A sender gone without telling this client (one that never heard action_sender_destroyed) is no sender.
    return m_sender_life.expired() ? nullptr : m_sender;
}

void GamePacketClient::set_sender(GamePacketSender* sender)
{
    // Sets the client unconnected before a null sender returns, so a null argument disconnects the
    // client.
    unsubscribe_all();
    if (sender == nullptr)
        return;
    m_sender = sender;
    m_sender_life = sender->life_token();
    // Captures this; the client's destructor unsubscribes, so the handler cannot outlive the
    // client.
    subscribe(action_sender_destroyed, [this](const GameAction&) { unsubscribe_all(); });
}

void GamePacketClient::subscribe(std::int32_t type, GameActionHandler handler)
{
    GamePacketSender* current = sender();
    if (current == nullptr) {
        expect_failed("m_sender");
        return;
    }
    const GamePacketHandle handle = current->add(type, std::move(handler));
    // An invalid type yields an empty handle, which is not kept.
    if (handle)
        m_handles.push_back(handle);
}

void GamePacketClient::send(const GameAction& action)
{
    GamePacketSender* current = sender();
    if (current == nullptr) {
        expect_failed("m_sender");
        return;
    }
    current->send(action);
}

void GamePacketClient::unsubscribe_all()
{
    GamePacketSender* current = sender();
    // The client is already unconnected before the removals run, and handles are removed in the
    // order they were taken.
    std::vector<GamePacketHandle> handles = std::move(m_handles);
    m_handles.clear();
    m_sender = nullptr;
    m_sender_life.reset();
    if (current == nullptr)
        return;
    for (const GamePacketHandle& handle : handles)
        current->remove(handle);
}

bool request_packet_sender(GamePacketClient& client,
                           const std::function<void(std::shared_ptr<GameAction>)>& send_action)
{
    auto data = std::make_shared<GameActionData_GamePacketSender>();
    // The dispatch is synchronous, so the record is filled, or not, when send_action returns. An
    // empty callback sends nothing and the request fails.
    if (send_action)
        send_action(std::make_shared<GameAction>(action_get_packet_sender, data));
    if (data->game_packet_sender == nullptr) {
        expect_failed("data->game_packet_sender");
        return false;
    }
    client.set_sender(data->game_packet_sender);
    return true;
}

bool answer_packet_sender(const GameAction& action, GamePacketSender& sender)
{
    if (action.type() != action_get_packet_sender)
        return false;
    const auto data = action.data<GameActionData_GamePacketSender>();
    if (!data)
        return false;
    data->game_packet_sender = &sender;
    return true;
}

} // namespace velko::game::logic
