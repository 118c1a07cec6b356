// The spatial hash of a level's objects: objs_at among 1,000 filed objects against testing every
// object's shape at the point and at the corners of the search box (target: at least 20x faster),
// and the refresh of an unchanged scene against a bare loop reading each object's bounding box
// (target: at most 3x).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "base/ConfigStore.h"
#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"
#include "logic/hit/ObjsHashRanger.h"
#include "platform/CrtRandom.h"

namespace {

namespace logic = velko::game::logic;
using velko::math::Vector2;

// Builds one scene of a thousand 64 x 64 objects on a game level, files them in an ObjsHashRanger,
// and times its point queries and its refresh of an unchanged scene beside brute-force references
// that walk every object. The scene is a function-local static, so the first benchmark to call
// scene() pays for building it outside its timed loop, and the rest share it, hash included.
// Object positions and query points come from one seeded random sequence, so every run measures
// the same layout.
constexpr int obj_count = 1000;
// Queries cycle through these points, so successive iterations ask about different places.
constexpr int point_count = 256;
// Side of each object's square shape, the same as the 64 x 64 image size given to the creator.
constexpr float side = 64.0f;

// A rectangle whose top-left corner is the object's point on window 0 and plane 0.
class BenchShape : public logic::Shape {
public:
    // Keeps the object rather than a copy of its position, so bounds and hit tests follow any
    // later move of the object.
    explicit BenchShape(const logic::MaterialObj* obj) : m_obj(obj) {}

    bool is_ready() const override { return true; }
    logic::BoxF bounds() const override
    {
        const Vector2 at = m_obj->position().pos();
        // An object at (100, 200) gets the box 100..164 by 200..264.
        return logic::BoxF{at.x, at.y, at.x + side, at.y + side};
    }
    logic::BoxF visible_box() const override { return bounds(); }
    bool contains(Vector2 p) const override
    {
        const Vector2 at = m_obj->position().pos();
        // Half-open: the left and top edges hit, the right and bottom do not, so a point exactly
        // at at.x + 64 misses.
        return p.x >= at.x && p.x < at.x + side && p.y >= at.y && p.y < at.y + side;
    }
    Vector2 map_point(Vector2 image_point) const override { return image_point; }
    void release() override {}

private:
    const logic::MaterialObj* m_obj;
};

class BenchObj : public logic::MaterialObj {
public:
    std::string presentation_name() const override { return "thing.png"; }
    // Only one position, the object's current one.
    std::vector<logic::Position> positions() const override { return {m_position}; }
};

const char* const description = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n<level prize=\"100\">\n"
                                "<play_params play_mode=\"by_title\" random_filling_percentage=\"0\""
                                " not_everpresent_objects_percentage=\"50\">"
                                "<necessary_objects num=\"0\" output_group=\"0\"/></play_params>\n"
                                "<window0 position=\"0;0\" dimensions=\"1024;768\"/>\n"
                                "<plane0 dimensions=\"1024;768\"/>\n"
                                "<results-default result_default=\"10\" result_default_delta=\"2\"/>\n"
                                "</level>\n</root>\n";

// A game on a one-window, one-plane level with 1,000 objects of 64 x 64 spread over the screen at
// distinct levels, filed once.
class Scene {
public:
    Scene()
    {
        velko::app_config().load_values();
        const std::string path = (m_folder.path() / "room").string();
        // The creator gets the path without its extension; the level itself is written beside it
        // as room.xml.
        std::ofstream(path + ".xml", std::ios::binary) << description;

        // The shape factory gives each object a BenchShape bound to that object.
        m_creator = std::make_unique<bench::BenchCreator>(
            path, logic::ImageParams{64, 64, 0.0f, 0.0f},
            [](logic::MaterialObj* obj) -> std::shared_ptr<logic::Shape> { return std::make_shared<BenchShape>(obj); });
        m_game = std::make_unique<logic::Game>();
        m_game->init(*m_creator);

        // Fixed seed, so positions and query points come out the same on every run.
        platform::crt_srand(7);
        for (int i = 0; i < obj_count; ++i) {
            auto obj = std::make_shared<BenchObj>();
            // x below 960 and y below 704 keep each 64-pixel square inside the 1024 x 768 window:
            // x = 959 ends at 1023.
            const Vector2 at{static_cast<float>(platform::crt_rand() % 960), static_cast<float>(platform::crt_rand() % 704)};
            // Window 0 and plane 0, with level i, so no two objects share a level.
            obj->set_position(logic::Position(0, 0, at, i, true));
            obj->attach(m_game.get());
            objs.push_back(obj);
        }
        // The points take the rest of the same random sequence and span the whole window, so some
        // fall on no object.
        for (int i = 0; i < point_count; ++i)
            points.push_back({static_cast<float>(platform::crt_rand() % 1024), static_cast<float>(platform::crt_rand() % 768)});
        // Files every object once, before any benchmark, so BM_ObjsAt finds all of them filed.
        hash.refresh(*m_game, objs);
    }
    ~Scene()
    {
        // Members are destroyed in reverse order, which would destroy the game before the objects
        // attached to it; clearing the list first releases them while the game still exists.
        objs.clear();
        m_game.reset();
    }

    const logic::Game& game() const { return *m_game; }

    logic::ObjList objs;
    std::vector<Vector2> points;
    logic::ObjsHashRanger hash;

private:
    bench::TempFolder m_folder{"seekscape-hash-bench"};
    std::unique_ptr<bench::BenchCreator> m_creator;
    std::unique_ptr<logic::Game> m_game;
};

Scene& scene()
{
    static Scene made;
    return made;
}

void BM_ObjsAt(benchmark::State& state)
{
    Scene& s = scene();
    // Checked before timing: a count other than 1000 means the scene's objects were not all filed.
    if (s.hash.filed_count() != obj_count)
        state.SkipWithError("the objects are not filed");
    std::size_t next = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        const auto found = s.hash.objs_at(s.game(), s.points[next]);
        hits += found.size();
        // Wraps back to the first point after the 256th.
        next = (next + 1) % s.points.size();
        benchmark::DoNotOptimize(found.data());
    }
    // Average number of objects found per query.
    state.counters["hits_per_query"] = benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ObjsAt);

// Every object's shape at the point and, failing that, at the four corners of the search box.
void BM_EveryShapeAt(benchmark::State& state)
{
    Scene& s = scene();
    // The search box is objs_box_search_size() wide and centred on the point, so its corners lie
    // half that distance away on each axis.
    const float half = logic::objs_box_search_size() / 2.0f;
    std::vector<logic::MaterialObj*> found;
    // Reserved once, so pushing every object never reallocates inside the timed loop.
    found.reserve(obj_count);
    std::size_t next = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        const Vector2 p = s.points[next];
        const Vector2 corners[] = {{p.x - half, p.y - half}, {p.x + half, p.y + half}, {p.x - half, p.y + half},
                                   {p.x + half, p.y - half}};
        found.clear();
        for (const logic::ObjPtr& entry : s.objs) {
            // Every entry is a BenchObj, so the downcast holds.
            auto* obj = static_cast<logic::MaterialObj*>(entry.get());
            // Objects whose position is not visible are skipped before any shape test.
            if (!obj->position().visible())
                continue;
            const logic::Shape& shape = *obj->shape();
            bool hit = shape.contains(p);
            // Corners are tried only while nothing has hit, so an object found at the point costs
            // one test.
            for (std::size_t c = 0; !hit && c < 4; ++c)
                hit = shape.contains(corners[c]);
            if (hit)
                found.push_back(obj);
        }
        hits += found.size();
        next = (next + 1) % s.points.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["hits_per_query"] = benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EveryShapeAt);

void BM_RefreshUnchanged(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        // The same list with no object moved: this measures what a refresh costs when it has
        // nothing to change.
        s.hash.refresh(s.game(), s.objs);
        // Keeps the compiler from dropping the refresh's writes to the hash.
        benchmark::ClobberMemory();
    }
    // Checked after timing, so a refresh that lost objects marks the run as failed.
    if (s.hash.filed_count() != obj_count)
        state.SkipWithError("the objects are not filed");
}
BENCHMARK(BM_RefreshUnchanged);

// What the refresh cannot avoid: every object's bounding box.
void BM_ReadEveryBoundingBox(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const logic::ObjPtr& entry : s.objs)
            sum += static_cast<const logic::MaterialObj*>(entry.get())->bounding_rect().left;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadEveryBoundingBox);

} // namespace
