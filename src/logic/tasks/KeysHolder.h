#pragma once
// Answers the questions about the keys the player holds. Taken items enter the player's key list
// in the campaign data; an object data entry carries the keys its item opens.
//
// Also the light-source table: which compound object is the game's light source, which item
// completes it and which object lights it.
#include <cstdint>
#include <string>

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {

class Game;
class ObjsDataManager;

class KeysHolder {
public:
    static constexpr unsigned char version = 0;

    explicit KeysHolder(Game* game) : m_game(game) {}
    KeysHolder(const KeysHolder&) = delete;
    KeysHolder& operator=(const KeysHolder&) = delete;

    // Without campaign data (logged by the game) these change nothing and answer false.
    void add_key(const std::string& name);
    // False, with nothing changed, when the player holds no such name.
    bool remove_key(const std::string& name);
    // The player's key list has an entry with exactly that name.
    bool has_key(const std::string& name) const;
    // Removes one count of the first held entry whose object data carries the key; false when no
    // held entry does. Held names that are no object data name are skipped.
    bool use_key_for(const std::string& key_name);
    // The same search, removing nothing.
    bool holds_key_for(const std::string& key_name) const;

    // The version byte only.
    void write(io::OStream& out) const;
    void read(io::IStream& in);

private:
    // The first held entry carrying the key; empty when none.
    std::string find_holder_(const std::string& key_name) const;

    Game* m_game;  // not owned
};

// The game's one light-source compound object, built from the objects data on first use and built
// again on every call while it is incomplete (any field empty).
struct LightObjsTable {
    std::string item;               // the item that completes the compound
    std::string compound_name;      // the compound's object data
    std::string lighter_name;       // the first object (name order) carrying the light's turn-on key
    std::string main_presentation;  // the compound's main presentation
    std::string lit_presentation;   // the presentation of its single state, the lit one

    bool complete() const;

    // The process-wide table, rebuilt from the data while incomplete.
    static const LightObjsTable& get(const ObjsDataManager& data);
    // Builds a table from the data without touching the process-wide one.
    static LightObjsTable build(const ObjsDataManager& data);
    // Empties the process-wide table, so that the next get builds it again (after the objects data
    // was read anew).
    static void forget();
};

} // namespace velko::game::logic
