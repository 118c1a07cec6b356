// The object renderers of a headless level: one per material object, keyed by the object's level and
// plane, shadows under every object of their group, invisible objects kept up to date, renderers
// gone with their objects, the level-loading worker's picture caches (per presentation and visible
// placement), the fire of a lit light source, and the object's hit shape across a change of renderer.
#include "gamescreen/ObjRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DrawerWorld.h"
#include "GameWorld.h"
#include "RecordingImage.h"
#include "campaign/ObjsDataReader.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "logic/GameTestWorld.h"
#include "logic/catalogue/StaticObjData.h"
#include "logic/catalogue/ShadowData.h"
#include "platform/Clock.h"
#include "shell/LevelLoadingScreen.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = game_world::fenwix;
namespace gui = game_world::gui;
namespace logic = game_world::logic;
using Zest::test::ImageOp;

// An object with several placements of its own.
class PlacedObj : public test_world::TestObj {
public:
    using TestObj::TestObj;
    // Returns the test's own list as it stands, hidden entries included, so the loading worker is
    // handed every placement the test sets.
    std::vector<logic::Position> positions() const override { return placements; }
    std::vector<logic::Position> placements;
};

// An object record with two presentations.
struct TwoLooks : logic::ObjData {
    // Built as a static kind; contain_keys answers false for any key set, so no key lookup ever
    // matches this record.
    TwoLooks() : ObjData(kind_static) {}
    bool contain_keys(const logic::ObjsDataManager&, const logic::KeysSet&) const override { return false; }
    const std::string& presentation_name() const override { return first; }
    // Both file names, first then second: the loading test expects one picture cache per name,
    // hence two.
    std::vector<std::string> presentation_names() const override { return {first, second}; }
    std::string first = "cup.png";
    std::string second = "cup_lid.png";
};

class ObjRendererTest : public game_world::GameWorld {
protected:
    // Tests register presentations, shadows and objects through contents() of this before adding
    // objects that refer to them by name.
    logic::ObjsDataManager Catalogue() { return Session().objs_data_manager().data(); }

    // A picture file of the objects folder: w x h of one colour.
    void WritePicture(const std::string& file, int width, int height, std::uint32_t argb)
    {
        Zest::ImageLib::Image image;
        image.Create(width, height);
        // Fills width × height pixels of mBits with one colour, so the size must be the one passed
        // to Create.
        std::fill(image.mBits, image.mBits + width * height, argb);
        const std::string path = work_path("data/gui/objects/" + file);
        // The folder is made first because shadow pictures sit in a "shadows/" subfolder; a failed
        // write ends this helper through ASSERT_TRUE.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path, &image));
    }

    // A presentation with its 16 x 16 picture, and a static object showing it.
    logic::PresentationData& File(const std::string& obj, const std::string& presentation,
                                  std::uint32_t argb = 0xFF806040u)
    {
        // The default colour is opaque, and 16 × 16 matches the rect_params(16, 16) that Add gives
        // each placement.
        WritePicture(presentation, 16, 16, argb);
        auto record = std::make_shared<logic::PresentationData>();
        record->file_name = presentation;
        // Keyed by file name; a second call with the same name replaces the earlier record, as
        // does the objs entry below.
        Catalogue().contents().presentations[presentation] = record;
        auto data = std::make_shared<logic::StaticObjData>();
        data->name = obj;
        data->presentation = presentation;
        Catalogue().contents().objs[obj] = data;
        // Returned by reference so a test can add a light source or a play time after the record
        // is registered.
        return *record;
    }

    void FileShadow(const std::string& name)
    {
        // A 16 × 8 half-transparent black picture whose junction (8, 4) is its centre; the shadow
        // test subtracts it from the object's point.
        WritePicture("shadows/" + name, 16, 8, 0x80000000u);
        auto record = std::make_shared<logic::ShadowData>();
        record->file_name = name;
        record->junction_point = {8, 4};
        Catalogue().contents().shadows[name] = record;
    }

    // An object whose picture's top-left corner stands at (x, y) on the screen (the plane may have
    // scrolled).
    template <class Object = test_world::TestObj>
    std::shared_ptr<Object> Add(const std::string& name, const std::string& presentation, float x, float y,
                                std::int32_t level)
    {
        auto obj = std::make_shared<Object>(name, presentation);
        // The plane's scroll is subtracted so the picture lands at screen x: with PlaneX() at 0, x
        // = 40 stays 40; the level becomes the renderer's depth.
        obj->position() = logic::Position(0, 0, {x - PlaneX(), y}, level, true);
        // Slot 0's 16 × 16 rectangle is what gives the first test its bounds of (40, 50) to (56,
        // 66).
        obj->position().draw_params(0) = drawer_world::rect_params(16, 16);
        // Appending is enough for the desktop to have a renderer: RendererOf finds it without a
        // frame being drawn.
        Game().append_obj(obj);
        return obj;
    }

    gui::ObjRenderer& RendererOf(const logic::Obj& obj)
    {
        // Looked up by the object's address, so it needs the same object the game holds.
        const std::shared_ptr<gui::ObjRenderer> renderer = Desktop().obj_renderer(&obj);
        EXPECT_NE(renderer, nullptr);
        return *renderer;
    }

    // One frame of the desktop into the recording image; its calls.
    std::vector<Zest::test::ImageCall> RecordFrame()
    {
        // The recording image logs each call with its source image and coordinates, letting tests
        // check draw order and placement instead of pixels.
        Zest::test::RecordingImage image(400, 300);
        Zest::Graphics g(&image);
        Desktop().draw(&g);
        return image.Calls();
    }
    void DrawFrame()
    {
        // A real memory image, for tests that only need the side effects of a frame.
        Zest::MemoryImage image(nullptr);
        image.Create(400, 300);
        Zest::Graphics g(&image);
        Desktop().draw(&g);
    }
};

TEST_F(ObjRendererTest, EveryMaterialObjectGetsARendererKeyedByItsPosition)
{
    Show();
    File("cup", "cup.png");
    auto cup = Add("cup", "cup.png", 40, 50, 5);
    gui::ObjRenderer& renderer = RendererOf(*cup);
    // A new renderer takes its depth from the object's level and starts at order 0.
    EXPECT_EQ(renderer.depth, 5);
    EXPECT_EQ(renderer.order, 0);
    ASSERT_NE(cup->shape(), nullptr);
    // Before any frame the shape has no picture to measure.
    EXPECT_FALSE(cup->shape()->is_ready());

    // The level changes after the renderer exists; depth follows it only once a frame has been
    // drawn.
    cup->position().set_level(7);
    DrawFrame();
    EXPECT_EQ(renderer.depth, 7);
    // Drawn: the shape answers for the picture at the object's point.
    ASSERT_TRUE(cup->shape()->is_ready());
    // Top-left (40, 50) plus the 16 × 16 picture gives (56, 66); (48, 58) is its centre.
    EXPECT_EQ(cup->shape()->bounds(), (logic::BoxF{40, 50, 56, 66}));
    EXPECT_TRUE(cup->shape()->contains({48, 58}));

    // A rule object without a body gets no renderer.
    const std::size_t count = Desktop().renderers().size();
    // TestRuleObj has no body, so the renderer count is unchanged.
    Game().append_obj(std::make_shared<test_world::TestRuleObj>());
    EXPECT_EQ(Desktop().renderers().size(), count);
}

TEST_F(ObjRendererTest, AGroupsShadowsLieUnderAllItsObjects)
{
    Show();
    File("cup", "cup.png");
    File("key", "key.png");
    FileShadow("soft.png");
    auto cup = Add("cup", "cup.png", 40, 50, 5);
    auto key = Add("key", "key.png", 60, 50, 5);
    cup->set_title_and_offset("soft.png", {2, 3});
    key->set_title_and_offset("soft.png", {2, 3});
    // Only the calls of the second frame are read, after a first frame has already drawn both
    // objects once.
    RecordFrame();
    const std::vector<Zest::test::ImageCall> calls = RecordFrame();
    std::vector<std::string> order;
    for (const Zest::test::ImageCall& call : calls) {
        if (call.op != ImageOp::BlitImage)
            continue;
        // Each blit is named by comparing its source with each object's shadow image and current
        // picture.
        for (const auto& [name, obj] : {std::pair{"cup", cup}, std::pair{"key", key}}) {
            const gui::ObjDrawer& drawer = RendererOf(*obj).drawer();
            if (call.source == drawer.shadow_image().get())
                order.push_back(std::string(name) + " shadow");
            if (call.source == drawer.presentation_curr().get())
                order.push_back(name);
        }
    }
    // Both shadows are blitted before either object, each pass in the order the objects were
    // added.
    EXPECT_EQ(order, (std::vector<std::string>{"cup shadow", "key shadow", "cup", "key"}));
    // The shadow's junction (8, 4) and the object's offset: (40 - 8 + 2, 50 - 4 + 3).
    const std::vector<Zest::test::ImageCall> blits = [&] {
        std::vector<Zest::test::ImageCall> found;
        for (const auto& call : calls)
            if (call.op == ImageOp::BlitImage && call.source == RendererOf(*cup).drawer().shadow_image().get())
                found.push_back(call);
        return found;
    }();
    ASSERT_EQ(blits.size(), 1u);
    // x = 40 − 8 + 2 = 34 and y = 50 − 4 + 3 = 49.
    EXPECT_EQ(blits[0].x1, 34.0);
    EXPECT_EQ(blits[0].y1, 49.0);
}

TEST_F(ObjRendererTest, AnInvisibleObjectDrawsNothingButKeepsUpdating)
{
    Show();
    File("cup", "cup.png");
    FileShadow("soft.png");
    auto cup = Add("cup", "cup.png", 40, 50, 5);
    cup->set_title_and_offset("soft.png", {0, 0});
    // Hidden and moved to level 9 before any frame is drawn.
    cup->position().set_visible(false);
    cup->position().set_level(9);
    const std::vector<Zest::test::ImageCall> calls = RecordFrame();
    gui::ObjRenderer& renderer = RendererOf(*cup);
    // Nothing is loaded for the invisible object: no presentation data, no shadow image and a
    // shape that is not ready, yet its depth still follows the level to 9.
    EXPECT_EQ(renderer.drawer().presentation_curr_data(), nullptr);
    EXPECT_EQ(renderer.drawer().shadow_image(), nullptr);
    EXPECT_EQ(renderer.depth, 9);
    EXPECT_FALSE(cup->shape()->is_ready());
}

TEST_F(ObjRendererTest, ARendererIsFinishedInTheFrameItsObjectGoes)
{
    Show();
    File("cup", "cup.png");
    auto cup = Add("cup", "cup.png", 40, 50, 5);
    // A weak_ptr, so the test holds no ownership and the desktop's reference alone decides when
    // the renderer dies.
    std::weak_ptr<gui::ObjRenderer> renderer = Desktop().obj_renderer(cup.get());
    DrawFrame();
    EXPECT_FALSE(renderer.lock()->is_finished());
    Game().erase_obj(cup.get());
    // erase_obj followed by remove_pending_objs takes the object out of the game.
    Game().remove_pending_objs();
    cup.reset();
    // Once the last shared_ptr to the object is gone the renderer reports finished at once, but
    // the desktop lets go of it only in the next frame.
    EXPECT_TRUE(renderer.lock()->is_finished());
    DrawFrame();
    EXPECT_TRUE(renderer.expired());
}

TEST_F(ObjRendererTest, TheLoadingWorkerPreparesEveryPresentationAtEveryVisiblePlacement)
{
    Show();
    File("cup", "cup.png");
    WritePicture("cup_lid.png", 16, 16, 0xFF204060u);
    auto lid = std::make_shared<logic::PresentationData>();
    lid->file_name = "cup_lid.png";
    Catalogue().contents().presentations["cup_lid.png"] = lid;
    // TwoLooks replaces the static record for "cup", so the object offers both presentations.
    Catalogue().contents().objs["cup"] = std::make_shared<TwoLooks>();

    auto cup = Add<PlacedObj>("cup", "cup.png", 40, 50, 5);
    logic::Position first(0, 0, {40, 50}, 5, true);
    first.draw_params(0) = drawer_world::rect_params(16, 16);
    logic::Position second = first;
    second.draw_params(0) = drawer_world::rect_params(32, 32);
    logic::Position hidden = first;
    hidden.set_visible(false);
    hidden.draw_params(0) = drawer_world::rect_params(8, 8);
    // Two visible placements of different sizes and one hidden at 8 × 8, which must not end up in
    // any cache.
    cup->placements = {first, second, hidden};

    gui::RendererList list{Desktop().obj_renderer(cup.get())};
    {
        gui::LevelLoadingScreen loading(&Screens(), list);
        // Waits up to 10000 × 1 ms for the worker's loaded count to reach the list size; the
        // loading screen is destroyed at the end of the block.
        for (int i = 0; i < 10000 && loading.loading_data().loaded.load() < list.size(); ++i)
            ::platform::sleep_ms(1);
        ASSERT_EQ(loading.loading_data().loaded.load(), list.size());
    }
    const gui::ObjDrawer& drawer = RendererOf(*cup).drawer();
    ASSERT_EQ(drawer.caches().size(), 2u);
    // The caches are keyed by presentation name.
    for (const auto& [name, cache] : drawer.caches()) {
        // Built for both visible placements; the last one's stays.
        EXPECT_EQ(cache->build_count, 1) << name;
        // Each cache holds the 32 × 32 params of the second placement, never the hidden
        // placement's 8 × 8.
        EXPECT_EQ(cache->params, second.draw_params(0)) << name;
        ASSERT_NE(cache->image, nullptr) << name;
    }

    // A renderer whose object is gone prepares nothing and says so.
    Game().erase_obj(cup.get());
    Game().remove_pending_objs();
    // list holds the base type; the cast gives back the ObjRenderer so create_images_cache can be
    // called after its object is gone.
    const std::shared_ptr<gui::ObjRenderer> orphan = std::dynamic_pointer_cast<gui::ObjRenderer>(list.front());
    cup.reset();
    // The log's length is marked so that only the messages of this one call are searched.
    const std::size_t mark = log_text().size();
    orphan->create_images_cache();
    const std::string log = log_text().substr(mark);
    EXPECT_NE(log.find("ObjRenderer::create_images_cache(): expired()"), std::string::npos);
    EXPECT_NE(log.find("ObjRenderer::create_images_cache(): m_obj.expired()"), std::string::npos);
}

TEST_F(ObjRendererTest, ALevelsObjectsArePreparedBehindTheLoadingScreen)
{
    // The hall with a chest, a dynamic object the level description places.
    std::string level = game_world::level_xml();
    // The raw strings join into one dyn_obj0 element: chest.png at 100;120 on plane 0, level 0,
    // junction 8;8.
    const std::string chest = R"(<dyn_obj0 id="chest"><name value="chest"/>)"
                              R"(<state0 plane_index="0" position="100;120" level="0">)"
                              R"(<presentation file_name="chest.png" junction_point="8;8"/></state0></dyn_obj0>)";
    // Inserted before the closing level tag so the loader reads the chest as part of the level.
    level.insert(level.find("</level>"), chest);
    write("levels/hall.xml", level);
    WritePicture("chest.png", 16, 16, 0xFF603010u);
    // The level and picture are written before Show, so loading reads them.
    Show();
    std::shared_ptr<gui::ObjRenderer> found;
    // Keeps the last ObjRenderer among the desktop's renderers.
    for (const auto& renderer : Desktop().renderers())
        if (auto obj_renderer = std::dynamic_pointer_cast<gui::ObjRenderer>(renderer))
            found = obj_renderer;
    ASSERT_NE(found, nullptr);
    // Before the first frame: the worker built the cache.
    ASSERT_EQ(found->drawer().caches().size(), 1u);
    const gui::ObjDrawer::CachePtr cache = found->drawer().caches().begin()->second;
    // build_count stays 0 across the frame, so drawing uses the worker's cache rather than
    // building one.
    EXPECT_EQ(cache->build_count, 0);
    DrawFrame();
    EXPECT_EQ(cache->build_count, 0);
    EXPECT_TRUE(found->drawer().is_ready());
}

TEST_F(ObjRendererTest, TheFireIsSetUpAgainWhenThePresentationChanges)
{
    Show();
    logic::PresentationData& lit = File("candlestick", "candlestick_lit.png");
    // A light source on the lit presentation, with flame.png as its fire at (8, 0), the top centre
    // of a 16-wide picture.
    lit.light_source = std::make_shared<logic::PresentationData::LightSource>();
    lit.light_source->fire_presentation = "flame.png";
    lit.light_source->fire_point = {8, 0};
    // The flame record gets a non-zero play time.
    File("flame", "flame.png").play_time = 0.5f;
    File("bare", "candlestick.png");
    auto stick = Add("candlestick", "candlestick_lit.png", 40, 50, 5);
    // The light is switched on before the first frame sets up the fire.
    stick->set_light_on(true);
    DrawFrame();
    gui::ObjRenderer& renderer = RendererOf(*stick);
    // The first spot is kept so its identity can be compared after the presentation changes back.
    const std::shared_ptr<fenwix::AnimationSpot> fire = renderer.fire_spot();
    ASSERT_NE(fire, nullptr);
    EXPECT_TRUE(fire->is_playing());

    stick->set_presentation("candlestick.png");
    DrawFrame();
    // The bare presentation has no light source, so the spot goes; switching back builds a new
    // spot rather than reusing the first.
    EXPECT_EQ(renderer.fire_spot(), nullptr);
    stick->set_presentation("candlestick_lit.png");
    DrawFrame();
    ASSERT_NE(renderer.fire_spot(), nullptr);
    EXPECT_NE(renderer.fire_spot(), fire);
}

TEST_F(ObjRendererTest, AShapeOutlivingItsRendererAnswersAsBeforeTheFirstDraw)
{
    Show();
    File("cup", "cup.png");
    auto cup = Add("cup", "cup.png", 40, 50, 5);
    DrawFrame();
    const std::shared_ptr<logic::Shape> shape = cup->shape();
    ASSERT_TRUE(shape->is_ready());
    // The renderer is replaced: the level model still holds the old shape.
    Desktop().on_obj_changed(cup.get());
    EXPECT_FALSE(shape->is_ready());
    // The orphaned shape falls back to empty answers: empty bounds and visible box, no
    // containment, and map_point gives x = 0.
    EXPECT_EQ(shape->bounds(), logic::BoxF{});
    EXPECT_EQ(shape->visible_box(), logic::BoxF{});
    EXPECT_FALSE(shape->contains({48, 58}));
    EXPECT_EQ(shape->map_point({8, 8}).x, 0.0f);
    // The new renderer gives a shape of its own.
    const std::shared_ptr<logic::Shape> fresh = Desktop().obj_shape_function(cup.get());
    DrawFrame();
    EXPECT_TRUE(fresh->is_ready());
}

} } // namespace
