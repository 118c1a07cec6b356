// The game desktop's frame: the scene pass with its layers, the editor's background and overlay,
// the mirror pointer and the developer overlays, and the picture of the scene for the level-complete
// transition.
#include <cmath>
#include <memory>
#include <string>

#include "base/ConfigStore.h"
#include "base/Profiler.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/PerfProfiler.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/EditorInterface.h"
#include "gamescreen/GameDesktopImpl.h"
#include "gamescreen/PlaceRenderer.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/hit/Shape.h"
#include "logic/level/Place.h"
#include "logic/objects/DynamicObj.h"
#include "logic/objects/MaterialObj.h"
#include "shell/CursorManager.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"

namespace velko::game::gui {

namespace {

fenwix::ConfigValueReadOnly<int> s_close_up_dark_alpha("draw/@dyn_obj_in_separate_window__dark_alpha", 150);
fenwix::ConfigValueReadOnly<unsigned int> s_screen_lx("screen/@lx", 1024u);
fenwix::ConfigValueReadOnly<unsigned int> s_screen_ly("screen/@ly", 768u);
fenwix::ConfigValueReadOnly<bool> s_draw_fps("debug/@draw_fps", false);
fenwix::ConfigValueReadOnly<bool> s_draw_stats("debug/@draw_stats", false);
fenwix::ConfigValueReadOnly<bool> s_draw_shapes("debug/@draw_shapes", false);
fenwix::ConfigValueReadOnly<bool> s_draw_shapes_rects("debug/@draw_shapes_rects", false);
fenwix::ConfigValueReadOnly<bool> s_draw_level_name("debug/@draw_level_name", false);

std::u16string number_text(const char* label, long long value)
{
    return wide_string(std::string(label) + std::to_string(value));
}

} // namespace

void GameDesktop::Impl_::draw(Zest::Graphics& g)
{
    ProfileScope scope("GameDesktop::Impl_::draw()");
    // What this frame's renderers start (a renderer added, a game action) clears it: the frame after
    // shows more.
    frame_current = true;
    if (game.editor_mode() == 1) {
        g.SetColor(Zest::Color(200, 200, 200));
        g.FillRect(0, 0, static_cast<int>(s_screen_lx.value()), static_cast<int>(s_screen_ly.value()));
    }
    draw_scene(g, true);
    if (editor)
        editor->draw_overlay(g);
    if (screen_system.cursor_manager().is_visible())
        mirror_pointer.draw(g);
    draw_overlays(g);
    // While paused the renderers are advanced by no time and the game's state stands: once a frame
    // took no game time, the next frames would be this one again while the interface's values stay
    // (GameDesktop::is_still); the developer's frame rate and the editor's overlay excepted.
    still_frame = game.is_paused() && scene_dt == 0.0f && !editor && !s_draw_fps.value();
    // Between steps the renderers are advanced by no time and the game's state stands: a frame
    // drawn before the next step would be this one again (GameDesktop::frame_stands), unless this
    // one started something (a renderer that adds one a frame, as the purse its coins).
    frame_current = frame_current && !editor && !s_draw_fps.value();
    last_draw_time = game.level_time();
}

void GameDesktop::Impl_::draw_scene(Zest::Graphics& g, bool with_interface)
{
    Zest::ProfiledScope scope("Scene");
    scene_dt = game.level_time() - last_draw_time;
    scene_step = static_cast<float>(screen_system.time_ms()) * 0.001f;

    SceneFilter filter;
    filter.paused = game.is_paused();
    filter.editor_mode = game.editor_mode() != 0;
    filter.has_editor = editor != nullptr;
    filter.editor_plane = editor ? editor->current_plane() : 0;

    const std::shared_ptr<logic::DynamicObj> close_up = game.dyn_obj_in_separate_window().lock();
    scene_pass.run(renderers, scene_dt, filter, close_up.get(), g, *this, with_interface);
}

void GameDesktop::Impl_::draw_lighting(Zest::Graphics& g)
{
    lighting.draw(g);
}

void GameDesktop::Impl_::draw_veil(Zest::Graphics& g)
{
    const Zest::Color color = g.GetColor();
    g.SetColor(Zest::Color(0, 0, 0, s_close_up_dark_alpha.value()));
    const math::Dimensions2<int> size = control.dimensions();
    g.FillRect(0, 0, size.width, size.height);
    g.SetColor(color);
}

void GameDesktop::Impl_::draw_interface(Zest::Graphics& g)
{
    Zest::ProfiledScope scope("Interface");
    interface.draw(g, scene_dt, scene_step);
}

void GameDesktop::Impl_::draw_overlays(Zest::Graphics& g)
{
    const bool fps = s_draw_fps.value();
    const bool stats = s_draw_stats.value();
    const bool shapes = s_draw_shapes.value();
    const bool shapes_rects = s_draw_shapes_rects.value();
    const bool level_name = s_draw_level_name.value();
    if (!fps && !stats && !shapes && !shapes_rects && !level_name)
        return;
    g.SetFont(fenwix::existing_skin().font("DebugFont"));
    g.SetColor(Zest::Color(255, 255, 255));
    if (fps) {
        const GameApp* app = screen_system.app();
        const float rate = app != nullptr ? app->frame_rate() : 0.0f;
        g.DrawString(wide_string("Fps: " + std::to_string(rate)), 30, 100);
    }
    if (stats) {
        g.DrawString(number_text("Lifes: ", game.lives()), 30, 100);
        g.DrawString(number_text("Points: ", game.second_mark_value()), 30, 120);
    }
    if (shapes || shapes_rects)
        draw_shapes(g, shapes, shapes_rects);
    if (level_name) {
        g.SetColor(Zest::Color(255, 255, 255));
        g.DrawString(wide_string(level_info.path()), 0, 20);
    }
}

void GameDesktop::Impl_::draw_shapes(Zest::Graphics& g, bool pixels, bool rects)
{
    g.SetColor(Zest::Color(0, 0, 0));
    const logic::ObjsDataManager& data = game.objs_data_manager();
    for (const std::shared_ptr<BasicGameRenderer>& renderer : renderers) {
        // A level object's hit shape, or the shape of what an editor's place shows.
        std::shared_ptr<logic::Shape> held;
        std::string name;
        if (const auto obj = std::dynamic_pointer_cast<logic::MaterialObj>(renderer->get_obj().lock())) {
            held = obj->shape();
            name = obj->presentation_name();
        } else if (auto* place_renderer = dynamic_cast<PlaceRenderer*>(renderer.get());
                   place_renderer != nullptr && place_renderer->place() != nullptr &&
                   data.exist(place_renderer->place()->obj_name())) {
            held = place_renderer->drawer().create_shape();
            name = object_presentation(game, place_renderer->place()->obj_name());
        }
        if (!held)
            continue;
        const logic::Shape& shape = *held;
        const logic::BoxF box = shape.bounds();
        if (pixels) {
            if (data.presentation_exists(name) && data.presentation(name)->takeable) {
                const auto left = static_cast<int>(std::trunc(box.left));
                const auto right = static_cast<int>(std::trunc(box.right));
                const auto top = static_cast<int>(std::trunc(box.top));
                const auto bottom = static_cast<int>(std::trunc(box.bottom));
                for (int y = top; y < bottom; ++y) {
                    for (int x = left; x < right; ++x) {
                        if (shape.contains({static_cast<float>(x), static_cast<float>(y)}))
                            g.DrawLine(x, y, x, y);
                    }
                }
            }
        }
        if (rects) {
            g.DrawRect(static_cast<int>(std::trunc(box.left)), static_cast<int>(std::trunc(box.top)),
                       static_cast<int>(std::trunc(box.width())), static_cast<int>(std::trunc(box.height())));
        }
    }
}

void GameDesktop::draw(Zest::Graphics* g)
{
    if (g != nullptr && is_enabled())
        m_impl->draw(*g);
}

std::shared_ptr<Zest::MemoryImage> GameDesktop::render_to_image()
{
    const math::Dimensions2<int> size = dimensions();
    auto image = std::make_shared<Zest::MemoryImage>();
    image->Create(size.width, size.height);
    image->Clear();
    Zest::Graphics g(image.get());
    m_impl->draw_scene(g, false);
    return image;
}

} // namespace velko::game::gui
