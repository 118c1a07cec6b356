/*
 * Holds one player's campaign record and writes it to a binary stream field by field; read must
 * take the fields in exactly the order write lays them down. Reading builds each part in a local
 * first and moves it in only while the stream stays usable, so a truncated stream leaves the later
 * fields as they were. The player keeps the campaign and packet sender given by attach. It hands
 * them to its progress on attach and on set_campaign, and after reading a progress back when both
 * are set.
 */
#include "campaign/CampaignPlayer.h"

#include <ostream>

#include "campaign/Campaign.h"
#include "campaign/CampaignProgress.h"
#include "base/Error.h"
#include "base/Factory.h"
#include "base/Log.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/game/Game.h"
#include "platform/Guid.h"

namespace velko::game::core {

namespace {

velko::Factory<CampaignPlayer> s_factory(CampaignPlayer::type_name);

// This is the first byte of every record written here; readers skip it without comparing.
constexpr std::uint8_t version = 0;
// A nibble's value indexes this text, so 0 gives '1', 9 gives '0', and 10 to 15 give 'A' to 'F';
// this is not the usual hex digit order.
constexpr std::string_view folder_alphabet = "1234567890ABCDEF";
constexpr std::size_t folder_id_length = 32;

// Reads and ignores a version byte.
bool skip_version(io::IStream& in)
{
    std::uint8_t ignored = 0;
    return in.read(ignored);
}

template <std::size_t N>
void write_words(io::OStream& out, const std::array<std::uint32_t, N>& words)
{
    for (std::uint32_t word : words)
        out << word;
}

// Into a copy first, so that a short read leaves the block as it was.
template <std::size_t N>
bool read_words(io::IStream& in, std::array<std::uint32_t, N>& words)
{
    std::array<std::uint32_t, N> read{};
    for (std::uint32_t& word : read)
        if (!in.read(word))
            return false;
    words = read;
    return true;
}

} // namespace

// Found by the stream's container readers and writers.
io::OStream& operator<<(io::OStream& out, const TutorLessonState& lesson)
{
    // done is written before shown_count, and operator>> below must keep the same order.
    return out << lesson.done << lesson.shown_count;
}

io::IStream& operator>>(io::IStream& in, TutorLessonState& lesson)
{
    return in >> lesson.done >> lesson.shown_count;
}

// ---- LevelMark, PlayerSaveSlot ------------------------------------------------------------------

void LevelMark::apply(logic::Game& game) const
{
    game.set_lives(first);
    game.set_second_mark_value(second);
}

void LevelMark::write(io::OStream& out) const
{
    out << version << first << second;
}

void LevelMark::read(io::IStream& in)
{
    LevelMark read;
    if (skip_version(in) && in.read(read.first) && in.read(read.second))
        *this = read;
}

void PlayerSaveSlot::clear()
{
    // flag_b and values keep whatever they held.
    first = second = third = 0;
    flag_a = false;
}

void PlayerSaveSlot::write(io::OStream& out) const
{
    // second is written before first, and read takes them in that same order; changing the order
    // on only one side would swap the two fields in saved data.
    out << version << second << first << third << flag_a << flag_b << values;
}

void PlayerSaveSlot::read(io::IStream& in)
{
    PlayerSaveSlot read;
    if (skip_version(in) && in.read(read.second) && in.read(read.first) && in.read(read.third) &&
        in.read(read.flag_a) && in.read(read.flag_b)) {
        in >> read.values;
        // values is read with the stream operator, which returns no result of its own, so the
        // stream's state decides whether the slot is taken.
        if (in.usable())
            *this = std::move(read);
    }
}

// ---- Folder ids ----------------------------------------------------------------------------------

std::string guid_to_folder_id(const std::array<std::uint8_t, 16>& guid)
{
    std::string id;
    id.reserve(folder_id_length);
    // The sixteen bytes are taken as four little-endian words, and each word is written low nibble
    // first, giving 4 × 8 = 32 characters. For example, bytes 01 00 00 00 make the word 1, whose
    // nibbles 1,0,0,0,0,0,0,0 come out as "21111111".
    for (std::size_t word_at = 0; word_at < guid.size(); word_at += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i)
            word |= std::uint32_t{guid[word_at + i]} << (8 * i);
        for (int nibble = 0; nibble < 8; ++nibble, word >>= 4)
            id += folder_alphabet[word & 0xF];
    }
    return id;
}

bool is_valid_folder_id(std::string_view id)
{
    // The alphabet holds only upper-case letters, so any id with a lower-case letter is refused.
    return id.size() == folder_id_length && id.find_first_not_of(folder_alphabet) == std::string_view::npos;
}

// ---- CampaignPlayer -------------------------------------------------------------------------------

CampaignPlayer::CampaignPlayer() = default;
CampaignPlayer::CampaignPlayer(const CampaignPlayer&) = default;
CampaignPlayer& CampaignPlayer::operator=(const CampaignPlayer&) = default;
CampaignPlayer::~CampaignPlayer() = default;

void CampaignPlayer::write(io::OStream& out) const
{
    out << version << m_reserved_flag << m_save_folder_id;
    m_mode_statistics[0].write(out);
    m_mode_statistics[1].write(out);
    out << m_last_level_won;
    m_level_mark.write(out);
    m_extra_statistics.write(out);
    write_statistics_map(out, m_statistics_map);
    out << m_game_mode << m_single_mode_opened;
    write_words(out, m_reserved_a);
    m_save_slots[0].write(out);
    m_save_slots[1].write(out);
    write_words(out, m_reserved_b);
    out << m_reserved_word;
    write_words(out, m_reserved_triple);
    out << m_lessons << m_dialog_answers;
    io::write_shared_ptr(out, m_progress);
    out.write_count(m_trophies.size());
    for (const Trophy& trophy : m_trophies)
        out << trophy.first << trophy.second;
}

void CampaignPlayer::read(io::IStream& in)
{
    // Each item goes to its field only when read whole; reading ends at the first that is not.
    if (!skip_version(in) || !in.read(m_reserved_flag))
        return;
    std::string folder_id;
    if (!in.read_string(folder_id))
        return;
    m_save_folder_id = std::move(folder_id);
    for (GameStatistics& statistics : m_mode_statistics) {
        statistics.read(in);
        if (!in.usable())
            return;
    }
    if (!in.read(m_last_level_won))
        return;
    // Both are read straight into their fields; LevelMark::read keeps the old mark on a short
    // read, and the usable check after both stops the rest.
    m_level_mark.read(in);
    m_extra_statistics.read(in);
    if (!in.usable())
        return;
    StatisticsMap map;
    read_statistics_map(in, map);
    if (!in.usable())
        return;
    m_statistics_map = std::move(map);
    if (!in.read(m_game_mode) || !in.read(m_single_mode_opened) || !read_words(in, m_reserved_a))
        return;
    for (PlayerSaveSlot& slot : m_save_slots) {
        slot.read(in);
        if (!in.usable())
            return;
    }
    if (!read_words(in, m_reserved_b) || !in.read(m_reserved_word) || !read_words(in, m_reserved_triple))
        return;
    std::vector<TutorLessonState> lessons;
    in >> lessons;
    if (!in.usable())
        return;
    m_lessons = std::move(lessons);
    std::set<std::string> answers;
    in >> answers;
    if (!in.usable())
        return;
    m_dialog_answers = std::move(answers);
    std::shared_ptr<CampaignProgressBase> progress;
    io::read_shared_ptr(in, progress);
    if (!in.usable())
        return;
    m_progress = std::move(progress);
    // A progress read back knows no campaign yet. It is attached here only when both the campaign
    // and the sender were already set; otherwise a later attach does it.
    if (m_progress && m_campaign && m_packets_sender)
        m_progress->attach(m_campaign, m_packets_sender);
    std::uint32_t count = 0;
    if (!in.read_count(count, false))
        return;
    // The old trophies are dropped only once the count has been read; a short read inside the list
    // leaves the trophies read before it.
    m_trophies.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        Trophy trophy;
        if (!in.read(trophy.first) || !in.read(trophy.second))
            return;
        m_trophies.insert(trophy);
    }
}

void CampaignPlayer::attach(const CampaignBase* campaign, logic::GamePacketSender* sender)
{
    m_campaign = campaign;
    m_packets_sender = sender;
    // Both are stored even when there is no progress, so that a progress read later or created by
    // set_campaign receives them.
    if (m_progress)
        m_progress->attach(campaign, sender);
}

void CampaignPlayer::set_campaign(const CampaignBase* campaign)
{
    m_campaign = campaign;
    // Both checks only report: with a null sender, the new progress is still created and attached
    // with that null.
    EXPECT(m_packets_sender);
    EXPECT(campaign);
    if (campaign == nullptr)
        return;
    // The previous progress is replaced, and the dialog answers and trophies are cleared with it.
    // Creation must come before add_start_torch, which expects m_progress.
    m_progress = campaign->create_progress();
    m_progress->attach(campaign, m_packets_sender);
    m_progress->reset(*campaign);
    m_dialog_answers.clear();
    add_start_torch();
    m_trophies.clear();
}

void CampaignPlayer::add_start_torch()
{
    EXPECT(m_progress);
    if (m_progress)
        m_progress->add_key(1, "torch");
}

std::string CampaignPlayer::save_folder_id()
{
    // An empty id simply gets a new one below. A non-empty id that fails the form check is logged
    // and replaced the same way.
    if (!m_save_folder_id.empty() && !is_valid_folder_id(m_save_folder_id)) {
        error_log() << "The player's save folder id \"" << m_save_folder_id
                    << "\" is not one; the player gets a new save folder" << std::endl;
        m_save_folder_id.clear();
    }
    if (m_save_folder_id.empty())
        m_save_folder_id = guid_to_folder_id(platform::new_guid());
    // Both modes share the stored id; any mode other than 0 gets it with "S" appended, making 33
    // characters.
    return m_game_mode == 0 ? m_save_folder_id : m_save_folder_id + "S";
}

bool CampaignPlayer::last_level_won() const
{
    // Only mode 0 keeps this flag and the level mark: in other modes reads give false and the
    // setters do nothing.
    return m_game_mode == 0 && m_last_level_won;
}

void CampaignPlayer::set_last_level_won(bool won)
{
    if (m_game_mode == 0)
        m_last_level_won = won;
}

void CampaignPlayer::set_last_level_mark(const LevelMark& mark)
{
    if (m_game_mode == 0)
        m_level_mark = mark;
}

bool CampaignPlayer::lesson_done(std::uint32_t lesson) const
{
    // A lesson never touched answers false, or 0 shown, without growing the list.
    return lesson < m_lessons.size() && m_lessons[lesson].done;
}

std::int32_t CampaignPlayer::lesson_shown_count(std::uint32_t lesson) const
{
    return lesson < m_lessons.size() ? m_lessons[lesson].shown_count : 0;
}

void CampaignPlayer::mark_lesson_done(std::uint32_t lesson)
{
    // The list grows to reach the index: mark_lesson_done(5) on an empty list makes six lessons,
    // with 0 to 4 default-constructed.
    if (lesson >= m_lessons.size())
        m_lessons.resize(std::size_t{lesson} + 1);
    m_lessons[lesson].done = true;
}

void CampaignPlayer::count_lesson_shown(std::uint32_t lesson)
{
    if (lesson >= m_lessons.size())
        m_lessons.resize(std::size_t{lesson} + 1);
    ++m_lessons[lesson].shown_count;
}

GameStatistics& CampaignPlayer::mode_statistics(std::uint32_t mode)
{
    return m_mode_statistics[mode_index_(mode)];
}

PlayerSaveSlot& CampaignPlayer::save_slot(std::uint32_t mode)
{
    return m_save_slots[mode_index_(mode)];
}

void CampaignPlayer::set_progress(std::shared_ptr<CampaignProgressBase> progress)
{
    m_progress = std::move(progress);
}

std::uint32_t CampaignPlayer::mode_index_(std::uint32_t mode) const
{
    // An out-of-range mode is reported and falls back to index 0, so the call reads and changes
    // the first mode's statistics or save slot.
    EXPECT(mode < game_modes);
    return mode < game_modes ? mode : 0;
}

} // namespace velko::game::core
