/*
 * Sets up the stroke recorder screen and runs it. The canvas size and the brush come from the
 * properties file, and the canvas is an opaque black picture handed to a BrushEffect. Input is
 * routed to on_key. Each calculate step feeds the effect either a recorded key at the mouse or a
 * playback step, both of the same fixed time step. Each draw paints white, then the effect's
 * working copy, then the brush mask as a cursor.
 */
#include "gamescreen/BrushEffectEditor.h"

#include <ostream>

#include "base/Error.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "base/StringUtils.h"
#include "base/XmlTree.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/IntConversion.h"
#include "shell/GameScreenSystem.h"
#include "shell/ScreenControls.h"

namespace velko::game::gui {

namespace {

constexpr const char* skin_base = "menu/BrushEffectEditor";
constexpr const char* properties_file = "data/properties.xml";

// "width;height" from the properties; 0 x 0 when the file does not load.
math::Dimensions2<std::int32_t> read_canvas_size()
{
    XmlTree xml_reader;
    if (!xml_reader.load(properties_file))
        return {};
    const std::string size_key = "BrushEffectEditor/@dimensions";
    EXPECT(xml_reader.exists(size_key));
    const auto [width, height] = parse_int_pair(xml_reader.value_string(size_key.c_str()));
    return {width, height};
}

} // namespace

// m_dt is the screen system's time in milliseconds turned into seconds, taken once: 20 ms gives
// 0.02 s, and every recorded key and every playback step uses that same step.
BrushEffectEditor::BrushEffectEditor(ScreenSystem* system)
    : BasicScreen(system, skin_base), m_dt(static_cast<float>(system->time_ms()) * 0.001f),
      m_mouse(system->mouse_position()), m_input(std::make_unique<InputControl>())
{
    m_input->attach_to(control());
    // Holding the select button records and letting it go stops, the same as the R and S keys.
    m_input->set_on_key_press([this](int key) { on_key(key); });
    m_input->set_on_select_press([this] { on_key(key_record); });
    m_input->set_on_select_release([this] { on_key(key_stop); });

    m_canvas_size = read_canvas_size();
    control()->set_dimensions(m_canvas_size);
    const bool brush_params_loaded = m_params.read_from_xml(properties_file, "BrushEffectEditor/BrushParams");
    EXPECT(brush_params_loaded);
    // The mask is made once from the brush read here and only serves as the cursor; the effect
    // gets the params at start_record.
    m_mask = make_brush_mask(m_params);

    m_canvas = std::make_shared<Zest::MemoryImage>();
    m_canvas->Create(std::max(m_canvas_size.width, 0), std::max(m_canvas_size.height, 0));
    m_canvas->Clear();
    // The canvas is opaque black and the effect only changes its working copy's alpha, so revealed
    // strokes show black and the rest lets the white background through.
    m_canvas->FillRect(Zest::Rect(0, 0, m_canvas->GetWidth(), m_canvas->GetHeight()), Zest::Color(0, 0, 0, 255), 0);
    m_effect.set_image(m_canvas);
}

BrushEffectEditor::~BrushEffectEditor() = default;

math::Vector2 BrushEffectEditor::canvas_point(math::Point2<int> mouse) const
{
    // The control's absolute position is subtracted so that (0, 0) is the canvas's top-left pixel.
    const math::Point2<int> origin = control()->absolute_position();
    return {static_cast<float>(mouse.x - origin.x), static_cast<float>(mouse.y - origin.y)};
}

void BrushEffectEditor::on_key(int key)
{
    switch (key) {
    case key_play:
        // Playing over the path's own duration replays the stroke at the speed it was recorded.
        m_effect.start_play(BrushEffect::reveal, m_effect.path_duration());
        break;
    case key_record:
        m_effect.start_record(canvas_point(screen_system().mouse_position()), m_params);
        break;
    case key_stop:
        m_effect.stop();
        break;
    case key_save:
        if (!m_effect.save(data_file))
            error_log() << "BrushEffectEditor: the stroke is not saved" << std::endl;
        break;
    case key_load:
        if (!m_effect.load(data_file))
            error_log() << "BrushEffectEditor: no stroke is loaded" << std::endl;
        break;
    default:
        break;
    }
}

void BrushEffectEditor::on_calculate()
{
    BasicScreen::on_calculate();
    const math::Point2<int> mouse = screen_system().mouse_position();
    // Every step while recording adds a key m_dt after the previous one at the current mouse, so a
    // still mouse still lengthens the path in time.
    if (m_effect.state() == BrushEffect::recording)
        m_effect.add_record_point(m_dt, canvas_point(mouse));
    else if (m_effect.state() == BrushEffect::playing)
        m_effect.update_play(m_dt);
    m_mouse = mouse;
}

void BrushEffectEditor::on_back()
{
    screen_system().pop_screen();
}

void BrushEffectEditor::on_screen_control_draw(Zest::Graphics* g)
{
    ProfileScope scope("BrushEffectEditor::on_draw");
    const Zest::Color kept = g->GetColor();
    g->SetColor(Zest::Color(255, 255, 255, 255));
    g->FillRect(0, 0, m_canvas->GetWidth(), m_canvas->GetHeight());
    // The revealed stroke shows black on white.
    if (Zest::MemoryImage* painted = m_effect.image().get())
        g->DrawImage(painted, 0, 0);

    math::Point2<int> at;
    // During playback the cursor follows the replayed brush rather than the mouse.
    if (m_effect.state() == BrushEffect::playing) {
        const math::Vector2 position = m_effect.current_position();
        at = {Zest::TruncToInt(position.x), Zest::TruncToInt(position.y)};
    } else {
        const math::Vector2 mouse = canvas_point(m_mouse);
        at = {Zest::TruncToInt(mouse.x), Zest::TruncToInt(mouse.y)};
    }
    // Each mask point is drawn as one white pixel with the point's alpha, offset from the
    // truncated cursor position.
    for (const BrushMaskPoint& point : *m_mask) {
        g->SetColor(Zest::Color(255, 255, 255, point.alpha));
        g->FillRect(at.x + point.dx, at.y + point.dy, 1, 1);
    }
    // The graphics colour is restored so that later drawing is not left white.
    g->SetColor(kept);
}

std::shared_ptr<BrushEffectEditor> create_brush_effect_editor(ScreenSystem& system)
{
    return std::make_shared<BrushEffectEditor>(&system);
}

} // namespace velko::game::gui
