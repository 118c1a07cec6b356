#pragma once
// How a tasks-list element whose item is done leaves the list: faded out, or wiped away along a
// recorded brush stroke while a brush picture follows the stroke on top. The common skin chooses by
// the block it holds under "menu/game/interface/tasks_list" (the fade when both are there):
// - "DisappearanceByAlphaParams": @alpha_dst, @alpha_speed (alpha units a second);
// - "DisappearanceByBrushParams": @brush_path_fname (the folder of the brush data files),
//   @playing_time, @image1_appear_time (seconds) and @brush_shift ("x;y", the brush picture's
//   offset from the brush position).
// An object shown with an outline first fades its plain picture in over the outline for
// image1_appear_time seconds, then is wiped with "<folder>/brush_data__element_image.dat"; a text
// is wiped at once with "<folder>/brush_data__element_text.dat". A brush data file that does not
// load ends the wipe at once. Sounds: "data/sound/game/TasksList/DisappearanceByBrush/image_appear"
// and ".../brush" as the two phases start. Main thread only.
#include <memory>
#include <string>

#include "base/Point2.h"
#include "base/StringUtils.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/BrushEffect.h"

namespace Zest {
class Graphics;
class MemoryImage;
} // namespace Zest

namespace velko::game::gui {

class ElementDisappearance {
public:
    virtual ~ElementDisappearance();

    virtual void update(float dt) = 0;
    // The vanishing element at its box's position.
    virtual void draw(Zest::Graphics& g, math::Point2<int> at) = 0;
    virtual void draw_f(Zest::Graphics& g, math::Vector2 at) = 0;
    // What lies above every element (drawn after them all), at the box's position; nothing here.
    virtual void draw_at(Zest::Graphics& g, math::Vector2 at, bool integer);
    // The element may go.
    virtual bool is_finished() = 0;
};

// Fades the element's picture from its alpha down to alpha_dst.
class DisappearanceByAlpha : public ElementDisappearance {
public:
    struct Params {
        float alpha_dst = 0.0f;
        float alpha_speed = 0.0f;

        // From the common skin's block at the path; false, nothing changed, unless it holds both.
        bool read(const std::string& path);
    };

    DisappearanceByAlpha(std::shared_ptr<Zest::MemoryImage> picture, float alpha, const Params& params);
    ~DisappearanceByAlpha() override;

    void update(float dt) override;
    void draw(Zest::Graphics& g, math::Point2<int> at) override;
    void draw_f(Zest::Graphics& g, math::Vector2 at) override;
    bool is_finished() override;

    float alpha() const { return m_alpha; }

private:
    std::shared_ptr<Zest::MemoryImage> m_picture;
    float m_alpha;
    float m_alpha_dst;
    float m_alpha_speed;
};

// Wipes the element's picture away along a recorded stroke (erase mode), after fading the plain
// object picture in over its outline when there is one.
class DisappearanceByBrush : public ElementDisappearance {
public:
    enum Phase : int { image_appear_phase = 0, brush_phase = 1 };

    struct Params {
        std::string brush_path_fname;
        float playing_time = 0.0f;
        float image1_appear_time = 0.0f;
        math::Point2<int> brush_shift;

        // From the common skin's block at the path; false, nothing changed, unless it holds the
        // folder and both times (the shift is then required).
        bool read(const std::string& path);
    };

    static constexpr const char* brush_picture = "data/gui/effects/TaskElementDisappearance/brush";
    static constexpr const char* image_stroke = "/brush_data__element_image.dat";
    static constexpr const char* text_stroke = "/brush_data__element_text.dat";

    // Both pictures are the element's box in size; image_appear may be null.
    DisappearanceByBrush(std::shared_ptr<Zest::MemoryImage> picture, std::shared_ptr<Zest::MemoryImage> image_appear,
                         const Params& params);
    ~DisappearanceByBrush() override;

    void update(float dt) override;
    void draw(Zest::Graphics& g, math::Point2<int> at) override;
    void draw_f(Zest::Graphics& g, math::Vector2 at) override;
    // The brush picture at the stroke's head, in the brush phase.
    void draw_at(Zest::Graphics& g, math::Vector2 at, bool integer) override;
    bool is_finished() override;

    int phase() const { return m_phase; }
    float appear_alpha() const { return m_appear_alpha; }
    // The brush data file the wipe plays; empty before the brush phase.
    const std::string& stroke_file() const { return m_stroke_file; }
    const BrushEffect& effect() const { return m_effect; }

private:
    void start_brush();

    int m_phase = image_appear_phase;
    std::shared_ptr<Zest::MemoryImage> m_picture;
    std::shared_ptr<Zest::MemoryImage> m_image_appear;
    Zest::SharedImageHandle m_brush;
    float m_appear_alpha = 0.0f;
    Params m_params;
    std::string m_stroke_file;
    bool m_stroke_missing = false;
    BrushEffect m_effect;
};

} // namespace velko::game::gui
