// The campaign file (first byte "C", then the file) read into both kinds of campaign, every level
// looked up by its id; or the quest dialogs file (first byte "Q"), read with its texts and every
// dialog shown and answered.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "base/XmlTree.h"
#include "campaign/Campaign.h"
#include "campaign/LevelDescriptor.h"
#include "campaign/Quests.h"

namespace {

namespace core = velko::game::core;
namespace quests = velko::fenwix::quests;

// Counts the levels chapter by chapter and requires level_ids to list exactly that many. Each id
// must be found, its level fetched and its game action index kept below the action count. Finally
// it asks for a level in a chapter past the last, and that lookup only has to return.
void walk_campaign(const core::CampaignBase& campaign)
{
    std::size_t levels = 0;
    // The bound is inclusive: with chapters_num 3 it sums chapters 0, 1, 2 and 3, so levels_num is
    // called four times.
    for (std::size_t chapter = 0; chapter <= campaign.chapters_num(); ++chapter)
        levels += campaign.levels_num(chapter);
    const std::vector<velko::PooledString> ids = campaign.level_ids();
    fuzz::check(ids.size() == levels, "the level ids are not the levels");
    for (const velko::PooledString& id : ids) {
        fuzz::check(campaign.has_level(id.str()), "a level id of the campaign is not its level");
        const core::LevelDescriptor& level = campaign.level(id);
        const std::int32_t game = level.game_action_index();
        fuzz::check(game < static_cast<std::int32_t>(level.actions().size()), "the game action lies past the actions");
    }
    (void)campaign.level(core::make_level_id(static_cast<std::int32_t>(campaign.chapters_num()) + 1, 0));
}

fuzz::Outcome read_campaign(std::string_view file)
{
    const std::string path = fuzz::write_file("campaign.xml", file);
    velko::XmlTree tree;
    fuzz::check(tree.load(path.c_str()), "an existing file did not open");
    (void)core::campaign_type_from_str(tree.value_string("campaign/@type", ""));
    // The same tree is read as both campaign kinds, each a temporary that lives through its walk.
    walk_campaign(core::CampaignGraph(tree));
    walk_campaign(core::CampaignRandomLevel(tree));
    return fuzz::Outcome::read;
}

// Says yes to every condition, so that every answer is offered.
class Events : public quests::QuestDialogEvents, public quests::QuestsEvents {
public:
    bool on_condition(const quests::QuestTag&) override { return true; }
};

// Loads quests and their texts from one file and checks that each quest is found by its name. Each
// enable condition is evaluated with its result dropped, and the dialogs of all sub-quests are
// gathered while their actions run.
fuzz::Outcome read_quests(std::string_view file)
{
    const std::string path = fuzz::write_file("dialogs.xml", file);
    quests::QuestsManager manager;
    manager.load(path);
    manager.load_texts(path, quests::dialog_texts_prefix);
    Events events;
    std::vector<const quests::QuestDialog*> dialogs;
    std::set<const quests::QuestDialog*> seen;
    for (const auto& [name, quest] : manager.quests()) {
        fuzz::check(manager.find(name) == quest, "a quest is not found by its name");
        for (const quests::QuestTag& condition : quest->enable_conditions()) {
            bool outcome = false;
            (void)quest->evaluate_condition(condition, outcome);
        }
        for (const auto& [sub_name, sub_quest] : quest->sub_quests()) {
            if (sub_quest->dialog())
                dialogs.push_back(sub_quest->dialog().get());
            sub_quest->run_actions(events);
        }
    }
    // The dialog list grows as answers lead on, so it works as a queue. Seen skips a dialog met
    // again, and the cap of 4096 entries stops dialogs that lead to one another from growing it
    // without end.
    for (std::size_t d = 0; d < dialogs.size() && d < 4096; ++d) {
        if (!seen.insert(dialogs[d]).second)
            continue;
        const quests::QuestDialog& dialog = *dialogs[d];
        for (std::size_t i = 0; i < dialog.size(); ++i) {
            dialog.show_item(events, i);
            if (const auto& question = dialog.question(i)) {
                for (const auto& answer : question->answers()) {
                    fuzz::check(question->index_of(answer.get()) >= 0, "an answer is not its question's");
                    // Only answers active under the events run their actions, but every answer's
                    // next dialog is queued.
                    if (answer->is_active(events))
                        answer->run_actions(events);
                    if (answer->next_dialog())
                        dialogs.push_back(answer->next_dialog().get());
                }
            }
        }
    }
    // The load's own result is never checked, so an input that yields no quest counts as refused.
    return manager.quests().empty() ? fuzz::Outcome::refused : fuzz::Outcome::read;
}

fuzz::Outcome read_input(fuzz::Input input)
{
    if (input.size == 0)
        return fuzz::Outcome::refused;
    const std::string_view rest = input.view().substr(1);
    // Any first byte other than 'Q', not only 'C', reads the rest as a campaign.
    return input.data[0] == 'Q' ? read_quests(rest) : read_campaign(rest);
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    return {{"campaign.xml", 'C' + fuzz::file_seed("", from.demo + "data/logic/levels/campaign.xml").bytes},
            {"dialogs.xml", 'Q' + fuzz::file_seed("", from.demo + "data/logic/levels/dialogs.xml").bytes}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_input)
SEEKSCAPE_FUZZ_SEEDS(seeds)
