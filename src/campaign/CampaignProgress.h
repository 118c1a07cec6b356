#pragma once
// How far one player has come in the campaign: the current level, each level's next action and
// whether it is completed, the scores, the fouls left, the keys, the play time and the actions done.
// It decides which levels the player may start next: in a graph campaign every uncompleted level
// whose prerequisites are completed, from the first chapter that has one; in a random-level campaign
// one uncompleted level of the current chapter, drawn once and kept until it is completed.
//
// The player's record saves it (class names "class velko::game::core::CampaignGraphProgress" and
// "...CampaignRandomLevelProgress") and attaches campaign and sender after making or reading it;
// neither is saved. Ids given to it name levels of the attached campaign; records are kept for
// those only, so a damaged id can never make the record table grow.
//
// Stored form, little-endian: kind version u8 0; base version u8 1 (0: no done list); current id;
// play time f32; keys (u32 count; per key u8 0, name, u32 count); extra counter u32; fouls left u32;
// money i32; total score i32; done list (u32 count; per entry id, u32 action index); level records
// (u32 chapters; per chapter u32 count; per record u8 0, u8 completed, i32 score, f32 time,
// u32 action index); the random kind's chosen id. Strings are a u32 length and the bytes.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ObjectStream.h"
#include "base/StringUtils.h"
#include "logic/game/CampaignProgressData.h"

namespace velko::game::logic {
class GamePacketSender;
}

namespace velko::game::core {

class CampaignBase;
class CampaignGraph;
class CampaignRandomLevel;
class ChapterDescriptor;

// The progress of one level; a new one has every field 0 (its score 1000000000 under
// "debug/@score_initial_infinity").
struct LevelRecord {
    bool completed = false;
    std::uint32_t action_index = 0;  // the level's next action
    std::int32_t level_score = 0;
    float level_time = 0.0f;  // seconds played while the level was current

    bool operator==(const LevelRecord&) const = default;
};

struct DoneAction {
    PooledString level_id;
    std::uint32_t action_index = 0;

    bool operator==(const DoneAction&) const = default;
};

class CampaignProgressBase : public io::Object, public logic::CampaignProgressData {
public:
    using KeyEntries = logic::KeyEntries;
    using ScoreEvent = logic::ScoreEvent;
    // By chapter, then by level.
    using LevelRecords = std::vector<std::vector<LevelRecord>>;
    using DoneActions = std::vector<DoneAction>;

    static constexpr std::uint8_t version = 1;

    // The base form; the kinds add their own version before it and their fields after it.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;
    ~CampaignProgressBase() override;

    // Attaches the campaign and starts it afresh: no level, no time, no keys, no actions done, no
    // records; the campaign's fouls, and the common skin's "menu/game" "score_initial" as money
    // (1000000000 under "debug/@score_initial_infinity"). The random kind keeps its chosen level
    // when it names a level of the campaign.
    virtual void reset(const CampaignBase& campaign);
    virtual void set_level_id_curr(const PooledString& level_id);
    // Sends action_level_closed and ends the current level.
    virtual void close_level(const PooledString& level_id);
    virtual void on_action_started(const PooledString& level_id, std::uint32_t action_index);
    // Advances the level's record past the action (completing the level after its last one) and
    // notes the action as done. When that leaves no level of the campaign uncompleted, sends game
    // action_level_result_stored.
    virtual void on_action_done(const PooledString& level_id, std::uint32_t action_index);
    virtual void on_action_failed(const PooledString& level_id, std::uint32_t action_index);
    // The first chapter with an uncompleted level; null when none (or the campaign is of another kind).
    virtual const ChapterDescriptor* current_chapter() = 0;
    // The levels the player may start; empty at the end of the campaign.
    virtual std::vector<PooledString> levels_to_offer() = 0;
    virtual std::uint32_t level_action_index(const PooledString& level_id);
    // The level's record, made when first asked for. An id that names no level of the campaign gets
    // an EXPECT and a fresh record that is not kept.
    virtual LevelRecord& level_record(const PooledString& level_id);

    // Campaign and sender are not owned. A current (or chosen) id that names no level of the campaign,
    // as a damaged save may hold, is dropped with an EXPECT naming it.
    void attach(const CampaignBase* campaign, logic::GamePacketSender* sender);
    // EXPECT "m_campaign" when none is attached.
    const CampaignBase* campaign() const;
    logic::GamePacketSender* packets_sender() const { return m_packets_sender; }

    // Adds to the total and, when a level is current, to its record.
    void add_play_time(float seconds);

    const PooledString& level_id_curr() const { return m_level_id_curr; }
    float play_time() const { return m_play_time; }
    const DoneActions& done_actions() const { return m_done_actions; }
    const LevelRecords& level_records() const { return m_level_records; }

    // ---- CampaignProgressData ----
    const KeyEntries& keys(std::int32_t ignored) const override;
    void add_key(std::int32_t ignored, const std::string& name) override;
    bool remove_key(std::int32_t ignored, const std::string& name) override;
    std::uint32_t extra_count(std::int32_t) const override { return m_extra_count; }
    void add_extra_count(std::int32_t, std::uint32_t n) override { m_extra_count += n; }
    void subtract_extra_count(std::int32_t, std::uint32_t n) override { m_extra_count -= n; }
    std::uint32_t fouls_left(std::int32_t) const override { return m_fouls_left; }
    void add_fouls_left(std::int32_t, std::uint32_t n) override { m_fouls_left += n; }
    // Callers take fouls only while some are left.
    void subtract_fouls_left(std::int32_t, std::uint32_t n) override { m_fouls_left -= n; }
    std::int32_t score(std::int32_t kind) const override;
    void inc_score(std::int32_t amount, ScoreEvent event) override;
    void dec_score(std::int32_t amount, ScoreEvent event) override;

protected:
    CampaignProgressBase() = default;
    CampaignProgressBase(const CampaignProgressBase&) = default;
    CampaignProgressBase& operator=(const CampaignProgressBase&) = default;

    void write_level_records_(io::OStream& out) const;
    void read_level_records_(io::IStream& in);

    // Whether the campaign is of this progress's kind (nothing logged).
    virtual bool fits_(const CampaignBase& campaign) const = 0;
    // The attached campaign as Campaign; null, with an EXPECT of the condition, when it is of another
    // kind ("m_campaign" when there is none).
    template <class Campaign>
    const Campaign* campaign_as_(const char* condition) const;
    static constexpr std::size_t no_chapter = static_cast<std::size_t>(-1);
    // The first chapter with an uncompleted level (records made as asked); no_chapter when none.
    std::size_t open_chapter_(const CampaignBase& campaign);
    // That chapter of the campaign of this kind (null when there is no campaign).
    template <class Campaign>
    const ChapterDescriptor* chapter_of_(const Campaign* campaign);
    // Empties the id, with an EXPECT naming it, when it names no level of the attached campaign.
    void drop_unknown_id_(PooledString& level_id) const;
    // Called by attach and reset: the kinds drop their own unknown ids.
    virtual void drop_unknown_ids_();

private:
    // Adds amount (sign -1: subtracts) to the level's score, the money and the total, wrapping.
    void change_scores_(std::int32_t amount, int sign);
    const LevelRecord* stored_record_(const PooledString& level_id) const;

    const CampaignBase* m_campaign = nullptr;
    logic::GamePacketSender* m_packets_sender = nullptr;
    PooledString m_level_id_curr;
    float m_play_time = 0.0f;
    KeyEntries m_keys;
    std::uint32_t m_extra_count = 0;
    std::uint32_t m_fouls_left = 0;
    std::int32_t m_money = 0;
    std::int32_t m_total_score = 0;
    DoneActions m_done_actions;
    LevelRecords m_level_records;
    // What level_record answers for an id outside the campaign; made fresh on each such call.
    LevelRecord m_detached_record;
};

class CampaignGraphProgress : public CampaignProgressBase {
public:
    static constexpr std::uint8_t kind_version = 0;

    CampaignGraphProgress() = default;
    CampaignGraphProgress(const CampaignGraphProgress&) = default;

    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    const ChapterDescriptor* current_chapter() override;
    // Every uncompleted level whose prerequisites are all completed, from the first chapter that
    // has one, in level order.
    std::vector<PooledString> levels_to_offer() override;

protected:
    bool fits_(const CampaignBase& campaign) const override;

private:
    const CampaignGraph* graph_() const;
};

class CampaignRandomLevelProgress : public CampaignProgressBase {
public:
    static constexpr std::uint8_t kind_version = 0;

    CampaignRandomLevelProgress() = default;
    CampaignRandomLevelProgress(const CampaignRandomLevelProgress&) = default;

    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    // Then forgets the chosen level once it is completed, so that the next offer draws again.
    void on_action_done(const PooledString& level_id, std::uint32_t action_index) override;

    const ChapterDescriptor* current_chapter() override;
    // The chosen level alone; without one, one of the current chapter's uncompleted levels is drawn
    // (platform::crt_rand() modulo their number) and kept, also across saves, until completed.
    std::vector<PooledString> levels_to_offer() override;

    const PooledString& chosen_level_id() const { return m_chosen_level_id; }

protected:
    bool fits_(const CampaignBase& campaign) const override;
    void drop_unknown_ids_() override;

private:
    const CampaignRandomLevel* random_() const;

    PooledString m_chosen_level_id;
};

} // namespace velko::game::core
