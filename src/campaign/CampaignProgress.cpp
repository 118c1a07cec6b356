/*
 * Implements campaign progress. The base class keeps the current level, keys, counters, scores,
 * done actions and a chapter-by-level table of records; the graph and random-level kinds write
 * their own version byte, then the base form, then the records, and each decides which levels to
 * offer. Every record lookup goes through level_record, which grows the table only for ids the
 * attached campaign has and otherwise hands back a throwaway record. attach and reset end with
 * drop_unknown_ids_, which the random kind extends to its chosen id. on_action_done advances a
 * record and, once current_chapter finds no open chapter, sends action_level_result_stored.
 */
#include "campaign/CampaignProgress.h"

#include <algorithm>

#include "campaign/Campaign.h"
#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Factory.h"
#include "base/Stream.h"
#include "logic/game/GameAction.h"
#include "logic/game/SkinServices.h"
#include "platform/CrtRandom.h"

namespace velko::game::core {

namespace {

// These register the two kinds under the class names their saved form carries, so a stored
// progress can be made as the right kind before it is read.
velko::Factory<CampaignGraphProgress> s_graph_factory("class velko::game::core::CampaignGraphProgress");
velko::Factory<CampaignRandomLevelProgress> s_random_factory("class velko::game::core::CampaignRandomLevelProgress");

// Read-only debug switch: when on, new level records and the money set by reset start at
// infinite_score instead of 0 and the skin value.
fenwix::ConfigValueReadOnly<bool> s_score_initial_infinity("debug/@score_initial_infinity", false);

constexpr std::int32_t infinite_score = 1000000000;
// Each saved key and record starts with its own version.
constexpr std::uint8_t entry_version = 0;

using logic::KeyEntry;

LevelRecord new_level_record()
{
    LevelRecord record;
    if (s_score_initial_infinity.value())
        record.level_score = infinite_score;
    return record;
}

// Money at reset; with no common skin this logs an EXPECT and gives 0.
std::int32_t score_initial()
{
    const logic::SkinServicesPtr skin = logic::common_skin();
    if (!skin) {
        expect_failed("common_skin()");
        return 0;
    }
    return skin->int_value("menu/game", "score_initial");
}

// Scores wrap as the 32-bit sums they are; no amount can make them undefined.
void add_wrapping(std::int32_t& value, std::int32_t amount, int sign)
{
    // Doing the sum in unsigned keeps overflow defined: value 2147483647 plus amount 1 gives
    // 0x80000000, which reads back as -2147483648.
    const auto a = static_cast<std::uint32_t>(amount);
    const auto v = static_cast<std::uint32_t>(value);
    value = static_cast<std::int32_t>(sign < 0 ? v - a : v + a);
}

// Events 0 to 4 raise the scores, 5 to 7 lower them; any other changes nothing.
bool is_increase(logic::ScoreEvent event)
{
    // Negative event values fall outside both ranges and so change nothing.
    const auto value = static_cast<std::int32_t>(event);
    return value >= 0 && value <= static_cast<std::int32_t>(logic::ScoreEvent::coin_prize);
}

// trophy_purchase is in this range; dec_score tests for it before this check, so it touches money
// alone.
bool is_decrease(logic::ScoreEvent event)
{
    const auto value = static_cast<std::int32_t>(event);
    return value >= static_cast<std::int32_t>(logic::ScoreEvent::foul_penalty) &&
           value <= static_cast<std::int32_t>(logic::ScoreEvent::trophy_purchase);
}

void write_id(io::OStream& out, const PooledString& id)
{
    out.write_string(id.view());
}

// The id is rebuilt from the stored text; nothing here checks that it names a level.
void read_id(io::IStream& in, PooledString& id)
{
    std::string text;
    in.read_string(text);
    id = PooledString(text);
}

void write_key(io::OStream& out, const KeyEntry& key)
{
    out << entry_version << key.name << key.count;
}

// The version byte is read and ignored, so every version is read the same way.
void read_key(io::IStream& in, KeyEntry& key)
{
    std::uint8_t stored_version = 0;
    in >> stored_version >> key.name >> key.count;
}

void write_done(io::OStream& out, const DoneAction& done)
{
    write_id(out, done.level_id);
    out << done.action_index;
}

void read_done(io::IStream& in, DoneAction& done)
{
    read_id(in, done.level_id);
    in >> done.action_index;
}

void write_record(io::OStream& out, const LevelRecord& record)
{
    out << entry_version << record.completed << record.level_score << record.level_time << record.action_index;
}

void read_record(io::IStream& in, LevelRecord& record)
{
    std::uint8_t stored_version = 0;
    in >> stored_version >> record.completed >> record.level_score >> record.level_time >> record.action_index;
}

void write_row(io::OStream& out, const std::vector<LevelRecord>& row)
{
    io::detail::write_elements(out, row, write_record);
}

void read_row(io::IStream& in, std::vector<LevelRecord>& row)
{
    io::detail::read_elements<LevelRecord>(in, row, true, read_record);
}

// add_key keeps one entry per name, so the first match is the only one.
logic::KeyEntries::iterator find_key(logic::KeyEntries& keys, const std::string& name)
{
    return std::find_if(keys.begin(), keys.end(), [&](const KeyEntry& key) { return key.name == name; });
}

// Valid (chapter, level) of an id the campaign made: indexes into the record rows.
std::pair<std::size_t, std::size_t> record_index(const PooledString& level_id)
{
    // level_record calls this only after has_level accepts the id; stored_record_ checks both
    // indexes against the table, so a pair outside it gives null there.
    const auto [chapter, level] = parse_int_pair(level_id.view());
    return {static_cast<std::size_t>(chapter), static_cast<std::size_t>(level)};
}

} // namespace

// ---- CampaignProgressBase: saved form ----------------------------------------------------------

CampaignProgressBase::~CampaignProgressBase() = default;

void CampaignProgressBase::write(io::OStream& out) const
{
    // Base form only; each kind writes its version before this and its records after.
    out << version;
    write_id(out, m_level_id_curr);
    out << m_play_time;
    io::detail::write_elements(out, m_keys, write_key);
    out << m_extra_count << m_fouls_left << m_money << m_total_score;
    io::detail::write_elements(out, m_done_actions, write_done);
}

void CampaignProgressBase::read(io::IStream& in)
{
    std::uint8_t stored_version = 0;
    in >> stored_version;
    read_id(in, m_level_id_curr);
    in >> m_play_time;
    io::detail::read_elements<KeyEntry>(in, m_keys, true, read_key);
    in >> m_extra_count >> m_fouls_left >> m_money >> m_total_score;
    // Version 0 had no done list.
    if (stored_version == 0)
        m_done_actions.clear();
    else
        io::detail::read_elements<DoneAction>(in, m_done_actions, true, read_done);
}

// Outer count is the number of chapters, then each row carries its own count, so rows may differ
// in length.
void CampaignProgressBase::write_level_records_(io::OStream& out) const
{
    io::detail::write_elements(out, m_level_records, write_row);
}

void CampaignProgressBase::read_level_records_(io::IStream& in)
{
    io::detail::read_elements<std::vector<LevelRecord>>(in, m_level_records, true, read_row);
}

// ---- CampaignProgressBase: the campaign --------------------------------------------------------

void CampaignProgressBase::attach(const CampaignBase* campaign, logic::GamePacketSender* sender)
{
    // Both pointers are set before the check so unknown ids are judged against the new campaign;
    // with a null campaign nothing is dropped.
    m_campaign = campaign;
    m_packets_sender = sender;
    drop_unknown_ids_();
}

const CampaignBase* CampaignProgressBase::campaign() const
{
    // Logs but still returns null; every caller here checks for that.
    if (m_campaign == nullptr)
        expect_failed("m_campaign");
    return m_campaign;
}

template <class Campaign>
const Campaign* CampaignProgressBase::campaign_as_(const char* condition) const
{
    const CampaignBase* attached = campaign();
    if (attached == nullptr)
        return nullptr;
    // When nothing is attached campaign() has already logged, so only a campaign of another kind
    // logs the condition here.
    const auto* kind = dynamic_cast<const Campaign*>(attached);
    if (kind == nullptr)
        expect_failed(condition);
    return kind;
}

void CampaignProgressBase::drop_unknown_id_(PooledString& level_id) const
{
    // Kept when empty, when there is no campaign to judge by, or when the campaign has the level.
    if (level_id.empty() || m_campaign == nullptr || m_campaign->has_level(level_id.view()))
        return;
    expect_failed(("campaign().has_level(level_id), level_id = " + level_id.str()).c_str());
    level_id = PooledString();
}

void CampaignProgressBase::drop_unknown_ids_()
{
    drop_unknown_id_(m_level_id_curr);
}

void CampaignProgressBase::reset(const CampaignBase& campaign)
{
    // Only the campaign changes; the sender stays as attached.
    m_campaign = &campaign;
    m_level_id_curr = PooledString();
    m_play_time = 0.0f;
    m_keys.clear();
    m_extra_count = 0;
    m_fouls_left = campaign.num_fouls_for_level();
    m_money = s_score_initial_infinity.value() ? infinite_score : score_initial();
    m_total_score = 0;
    m_done_actions.clear();
    m_level_records.clear();
    // The current id is already empty here, so this can drop only a kind's own ids, such as the
    // random kind's chosen level, when the new campaign lacks it.
    drop_unknown_ids_();
}

void CampaignProgressBase::set_level_id_curr(const PooledString& level_id)
{
    m_level_id_curr = level_id;
}

void CampaignProgressBase::close_level(const PooledString& level_id)
{
    // The closed action is sent even when the id does not match; the mismatch is only logged and
    // the current level is cleared regardless.
    if (m_packets_sender == nullptr)
        expect_failed("m_packets_sender");
    else
        m_packets_sender->send(logic::GameAction(logic::action_level_closed));
    if (m_level_id_curr != level_id)
        expect_failed("level_id_curr() == level_id");
    m_level_id_curr = PooledString();
}

void CampaignProgressBase::on_action_started(const PooledString&, std::uint32_t) {}

void CampaignProgressBase::on_action_failed(const PooledString&, std::uint32_t) {}

void CampaignProgressBase::on_action_done(const PooledString& level_id, std::uint32_t action_index)
{
    // Both checks only log; the action is still recorded below.
    if (m_level_id_curr != level_id)
        expect_failed("level_id_curr() == level_id_base");
    if (level_action_index(level_id) != action_index)
        expect_failed("level_action_index(level_id_base) == action_index");

    const CampaignBase* attached = campaign();
    // With no campaign, level_record hands out the throwaway record, so nothing here is kept.
    const std::size_t actions = attached ? attached->level(level_id).actions().size() : 0;
    LevelRecord& record = level_record(level_id);
    // Example: a level of 3 actions with action_index 2; doing action 2 sets it to 3, equal to
    // actions, so the level is completed.
    if (action_index != record.action_index) {
        expect_failed("action_index == action_index_");
    } else {
        record.action_index = action_index + 1;
        if (record.action_index == actions)
            record.completed = true;
    }
    // Noted even when the index check above failed.
    m_done_actions.push_back({level_id, action_index});

    // The end of the campaign is told once, by the action that completed its last level; a
    // campaign of the other kind tells nothing.
    if (current_chapter() != nullptr || attached == nullptr || !fits_(*attached))
        return;
    // Reached only when current_chapter, evaluated after this action's update, found no
    // uncompleted level in a campaign of this kind.
    if (m_packets_sender == nullptr) {
        expect_failed("m_packets_sender");
        return;
    }
    m_packets_sender->send(logic::GameAction(logic::action_level_result_stored));
}

std::size_t CampaignProgressBase::open_chapter_(const CampaignBase& campaign)
{
    // Chapters are scanned in order and each scanned id gets a record made. Example: chapter 0 all
    // completed and chapter 1 level 0 not gives 1.
    for (std::size_t chapter = 0; chapter < campaign.chapters_num(); ++chapter) {
        for (std::size_t level = 0; level < campaign.levels_num(chapter); ++level) {
            const PooledString id = make_level_id(static_cast<std::int32_t>(chapter), static_cast<std::int32_t>(level));
            if (!level_record(id).completed)
                return chapter;
        }
    }
    return no_chapter;
}

template <class Campaign>
const ChapterDescriptor* CampaignProgressBase::chapter_of_(const Campaign* campaign)
{
    if (campaign == nullptr)
        return nullptr;
    const std::size_t chapter = open_chapter_(*campaign);
    // no_chapter is the largest size_t, so it never passes this bound and yields null.
    return chapter < campaign->chapters().size() ? &campaign->chapters()[chapter] : nullptr;
}

// ---- CampaignProgressBase: records and play time -----------------------------------------------

LevelRecord& CampaignProgressBase::level_record(const PooledString& level_id)
{
    const CampaignBase* attached = campaign();
    // When no campaign is attached, campaign() has already logged, so only an unknown id with a
    // campaign logs here.
    if (attached == nullptr || !attached->has_level(level_id.view())) {
        if (attached != nullptr)
            expect_failed(("campaign().has_level(level_id), level_id = " + level_id.str()).c_str());
        // Overwritten on each such call, so changes made through one returned reference are lost
        // at the next; the reference itself stays valid as a member.
        m_detached_record = new_level_record();
        return m_detached_record;
    }
    const auto [chapter, level] = record_index(level_id);
    // The table grows only as far as this id needs: id (2, 5) on an empty table makes 3 rows,
    // empty rows 0 and 1, and row 2 with 6 new records.
    if (chapter >= m_level_records.size())
        m_level_records.resize(chapter + 1);
    std::vector<LevelRecord>& row = m_level_records[chapter];
    if (level >= row.size())
        row.resize(level + 1, new_level_record());
    return row[level];
}

const LevelRecord* CampaignProgressBase::stored_record_(const PooledString& level_id) const
{
    // Const lookup that makes nothing; null when the table does not reach the id.
    const auto [chapter, level] = record_index(level_id);
    if (chapter >= m_level_records.size() || level >= m_level_records[chapter].size())
        return nullptr;
    return &m_level_records[chapter][level];
}

std::uint32_t CampaignProgressBase::level_action_index(const PooledString& level_id)
{
    return level_record(level_id).action_index;
}

void CampaignProgressBase::add_play_time(float seconds)
{
    // The total always grows; a level's time only while a level is current.
    m_play_time += seconds;
    if (!m_level_id_curr.empty())
        level_record(m_level_id_curr).level_time += seconds;
}

// ---- CampaignProgressData ----------------------------------------------------------------------

const logic::KeyEntries& CampaignProgressBase::keys(std::int32_t) const
{
    return m_keys;
}

void CampaignProgressBase::add_key(std::int32_t, const std::string& name)
{
    // The int argument is ignored here and in the other key and counter overrides: there is one
    // set for all.
    const auto found = find_key(m_keys, name);
    if (found != m_keys.end())
        ++found->count;
    else
        m_keys.push_back({name, 1});
}

bool CampaignProgressBase::remove_key(std::int32_t, const std::string& name)
{
    const auto found = find_key(m_keys, name);
    if (found == m_keys.end())
        return false;
    // A count of 2 drops to 1; a count of 1 removes the entry, so no key is left with count 0.
    if (found->count > 1)
        --found->count;
    else
        m_keys.erase(found);
    return true;
}

std::int32_t CampaignProgressBase::score(std::int32_t kind) const
{
    switch (kind) {
    case 0: {
        // The level score needs a current level; without one this logs and gives 0.
        if (m_level_id_curr.empty()) {
            expect_failed("!m_level_id_curr.empty()");
            return 0;
        }
        // A level not asked about yet has a new record's score.
        const LevelRecord* record = stored_record_(m_level_id_curr);
        // stored_record_ is used because this method is const and must not make a record.
        return record ? record->level_score : new_level_record().level_score;
    }
    case 1:
        return m_money;
    case 2:
        return m_total_score;
    default:
        return 0;
    }
}

void CampaignProgressBase::change_scores_(std::int32_t amount, int sign)
{
    // Money and total change even without a current level; only the level's score is skipped then.
    add_wrapping(m_money, amount, sign);
    add_wrapping(m_total_score, amount, sign);
    if (m_level_id_curr.empty()) {
        expect_failed("!m_level_id_curr.empty()");
        return;
    }
    add_wrapping(level_record(m_level_id_curr).level_score, amount, sign);
}

void CampaignProgressBase::inc_score(std::int32_t amount, ScoreEvent event)
{
    // An event of the wrong direction logs and changes nothing; an event in neither range is
    // ignored without a log.
    if (is_decrease(event))
        expect_failed("inc_score for dec_score event");
    else if (is_increase(event))
        change_scores_(amount, +1);
}

void CampaignProgressBase::dec_score(std::int32_t amount, ScoreEvent event)
{
    if (is_increase(event))
        expect_failed("dec_score for inc_score event");
    else if (event == ScoreEvent::trophy_purchase)
        add_wrapping(m_money, amount, -1);  // a trophy is bought with money alone
    else if (is_decrease(event))
        change_scores_(amount, -1);
}

// ---- The graph kind ----------------------------------------------------------------------------

void CampaignGraphProgress::write(io::OStream& out) const
{
    // Order: kind version, base form with its own version, then the records.
    out << kind_version;
    CampaignProgressBase::write(out);
    write_level_records_(out);
}

void CampaignGraphProgress::read(io::IStream& in)
{
    // The kind version is read and ignored.
    std::uint8_t stored_version = 0;
    in >> stored_version;
    CampaignProgressBase::read(in);
    read_level_records_(in);
}

bool CampaignGraphProgress::fits_(const CampaignBase& campaign) const
{
    return dynamic_cast<const CampaignGraph*>(&campaign) != nullptr;
}

const CampaignGraph* CampaignGraphProgress::graph_() const
{
    return campaign_as_<CampaignGraph>("dynamic_cast<const CampaignGraph*>(&campaign())");
}

const ChapterDescriptor* CampaignGraphProgress::current_chapter()
{
    return chapter_of_(graph_());
}

std::vector<PooledString> CampaignGraphProgress::levels_to_offer()
{
    std::vector<PooledString> offered;
    const CampaignGraph* graph = graph_();
    if (graph == nullptr)
        return offered;
    const auto& chapters = graph->chapters();
    // The outer loop stops after the first chapter that offers anything; a chapter whose
    // uncompleted levels are all blocked is passed over. Example: level 2 needing levels 0 and 1,
    // with only 0 completed, is not offered.
    for (std::size_t c = 0; c < chapters.size() && offered.empty(); ++c) {
        const auto chapter = static_cast<std::int32_t>(c);
        for (std::size_t l = 0; l < chapters[c].levels_num(); ++l) {
            const PooledString id = make_level_id(chapter, static_cast<std::int32_t>(l));
            if (level_record(id).completed)
                continue;
            // A prerequisite that names no level is never completed: its level is never offered.
            const auto& before = chapters[c].levels()[l].level_for_activation();
            if (std::all_of(before.begin(), before.end(), [&](std::int32_t prerequisite) {
                    // Prerequisites are level indexes within the same chapter.
                    return level_record(make_level_id(chapter, prerequisite)).completed;
                }))
                offered.push_back(id);
        }
    }
    return offered;
}

// ---- The random-level kind ---------------------------------------------------------------------

void CampaignRandomLevelProgress::write(io::OStream& out) const
{
    out << kind_version;
    CampaignProgressBase::write(out);
    write_level_records_(out);
    // The chosen id comes last, after the records.
    write_id(out, m_chosen_level_id);
}

void CampaignRandomLevelProgress::read(io::IStream& in)
{
    std::uint8_t stored_version = 0;
    in >> stored_version;
    CampaignProgressBase::read(in);
    read_level_records_(in);
    read_id(in, m_chosen_level_id);
}

bool CampaignRandomLevelProgress::fits_(const CampaignBase& campaign) const
{
    return dynamic_cast<const CampaignRandomLevel*>(&campaign) != nullptr;
}

void CampaignRandomLevelProgress::drop_unknown_ids_()
{
    // Base check first, so the current id is judged before the chosen one.
    CampaignProgressBase::drop_unknown_ids_();
    drop_unknown_id_(m_chosen_level_id);
}

const CampaignRandomLevel* CampaignRandomLevelProgress::random_() const
{
    return campaign_as_<CampaignRandomLevel>("dynamic_cast<const CampaignRandomLevel*>(&campaign())");
}

void CampaignRandomLevelProgress::on_action_done(const PooledString& level_id, std::uint32_t action_index)
{
    CampaignProgressBase::on_action_done(level_id, action_index);
    // Checked after the base has advanced the record, so the action that completes the chosen
    // level also clears it.
    if (level_record(level_id).completed)
        m_chosen_level_id = PooledString();
}

const ChapterDescriptor* CampaignRandomLevelProgress::current_chapter()
{
    return chapter_of_(random_());
}

std::vector<PooledString> CampaignRandomLevelProgress::levels_to_offer()
{
    const CampaignRandomLevel* random = random_();
    if (random == nullptr)
        return {};
    // A draw happens only when no level is kept; a kept level is offered unchanged on every call.
    if (m_chosen_level_id.empty()) {
        const std::size_t chapter = open_chapter_(*random);
        std::vector<PooledString> candidates;
        for (std::size_t level = 0; level < random->levels_num(chapter); ++level) {
            PooledString id = make_level_id(static_cast<std::int32_t>(chapter), static_cast<std::int32_t>(level));
            if (!level_record(id).completed)
                candidates.push_back(std::move(id));
        }
        if (!candidates.empty())
            m_chosen_level_id = candidates[static_cast<std::size_t>(platform::crt_rand()) % candidates.size()];
    }
    // Empty when the chapter had no uncompleted level to draw.
    if (m_chosen_level_id.empty())
        return {};
    return {m_chosen_level_id};
}

} // namespace velko::game::core
