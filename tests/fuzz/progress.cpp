// The player's campaign progress as the profile stores it (a shared reference of either kind),
// attached to a campaign of its kind and asked everything the campaign manager asks: what was read
// is written again, read back and written once more, and the two writings must be the same bytes.
#include <memory>

#include "CampaignTargets.h"
#include "base/SharedRefs.h"
#include "campaign/CampaignProgress.h"
#include "logic/game/GameAction.h"

namespace {

namespace core = velko::game::core;

// Writes the progress into memory through the shared-reference writer and returns the bytes; a
// stream that has gone bad after the writing fails the check instead of returning partial bytes.
std::string bytes_of(const std::shared_ptr<core::CampaignProgressBase>& progress)
{
    fuzz::MemoryOutput output;
    velko::io::write_shared_ptr(output.out, progress);
    fuzz::check(output.out.good(), "a progress read could not be written");
    return output.bytes();
}

// Input that yields no progress, or leaves the stream bad, is refused before anything else runs.
fuzz::Outcome read_progress(fuzz::Input input)
{
    std::shared_ptr<core::CampaignProgressBase> progress;
    {
        fuzz::MemoryInput stream(input.view());
        velko::io::read_shared_ptr(stream.in, progress);
        if (!progress || !stream.in.good())
            return fuzz::Outcome::refused;
    }
    // The second reading starts from these bytes, not from the input, which may hold bytes the
    // reader never took; only writings are compared.
    const std::string first = bytes_of(progress);
    std::shared_ptr<core::CampaignProgressBase> again;
    {
        fuzz::MemoryInput stream(first);
        velko::io::read_shared_ptr(stream.in, again);
        fuzz::check(again && stream.in.good(), "a progress written does not read back");
    }
    fuzz::check(bytes_of(again) == first, "a progress written reads back otherwise");

    // Attached to its campaign and used.
    velko::game::logic::GamePacketSender sender;
    // The dynamic type picks the campaign: a graph progress is attached to the graph campaign, and
    // every other kind to the random one.
    const bool graph = dynamic_cast<core::CampaignGraphProgress*>(progress.get()) != nullptr;
    const core::CampaignBase& campaign =
        graph ? static_cast<const core::CampaignBase&>(fuzz::graph_campaign()) : fuzz::random_campaign();
    // Every query below runs after attach, the same order the seeds keep.
    progress->attach(&campaign, &sender);
    (void)progress->current_chapter();
    // Each offered level must belong to the campaign and then goes through one full cycle: made
    // current, its action started and done, play time added, and the level closed.
    for (const velko::PooledString& id : progress->levels_to_offer()) {
        fuzz::check(campaign.has_level(id.str()), "a level offered is not the campaign's");
        progress->set_level_id_curr(id);
        const std::uint32_t action = progress->level_action_index(id);
        progress->on_action_started(id, action);
        progress->on_action_done(id, action);
        progress->add_play_time(1.5f);
        progress->close_level(id);
    }
    // Every level of the campaign is asked for its record, including those never offered.
    for (const velko::PooledString& id : campaign.level_ids())
        (void)progress->level_record(id);
    (void)progress->score(0);
    (void)bytes_of(progress);
    return fuzz::Outcome::read;
}

// Makes one seed per campaign kind, in the list's order: made.empty() is true only on the first
// pass, so the graph campaign's bytes become "graph.dat" and the random one's "random.dat".
std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    std::vector<fuzz::Seed> made;
    for (const core::CampaignBase* campaign :
         {static_cast<const core::CampaignBase*>(&fuzz::graph_campaign()),
          static_cast<const core::CampaignBase*>(&fuzz::random_campaign())}) {
        std::shared_ptr<core::CampaignProgressBase> progress = campaign->create_progress();
        progress->attach(campaign, nullptr);
        progress->reset(*campaign);
        // front() needs reset to leave at least one level to offer.
        const velko::PooledString first = progress->levels_to_offer().front();
        progress->set_level_id_curr(first);
        progress->on_action_started(first, 0);
        progress->on_action_done(first, 0);
        // The same key is added twice, so the reader meets a repeated entry.
        progress->add_key(0, "key");
        progress->add_key(0, "key");
        progress->add_play_time(12.5f);
        progress->inc_score(40, velko::game::logic::ScoreEvent(0));
        made.push_back({made.empty() ? "graph.dat" : "random.dat", bytes_of(progress)});
    }
    return made;
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_progress)
SEEKSCAPE_FUZZ_SEEDS(seeds)
