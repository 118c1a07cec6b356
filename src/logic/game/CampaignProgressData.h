#pragma once
// What the level model sees of the current player's campaign progress: the keys collected, two
// counters (fouls left among them) and the scores. The campaign's progress classes implement it.
//
// The operations on keys and counters take a first integer that implementations ignore; the level
// model passes 0 (the player record passes 1 when it grants its starting key).
#include <cstdint>
#include <string>
#include <vector>

namespace velko::game::logic {

// One kind of key the player holds and how many of it. Names compare byte for byte.
struct KeyEntry {
    std::string name;
    std::uint32_t count = 0;

    bool operator==(const KeyEntry&) const = default;
};

using KeyEntries = std::vector<KeyEntry>;

// Why a score changes.
enum class ScoreEvent : std::int32_t {
    level_complete = 0,
    good_clicks_bonus = 1,
    without_tips_bonus = 2,
    bonus_task = 3,
    coin_prize = 4,
    foul_penalty = 5,
    tip_purchase = 6,
    trophy_purchase = 7,
};

class CampaignProgressData {
public:
    CampaignProgressData() = default;
    CampaignProgressData(const CampaignProgressData&) = default;
    CampaignProgressData& operator=(const CampaignProgressData&) = default;

    // The key entries, in the order first added.
    virtual const KeyEntries& keys(std::int32_t ignored) const = 0;
    // A held name counts up by one; a new one is appended with count 1.
    virtual void add_key(std::int32_t ignored, const std::string& name) = 0;
    // One count less, the entry erased at 0 (later entries keep their order). False, with nothing
    // changed, when no entry has the name.
    virtual bool remove_key(std::int32_t ignored, const std::string& name) = 0;

    virtual std::uint32_t extra_count(std::int32_t ignored) const = 0;
    virtual void add_extra_count(std::int32_t ignored, std::uint32_t n) = 0;
    virtual void subtract_extra_count(std::int32_t ignored, std::uint32_t n) = 0;

    // The fouls the player may still commit; none left fails the level's mission.
    virtual std::uint32_t fouls_left(std::int32_t ignored) const = 0;
    virtual void add_fouls_left(std::int32_t ignored, std::uint32_t n) = 0;
    virtual void subtract_fouls_left(std::int32_t ignored, std::uint32_t n) = 0;

    // Kind 0 the current level's score, 1 money, 2 the total score; any other kind 0.
    virtual std::int32_t score(std::int32_t kind) const = 0;
    virtual void inc_score(std::int32_t amount, ScoreEvent event) = 0;
    virtual void dec_score(std::int32_t amount, ScoreEvent event) = 0;

    // Last, after the twelve operations, so that they keep their slot order.
    virtual ~CampaignProgressData() = default;
};

} // namespace velko::game::logic
