#pragma once
// The credits: an endless cross-fading slide show over a background, left by "/ok" or Esc.
//
// The slides come from the common skin's "menu/credits/slides": "@images_dir" (picture n is
// "<dir>/slide<n>"), "@slide_time" and "@alpha_inc_time" in seconds, "image/@position", and the text
// box "text" (position, dimensions, font "id", colour) for the texts "menu/credits/slides/slide<n>".
// The list ends at the first missing picture; without "@slide_time" there are no slides at all.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "shell/BasicScreen.h"
#include "shell/ImagesCache.h"

namespace Zest {
class Graphics;
class MemoryImage;
} // namespace Zest

namespace velko::fenwix {
class ImageTextPushButton;
} // namespace velko::fenwix

namespace velko::game::gui {

class CreditsSlides : public ImagesCache {
public:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;

    CreditsSlides();
    ~CreditsSlides() override;

    // dt in seconds.
    void update(float dt);
    void draw(Zest::Graphics* g);

    std::size_t slide_count() const { return m_text_images.size(); }
    std::uint32_t current() const { return m_current; }
    std::uint32_t previous() const { return m_previous; }
    float slide_alpha() const { return m_slide_alpha; }
    // The picture name of slide n.
    std::string picture_name(std::uint32_t n) const;
    // The text of slide n as drawn in the box, null past the last slide.
    const Zest::MemoryImage* text_image(std::uint32_t n) const
    {
        return n < m_text_images.size() ? m_text_images[n].get() : nullptr;
    }

private:
    void draw_slide(Zest::Graphics& g, std::uint32_t n, int alpha);

    std::string m_images_dir;
    float m_alpha_inc_time = 0.0f;
    float m_slide_time = 0.0f;
    math::Point2<int> m_image_position;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    std::vector<std::shared_ptr<Zest::MemoryImage>> m_text_images;
    std::uint32_t m_current = 0;
    std::uint32_t m_previous = none;
    float m_slide_alpha = 0.0f;
    float m_time_on_slide = 0.0f;
};

// "menu/credits": the background "data\Gui\Backgrounds\credits-background", the slides, "/ok".
class CreditsScreen : public BasicScreen {
public:
    explicit CreditsScreen(ScreenSystem* system);
    ~CreditsScreen() override;

    CreditsSlides& slides() { return m_slides; }
    fenwix::ImageTextPushButton& ok() const { return *m_ok; }

    void on_calculate() override;
    // Pops the screen.
    void on_back() override;
    void on_screen_control_draw(Zest::Graphics* g) override;

private:
    std::unique_ptr<fenwix::ImageTextPushButton> m_ok;
    ImagesCache m_images;
    CreditsSlides m_slides;
};

std::unique_ptr<CreditsScreen> create_credits_screen(ScreenSystem* system);

} // namespace velko::game::gui
