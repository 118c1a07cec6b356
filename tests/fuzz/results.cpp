// The results file: best-results tables and every level's results. What was read is saved, read
// again and saved once more: the two files must be the same bytes. Then the tables and lists are
// asked what the menus ask, and a result of each kind is added.
#include <memory>

#include "CampaignTargets.h"
#include "campaign/LevelResult.h"
#include "campaign/PlayResult.h"
#include "campaign/ResultsManager.h"

namespace {

namespace core = velko::game::core;

fuzz::Outcome read_results(fuzz::Input input)
{
    const std::string path = fuzz::write_file("saves/results.dat", input.view());
    core::ResultsManager results(path, 10);
    if (results.tables().empty() && results.levels().empty())
        return fuzz::Outcome::refused;

    const std::string first_path = fuzz::work_folder() + "saves/first.dat";
    fuzz::check(results.save_to(first_path), "results read could not be saved");
    {
        core::ResultsManager again(first_path, 10);
        const std::string second_path = fuzz::work_folder() + "saves/second.dat";
        fuzz::check(again.save_to(second_path), "results read again could not be saved");
        fuzz::check(fuzz::read_file(second_path) == fuzz::read_file(first_path), "results saved read back otherwise");
    }

    for (const auto& [key, table] : results.tables()) {
        fuzz::check(table.size() <= 10 || table.size() == results.best_results(key, core::ResultsManager::all).size(),
                    "a table lost rows");
        // A copy: the table the row comes from grows under the add.
        if (!table.empty()) {
            const core::ResultEntry row = table.front();
            results.add_best_result(key, row);
        }
    }
    for (const auto& [level, list] : results.levels()) {
        // A damaged file may file a result under another level than its own: it ranks only there.
        for (const core::ScoreLevelResultPtr& result : results.level_results(level, core::ResultsManager::all)) {
            if (result->level_id() == level)
                fuzz::check(results.rank_of(result) >= 0, "a level's result has no rank");
        }
    }
    results.add_result(std::make_shared<core::ScoreLevelResult>(velko::PooledString("Anna"),
                                                                velko::PooledString("0;0"), 120));
    return fuzz::Outcome::read;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    const std::string path = fuzz::work_folder() + "saves/results.dat";
    {
        core::ResultsManager results(path, 10);
        results.add_best_result("campaign", core::ResultEntry("Anna", std::make_shared<core::GameScoreResult>(500)));
        results.add_best_result("campaign", core::ResultEntry("Bob", std::make_shared<core::GameScoreResult>(700)));
        results.add_best_result("campaign", core::ResultEntry("\xc8\xe3\xee\xf0\xfc",
                                                              std::make_shared<core::GameScoreResult>(500)));
        for (const char* level : {"0;0", "0;1"}) {
            results.add_result(std::make_shared<core::ScoreLevelResult>(velko::PooledString("Anna"),
                                                                        velko::PooledString(level), 90));
            results.add_result(std::make_shared<core::ScoreLevelResult>(velko::PooledString("Bob"),
                                                                        velko::PooledString(level), 95));
        }
    }
    return {fuzz::file_seed("results.dat", path)};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_results)
SEEKSCAPE_FUZZ_SEEDS(seeds)
