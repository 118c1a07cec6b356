// Loading a level (description and marking: 300 places, 10 dynamic objects of three states with
// movements, two play parameters sets) against loading its description into a plain XML tree, the
// part of the work the loader cannot avoid. One parse of the description gives both its tree and the
// document the play parameters' generators and the score groups read. Target: at most 3x.
//
// The creator's readers answer at once here: the game screen's readers, which load the file again
// for every object, are the screen's cost, not the loader's.
#include <benchmark/benchmark.h>

#include <fstream>
#include <list>
#include <memory>
#include <string>

#include "BenchGame.h"
#include "base/Stream.h"
#include "base/XmlTree.h"
#include "logic/game/Game.h"
#include "logic/level/LevelMarking.h"

namespace {

namespace logic = velko::game::logic;

constexpr int place_count = 300;
constexpr int dyn_obj_count = 10;
constexpr int state_count = 3;

std::string n(int value) { return std::to_string(value); }

std::string play_params(const std::string& name, int percentage)
{
    return "  <" + name + " play_mode=\"by_title\" random_filling_percentage=\"" + n(percentage) +
           "\" not_everpresent_objects_percentage=\"50\" tasks_list_title_key=\"menu/tasks\">\n"
           "    <necessary_objects num=\"5\" output_group=\"5\"/>\n"
           "    <necessary_action title_key=\"menu/open\" dyn_obj_id=\"chest0\"/>\n"
           "    <BonusGroupParams group_size=\"3\" groups_num=\"2\" score_prize=\"100\"/>\n"
           "    <BonusGoodClicksParams><prize0 bad_clicks_max=\"0\" score_prize=\"50\"/>"
           "<prize1 bad_clicks_max=\"3\" score_prize=\"20\"/></BonusGoodClicksParams>\n"
           "  </" + name + ">\n";
}

std::string description()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n<level prize=\"500\">\n"
                       "  <results-default result_default=\"10\" result_default_delta=\"3\"/>\n" +
                       play_params("play_params0", 40) + play_params("play_params1", 60) +
                       "  <window0 position=\"0;0\" dimensions=\"1024;768\"/>\n"
                       "  <plane0 dimensions=\"1024;768\"/>\n  <plane1 dimensions=\"1400;768\"/>\n";
    for (int i = 0; i < dyn_obj_count; ++i) {
        text += "  <dyn_obj" + n(i) + " id=\"chest" + n(i) + "\" locked=\"true\" key_name=\"key" + n(i) +
                "\">\n    <name value=\"chest" + n(i) + "\"/>\n";
        for (int s = 0; s < state_count; ++s) {
            text += "    <state" + n(s) + " plane_index=\"" + n(s % 2) + "\" position=\"" + n(100 + 7 * i) + ";" +
                    n(200 + s) + "\" level=\"" + n(i * state_count + s) + "\">\n" +
                    "      <presentation file_name=\"chest" + n(i) + "_" + n(s) + ".png\" title_key=\"menu/chest\"/>\n" +
                    "      <movement><positions><point0 time=\"0\" value=\"0;0\"/><point1 time=\"0.5\" value=\"" +
                    n(10 * s) + ";5\"/></positions><alphas><point0 time=\"0\" value=\"1\"/>"
                    "<point1 time=\"0.5\" value=\"0\"/></alphas></movement>\n    </state" +
                    n(s) + ">\n";
        }
        text += "  </dyn_obj" + n(i) + ">\n";
    }
    return text + "</level>\n</root>\n";
}

// The level's two files in a fresh folder, and a game started on it.
class Level {
public:
    Level()
    {
        m_path = (m_folder.path() / "forest").string();
        std::ofstream(m_path + ".xml", std::ios::binary) << description();

        m_creator = std::make_unique<bench::BenchCreator>(m_path, logic::ImageParams{64, 48, 0.5f, 0.5f});
        m_game = std::make_unique<logic::Game>();
        m_game->init(*m_creator);

        // The marking as the editor leaves it: places on both planes, some following the chests.
        logic::LevelMarking marking;
        marking.load(*m_game, m_path, false);
        std::list<logic::Place> places;
        for (int i = 0; i < place_count; ++i) {
            const logic::Position position(0, i % 2, {static_cast<float>(i % 40) * 25.0f, static_cast<float>(i / 40) * 90.0f},
                                           100 + i, true);
            if (i % 30 == 0)
                places.emplace_back(marking.new_place_id(), "chest" + n(i / 30), state_count, position);
            else
                places.emplace_back(marking.new_place_id(), position);
            places.back().keys().insert("group" + n(i % 7));
            places.back().set_title("menu/objs/thing" + n(i % 11));
        }
        marking.set_places(places);
        marking.save_marking();
    }
    ~Level() { m_game.reset(); }

    logic::Game& game() const { return *m_game; }
    const std::string& path() const { return m_path; }

private:
    bench::TempFolder m_folder{"seekscape-level-bench"};
    std::string m_path;
    std::unique_ptr<bench::BenchCreator> m_creator;
    std::unique_ptr<logic::Game> m_game;
};

const Level& level()
{
    static const Level made;
    return made;
}

void BM_LevelMarkingLoad(benchmark::State& state)
{
    const Level& files = level();
    std::size_t places = 0;
    for (auto _ : state) {
        logic::LevelMarking marking;
        marking.load(files.game(), files.path(), true);
        places = marking.places().size();
        benchmark::DoNotOptimize(places);
    }
    if (places != place_count)
        state.SkipWithError("the marking lacks places");
    state.counters["places"] = static_cast<double>(places);
}
BENCHMARK(BM_LevelMarkingLoad)->Unit(benchmark::kMillisecond);

// The description alone (its tree and its document, from one parse).
void BM_DescriptionRead(benchmark::State& state)
{
    const Level& files = level();
    for (auto _ : state) {
        logic::LevelMarking marking;
        marking.load_level_xml(files.game(), files.path() + ".xml");
        benchmark::DoNotOptimize(marking.dyn_objs_xml().size());
    }
}
BENCHMARK(BM_DescriptionRead)->Unit(benchmark::kMillisecond);

void BM_PlainDescriptionTreeLoad(benchmark::State& state)
{
    const std::string path = level().path() + ".xml";
    for (auto _ : state) {
        velko::XmlTree tree;
        if (!tree.load(path.c_str()))
            state.SkipWithError("the description did not load");
        benchmark::DoNotOptimize(tree.values().size());
    }
}
BENCHMARK(BM_PlainDescriptionTreeLoad)->Unit(benchmark::kMillisecond);

} // namespace
