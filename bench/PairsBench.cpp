// The pairs generator on a generated catalogue of 300 objects (title keys shared in twos, a third of
// the twos with different key sets) and a marking of 150 places (some keyed, some fixed, half not
// everpresent), asking for 10 pairs, with the profiler recording as in the game. Against the 200 ms
// level-load budget: one generation at most 20 ms, the ten-run marking check at most 200 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "campaign/ObjsDataReader.h"
#include "logic/game/Game.h"
#include "logic/tasks/NecessaryObjectsPairs.h"
#include "logic/level/ObjPlacement.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/level/Place.h"
#include "logic/level/Position.h"
#include "logic/tasks/TasksListPairs.h"
#include "platform/CrtRandom.h"

namespace {

namespace logic = velko::game::logic;

constexpr int obj_count = 300;
constexpr int place_count = 150;
constexpr int pairs_num = 10;
constexpr int listed_titles = 14;
constexpr int key_groups = 7;

std::string n(int value) { return std::to_string(value); }

std::string title_of(int obj) { return "menu/objs/thing" + n(obj / 2); }

// Objects 2k and 2k + 1 share a title and a key group; for every third k the second also carries a
// colour, so that in num mode they are no pair. Every tenth object is not randomable, every
// twenty-fifth an item.
std::string catalogue_text()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<objects>\n";
    for (int i = 0; i < obj_count; ++i) {
        const std::string tag = "obj" + n(i);
        const int twin = i / 2;
        text += "<" + tag + "><name value=\"thing" + n(i) + "\"/><item value=\"" + (i % 25 == 24 ? "true" : "false") +
                "\"/><randomable value=\"" + (i % 10 == 9 ? "false" : "true") + "\"/><presentation file_name=\"thing" +
                n(i) + ".png\" title_key=\"" + title_of(i) + "\" key0=\"group" + n(twin % key_groups) + "\"";
        if (twin % 3 == 0 && i % 2 == 1)
            text += " key1=\"colour\"";
        text += "/></" + tag + ">\n";
    }
    return text + "</objects>\n";
}

std::string description()
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n<level prize=\"100\">\n"
           "<play_params play_mode=\"by_title\" random_filling_percentage=\"50\" "
           "not_everpresent_objects_percentage=\"50\">\n<necessary_objects num=\"1\" output_group=\"1\"/>\n"
           "</play_params>\n<window0 position=\"0;0\" dimensions=\"1024;768\"/>\n"
           "<plane0 dimensions=\"1024;768\"/>\n"
           "<results-default result_default=\"10\" result_default_delta=\"2\"/>\n</level>\n</root>\n";
}

// The catalogue, a game over it and the marking's places.
class PairsLevel {
public:
    PairsLevel()
    {
        const std::string path = (m_folder.path() / "pairs").string();
        std::ofstream(path + ".xml", std::ios::binary) << description();
        std::ofstream(path + "_objs.xml", std::ios::binary) << catalogue_text();
        {
            velko::game::core::ObjsDataReader reader;
            reader.read_level_objs(path);
            const logic::ObjsDataManager read = reader.data();
            m_creator = std::make_unique<bench::BenchCreator>(path, logic::ImageParams{64, 48, 0.5f, 0.5f});
            logic::ObjsDataManager::Data& into = m_creator->objs_data_manager().contents();
            into.objs = read.contents().objs;
            into.presentations = read.contents().presentations;
        }
        m_game = std::make_unique<logic::Game>();
        m_game->init(*m_creator);

        for (int i = 0; i < place_count; ++i) {
            const logic::Position position(0, 0, {static_cast<float>(i % 15) * 60.0f, static_cast<float>(i / 15) * 70.0f},
                                           i, true);
            logic::Place place(i, position);
            if (i % 5 == 0)
                place.keys().insert("group" + n(i % key_groups));
            // Some marked objects: every 30th place fixes a thing, two of them a pair.
            if (i % 30 == 3)
                place.set_obj_name("thing" + n(i));
            if (i == 33)
                place.set_obj_name("thing2");
            place.set_flag2(i % 2 == 0);
            m_places.push_back(std::move(place));
        }
    }
    ~PairsLevel() { m_game.reset(); }

    const logic::Game& game() const { return *m_game; }
    const logic::Places& places() const { return m_places; }

private:
    bench::TempFolder m_folder{"seekscape-pairs-bench"};
    std::unique_ptr<bench::BenchCreator> m_creator;
    std::unique_ptr<logic::Game> m_game;
    logic::Places m_places;
};

const PairsLevel& level()
{
    static const PairsLevel made;
    return made;
}

logic::NecessaryObjectsPairs generator(logic::SearchPairsTaskMode mode)
{
    logic::NecessaryObjectsPairs made(mode);
    made.set_num(pairs_num);
    made.set_output_group(5);
    std::vector<std::string> titles;
    for (int i = 0; i < listed_titles; ++i)
        titles.push_back(title_of(4 * i + 1));
    made.set_title_keys(titles);
    return made;
}

logic::SearchPairsTaskMode mode_of(const benchmark::State& state)
{
    return state.range(0) == 0 ? logic::SearchPairsTaskMode::titles : logic::SearchPairsTaskMode::num;
}

// A fingerprint of what three generations from seed 1 place and ask for, so that a change meant only
// for speed shows in the output when it changes a result.
double results_digest(const logic::NecessaryObjectsPairs& pairs, const PairsLevel& made)
{
    std::uint32_t hash = 2166136261u;
    const auto mix = [&](const std::string& text) {
        for (const char c : text + '|')
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    };
    platform::crt_srand(1);
    for (int run = 0; run < 3; ++run) {
        const logic::GeneratedObjs generated = pairs.generate_objs(made.game(), made.places(), 50.0f, 50.0f);
        for (const logic::ObjPlacement& placement : generated.placements)
            mix(placement.obj_name + "@" + std::to_string(placement.position.level()));
        if (const auto* list = dynamic_cast<const logic::TasksListPairs*>(generated.tasks_list.get())) {
            for (const std::string& title : list->titles())
                mix(title);
        }
    }
    return static_cast<double>(hash);
}

void BM_PairsGenerate(benchmark::State& state)
{
    const PairsLevel& made = level();
    const logic::NecessaryObjectsPairs pairs = generator(mode_of(state));
    platform::crt_srand(1);
    std::uint64_t pairs_found = 0;
    std::uint64_t placements = 0;
    std::uint64_t runs = 0;
    for (auto _ : state) {
        const logic::GeneratedObjs generated = pairs.generate_objs(made.game(), made.places(), 50.0f, 50.0f);
        const auto* list = dynamic_cast<const logic::TasksListPairs*>(generated.tasks_list.get());
        pairs_found += list ? list->pairs_left() : 0;
        placements += generated.placements.size();
        ++runs;
        benchmark::DoNotOptimize(generated.placements.data());
    }
    if (runs != 0 && pairs_found != runs * pairs_num)
        state.SkipWithError("a generation missed num pairs");
    state.counters["placements"] = runs ? static_cast<double>(placements) / static_cast<double>(runs) : 0.0;
    state.counters["digest"] = results_digest(pairs, made);
}
BENCHMARK(BM_PairsGenerate)->Arg(0)->Arg(1)->ArgName("num_mode")->Unit(benchmark::kMillisecond);

void BM_PairsCheckMarking(benchmark::State& state)
{
    const PairsLevel& made = level();
    const logic::NecessaryObjectsPairs pairs = generator(mode_of(state));
    platform::crt_srand(1);
    bool all = true;
    for (auto _ : state) {
        const bool fits = pairs.check_marking(made.game(), made.places());
        all = all && fits;
        benchmark::DoNotOptimize(fits);
    }
    if (!all)
        state.SkipWithError("the marking check failed");
}
BENCHMARK(BM_PairsCheckMarking)->Arg(0)->Arg(1)->ArgName("num_mode")->Unit(benchmark::kMillisecond);

} // namespace
