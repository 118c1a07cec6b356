// The players' file ("saves\profiles.dat"): every profile read, its campaign player attached to a
// campaign and asked for its save folder. What was read is saved, read into a second list and saved
// again: the two files must be the same bytes.
#include <memory>

#include "CampaignTargets.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/ProfilesList.h"
#include "logic/game/GameAction.h"

namespace {

namespace core = velko::game::core;

fuzz::Outcome read_profiles(fuzz::Input input)
{
    const std::string path = fuzz::write_file("saves/profiles.dat", input.view());
    std::string first;
    {
        core::ProfilesList list;
        list.load(path);
        if (list.empty())
            return fuzz::Outcome::refused;
        list.save();
        first = fuzz::read_file(path);
    }
    std::string second;
    {
        core::ProfilesList list;
        list.load(path);
        list.save();
        second = fuzz::read_file(path);
        // Used as the session uses them.
        velko::game::logic::GamePacketSender sender;
        for (const core::ProfilePtr& profile : list.profiles()) {
            fuzz::check(profile != nullptr && list.find(profile->name()) != nullptr, "a profile read is not found");
            if (const auto player = profile->property<core::CampaignPlayer>()) {
                (void)player->save_folder_id();
                player->attach(&fuzz::graph_campaign(), &sender);
            }
        }
    }
    fuzz::check(second == first, "a players' file saved reads back otherwise");
    return fuzz::Outcome::read;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    const std::string path = fuzz::work_folder() + "saves/profiles.dat";
    {
        core::ProfilesList list;
        list.load(path);
        list.add(std::make_shared<core::Profile>("Anna"));
        auto player = std::make_shared<core::CampaignPlayer>();
        player->set_game_mode(1);
        player->mark_lesson_done(1);
        player->count_lesson_shown(0);
        player->add_trophy({1, 2});
        player->add_dialog_answer("q/intro/0");
        // No save folder id: it is made from a new GUID, and a seed is made the same each time.
        player->set_campaign(&fuzz::graph_campaign());
        auto profile = std::make_shared<core::Profile>("\xc8\xe3\xee\xf0\xfc");
        profile->set_property(player);
        list.add(profile);
        list.save();
    }
    return {fuzz::file_seed("profiles.dat", path)};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_profiles)
SEEKSCAPE_FUZZ_SEEDS(seeds)
