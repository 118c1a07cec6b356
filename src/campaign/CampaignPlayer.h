#pragma once
// What a profile knows of its player's games: the game mode, the campaign progress, statistics per
// mode, the tutorial lessons, the trophies bought, the dialog answers chosen, the carry-over from a
// won level to the next, and the name of the player's save folder. Kept in the profile under its
// stored name (type_name) and saved with the profiles file.
//
// Stored form, little-endian (strings a u32 length and the bytes): u8 0; u8 reserved flag; folder
// id; mode statistics 0 and 1; u8 last level won; level mark (u8 0, i32, i32); extra statistics;
// statistics map; u32 game mode; u8 single mode opened; 72 u32 reserved; save slots 0 and 1 (u8 0,
// u32 second, u32 first, u32 third, u8 flag A, u8 flag B, u32 count, u32 values); 24 u32 reserved;
// u32 reserved; 3 u32 reserved; lessons (u32 count; per lesson u8 done, i32 shown); dialog answers
// (u32 count, strings); the progress as a shared pointer record; trophies (u32 count; i32 slot,
// i32 trophy). Vector counts may be the escape 0xFFFFFFFE followed by the real count.
//
// Campaign and packet sender are the session's; neither is saved. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "campaign/GameStatistics.h"
#include "campaign/ProfileProperty.h"

namespace velko::game::logic {
class Game;
class GamePacketSender;
} // namespace velko::game::logic

namespace velko::game::core {

class CampaignBase;
class CampaignProgressBase;

// The two values a won campaign level hands to the next game: its lives and the value after them.
struct LevelMark {
    std::int32_t first = 0;
    std::int32_t second = 0;

    LevelMark() = default;
    LevelMark(std::int32_t first_, std::int32_t second_) : first(first_), second(second_) {}

    void apply(logic::Game& game) const;
    void write(io::OStream& out) const;
    void read(io::IStream& in);

    bool operator==(const LevelMark&) const = default;
};

// Kept, stored and copied; only clear gives it a meaning.
struct PlayerSaveSlot {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    bool flag_a = true;
    bool flag_b = true;
    std::vector<std::uint32_t> values;

    // The three words 0 and flag A off; flag B and the values stay.
    void clear();
    void write(io::OStream& out) const;
    void read(io::IStream& in);

    bool operator==(const PlayerSaveSlot&) const = default;
};

struct TutorLessonState {
    bool done = false;
    std::int32_t shown_count = 0;

    bool operator==(const TutorLessonState&) const = default;
};

io::OStream& operator<<(io::OStream& out, const TutorLessonState& lesson);
io::IStream& operator>>(io::IStream& in, TutorLessonState& lesson);

// The 16 bytes as four little-endian words, each written lowest nibble first through the alphabet
// "1234567890ABCDEF" (index 0 gives '1', 9 gives '0'): 32 characters.
std::string guid_to_folder_id(const std::array<std::uint8_t, 16>& guid);
// Whether a stored folder id can be joined into paths: 32 characters of that alphabet.
bool is_valid_folder_id(std::string_view id);

class CampaignPlayer : public ProfileProperty {
public:
    static constexpr const char* type_name = "class velko::game::core::CampaignPlayer";
    static constexpr std::uint32_t game_modes = 2;
    using Trophy = std::pair<std::int32_t, std::int32_t>;  // (slot index, trophy index)

    CampaignPlayer();
    // Copies every field, the session's pointers too; the copy shares the progress.
    CampaignPlayer(const CampaignPlayer&);
    CampaignPlayer& operator=(const CampaignPlayer&);
    ~CampaignPlayer() override;

    void write(io::OStream& out) const override;
    // Stops at the first item the stream cannot give; the items before it are kept, the later ones
    // stay as they were. A progress read is attached when campaign and sender are.
    void read(io::IStream& in) override;

    // Keeps both and hands them to the progress when there is one.
    void attach(const CampaignBase* campaign, logic::GamePacketSender* sender);
    // Starts the campaign afresh: a new progress of its kind, attached and reset, holding the key
    // "torch"; no dialog answers, no trophies. Mode, statistics, lessons, slots and the folder id
    // stay. Without a sender, an EXPECT "m_packets_sender" and the progress goes on without one.
    void set_campaign(const CampaignBase* campaign);
    void add_start_torch();

    // The save folder's name, made from a new id on first use and kept; "S" appended in single mode.
    // A stored id that is not one (a damaged or edited save) is logged and replaced, since it is
    // joined into paths that are deleted recursively.
    std::string save_folder_id();
    const std::string& stored_folder_id() const { return m_save_folder_id; }

    // Campaign mode only: in single mode the flag reads false and neither setter changes anything.
    bool last_level_won() const;
    void set_last_level_won(bool won);
    void set_last_level_mark(const LevelMark& mark);
    const LevelMark& level_mark() const { return m_level_mark; }

    // Past the end of the list: not done, shown 0, and the list does not grow.
    bool lesson_done(std::uint32_t lesson) const;
    std::int32_t lesson_shown_count(std::uint32_t lesson) const;
    // Both grow the list to lesson + 1 entries when needed.
    void mark_lesson_done(std::uint32_t lesson);
    void count_lesson_shown(std::uint32_t lesson);
    const std::vector<TutorLessonState>& lessons() const { return m_lessons; }
    void set_lessons(std::vector<TutorLessonState> lessons) { m_lessons = std::move(lessons); }

    void add_trophy(const Trophy& trophy) { m_trophies.insert(trophy); }
    const std::set<Trophy>& trophies() const { return m_trophies; }
    void add_dialog_answer(const std::string& answer) { m_dialog_answers.insert(answer); }
    const std::set<std::string>& dialog_answers() const { return m_dialog_answers; }

    // Mode 0 or 1; another mode is an EXPECT and answers mode 0's.
    GameStatistics& mode_statistics(std::uint32_t mode);
    PlayerSaveSlot& save_slot(std::uint32_t mode);

    std::uint32_t game_mode() const { return m_game_mode; }
    void set_game_mode(std::uint32_t mode) { m_game_mode = mode; }
    bool single_mode_opened() const { return m_single_mode_opened; }
    void set_single_mode_opened(bool opened) { m_single_mode_opened = opened; }
    const std::shared_ptr<CampaignProgressBase>& progress() const { return m_progress; }
    void set_progress(std::shared_ptr<CampaignProgressBase> progress);

    const CampaignBase* campaign() const { return m_campaign; }
    logic::GamePacketSender* packets_sender() const { return m_packets_sender; }

private:
    std::uint32_t mode_index_(std::uint32_t mode) const;

    const CampaignBase* m_campaign = nullptr;
    logic::GamePacketSender* m_packets_sender = nullptr;
    bool m_reserved_flag = true;
    std::string m_save_folder_id;
    bool m_last_level_won = false;
    LevelMark m_level_mark;
    std::array<GameStatistics, game_modes> m_mode_statistics;
    GameStatistics m_extra_statistics;
    StatisticsMap m_statistics_map;
    std::uint32_t m_game_mode = 0;
    bool m_single_mode_opened = false;
    std::array<std::uint32_t, 72> m_reserved_a{};
    std::array<PlayerSaveSlot, game_modes> m_save_slots;
    std::array<std::uint32_t, 24> m_reserved_b{};
    std::uint32_t m_reserved_word = 0;
    std::array<std::uint32_t, 3> m_reserved_triple{};
    std::vector<TutorLessonState> m_lessons;
    std::set<std::string> m_dialog_answers;
    std::shared_ptr<CampaignProgressBase> m_progress;
    std::set<Trophy> m_trophies;
};

} // namespace velko::game::core
