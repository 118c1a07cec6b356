#pragma once
// The full-screen loading picture both loading screens draw: timed picture and text elements from
// the skin, revealed over time (fading in, wiping in from left to right, playing, fading out), under
// the localised loading line and a percentage. It also keeps the minimum display time: a loading
// screen may only finish once the picture has been shown that long. Time is the picture's own
// stopwatch (HighResTimer), started at construction.
//
// Skin (resources skin), K the skin key, element node N = K + "/animation" + i for i = 0, 1, ...
// until N has no position: "K/@loading_time_min"; "N/@position", "@level", "@start_time",
// "@play_time", "@appear_time", "@alpha_dec_time", "@hide_at_end", "@appear_type", "@looped",
// "@num_rows"; a text at N (drawn with the font "N/font/@id" and the colour of N) or else the picture
// "data/Gui/Screens/Loading/animation" + i; "K/loading_progress_text" (@position, @x_max); texts
// "menu/loading" and "menu/loading_value" ("%value%"); fonts "menu/loading/font" and
// "menu/loading_progress/font".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "fenwix/HighResTimer.h"

namespace Zest {
class Graphics;
} // namespace Zest

namespace velko::fenwix {
class AnimationSpot;
} // namespace velko::fenwix

namespace velko::game::gui {

class ImagesCache;

class HiddenArtLoading {
public:
    enum class AppearType : int { none = 0, by_alpha = 1, left_to_right = 2 };

    // One timed element, in skin order. Times in seconds after construction.
    struct Element {
        AppearType appear_type = AppearType::none;
        std::shared_ptr<fenwix::AnimationSpot> animation;
        int level = 0;
        float start_time = 0.0f;
        float appear_time = 0.0f;
        float play_time = 0.0f;
        float alpha_dec_time = 0.0f;
        bool hide_at_end = true;
        bool active = false;
    };

    // Reads the skin under skin_key (the loading screens pass "menu/HiddenArtLoading") and starts the
    // stopwatch. A missing "K/@loading_time_min" raises the skin's error; an element whose picture
    // is missing is logged and left out.
    explicit HiddenArtLoading(std::string skin_key);
    ~HiddenArtLoading();
    HiddenArtLoading(const HiddenArtLoading&) = delete;
    HiddenArtLoading& operator=(const HiddenArtLoading&) = delete;

    const std::string& skin_key() const { return m_skin_key; }
    // Seconds; a loading screen may override the skin's value. 0 or less has passed at once.
    void set_min_time(float seconds) { m_min_time = seconds; }
    float min_time() const { return m_min_time; }
    // Set by set_progress once the minimum time has passed; never cleared.
    bool min_time_passed() const { return m_min_time_passed; }
    // Called by the loading screen every frame with the loaded fraction (0..1); also takes the
    // stopwatch's time (the minimum-time decision goes through the replay's sync).
    void set_progress(float fraction);
    float progress() const { return m_progress; }
    // Elapsed share of the minimum time as of the last set_progress, 0..1.
    float time_fraction() const { return m_time_fraction; }
    // The percentage line: "menu/loading_value" with "%value%" replaced by the integer part of
    // 100 x min(time fraction, progress).
    std::u16string percentage_text() const;
    // Black screen, the elements as their times say, then the two text lines. Called by the loading
    // screen's draw.
    void draw(Zest::Graphics* g);

    const std::vector<Element>& elements() const { return m_elements; }
    // Milliseconds on the stopwatch since construction.
    std::uint64_t elapsed_ms() const { return m_stopwatch.elapsed_ms(); }

private:
    void read_element(int index, const std::string& node);
    // Draws the element as its phase at now says; a left-to-right wipe moves the split between the
    // two text fonts.
    void draw_element(Zest::Graphics* g, Element& element, float now, int& split_x);

    std::string m_skin_key;
    std::unique_ptr<ImagesCache> m_images;
    std::vector<Element> m_elements;
    float m_min_time = 0.0f;
    bool m_min_time_passed = false;
    float m_time_fraction = 0.0f;
    float m_progress = 0.0f;
    fenwix::HighResTimer m_stopwatch;
    bool m_first_draw = true;
    std::uint64_t m_previous_draw_ms = 0;
    // The loading line's place and the percentage's right edge, as of the last draw.
    math::Point2<std::int32_t> m_text_place{};
    std::int32_t m_x_max = 0;
};

} // namespace velko::game::gui
