#pragma once
// The tasks list of a level as the player sees it, part of the in-level interface: the list's title
// on top and below it a column of elements, one per item on show: the item's text in the elements
// font (titles, pairs, differences, key groups) or a fitted picture of the object (by image, with an
// outline in contour mode). An element fades in when its item comes on show and leaves through a
// disappearance (ElementDisappearance.h) when its item is done; the elements below close the gap,
// accelerating, up to a top speed, and braking onto their slots. While nothing moves the view asks
// the tasks list to refill its shown items; an item whose element would cross the bottom of the area
// is given back. When every item is done and the level has a necessary action, that action's row
// takes the list's place (and the title's room).
//
// The view owns no logic: the tasks list says which items exist, show and are done. It advances by
// the game time of the interface's draw, so it stands still while the game is paused.
//
// Skin (resources) at "menu/game/interface/tasks_list": @position and @dimensions (the area),
// @elements_interval, @image_height, @appear_alpha_speed, @title_color and @text_elements_color
// ("r;g;b"), the fonts "/elements_font" and "/title_font" (@id), "/joining" @acceleration,
// @speed_max, @back_acceleration. Common skin: "/contour_params" @color, @width, @alpha0, @alpha1
// (the outline of contour pictures). Texts: "menu/objs/" + a title key (+ "/pair"), "menu/actions/"
// + the necessary action's key, "menu/groups/" + a group key, and
// "menu/game/interface/tasks_list/pairs/left" and ".../differences/left" before their counts.
// Main thread only.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "base/Point2.h"
#include "base/StringUtils.h"
#include "fenwix/IntRect.h"
#include "framework/graphics/Color.h"

namespace Zest {
class Font;
class Graphics;
class MemoryImage;
} // namespace Zest

namespace velko::game::logic {
class Game;
class TasksList;
struct ImageTaskItem;
} // namespace velko::game::logic

namespace velko::game::gui {

class ElementDisappearance;
class GameDesktop;

class TasksListView {
public:
    // What an element shows: its picture and, for an outlined object, the plain picture with its
    // place inside the picture.
    struct ElementImage {
        std::shared_ptr<Zest::MemoryImage> picture;
        std::shared_ptr<Zest::MemoryImage> plain;
        math::Point2<int> plain_offset;
    };

    struct Element {
        enum State : std::int32_t { appearing = 0, shown = 1, disappearing = 2, finished = 3 };

        std::int32_t state = appearing;
        std::shared_ptr<Zest::MemoryImage> picture;
        std::shared_ptr<Zest::MemoryImage> plain;
        math::Point2<int> plain_offset;
        std::u16string text;
        // -1: the necessary action's row.
        std::int32_t task_index = 0;
        float y = 0.0f;
        float alpha = 0.0f;
        // Pixels a second upwards while closing a gap.
        float speed = 0.0f;
        std::shared_ptr<ElementDisappearance> disappearance;

        // The box laid out for box_text, kept: the layout is asked for many times a frame.
        mutable math::Dimensions2<int> box;
        mutable std::u16string box_text;
        mutable bool box_known = false;
    };

    static constexpr const char* skin_path = "menu/game/interface/tasks_list";

    // Reads the skin; a missing font or value raises the skin's error.
    explicit TasksListView(GameDesktop& desktop);
    ~TasksListView();
    TasksListView(const TasksListView&) = delete;
    TasksListView& operator=(const TasksListView&) = delete;

    // One frame: the title, the refill, the elements' steps and pictures, then the overlays of the
    // disappearing ones above them all. Whether the elements changed otherwise than by the time
    // given: an element came (or was tried), went or changed its state, or the elements came to
    // rest, which a frame after it by no time would carry on (the list refills once at rest).
    bool update_and_draw(Zest::Graphics& g, float dt);

    std::u16string item_text(std::int32_t index) const;
    ElementImage item_image(std::int32_t index) const;
    // The picture a by-image item shows: the presentation's picture (contour), icon or part, mirrored
    // and turned as the item says, fitted into the element's box; outlined in contour mode. A picture
    // that does not load or has no size, or a box too small for the outline, gives none (logged with
    // the presentation's name).
    ElementImage object_image(const logic::ImageTaskItem& item) const;

    // Removes every element and the title, the area back to the skin's: the next frame builds the title
    // of the level as it then is.
    void clear();
    // The item of the first element whose box holds the point (the developer's click); -1 when none
    // does. The row of the necessary action is no item.
    std::int32_t item_at(math::Point2<int> point) const;

    // left, top, right, bottom
    fenwix::IntRect area() const;
    std::size_t element_count() const { return m_elements.size(); }
    // The alpha (0-255, truncated) of the element at the list position.
    int element_alpha(std::size_t position) const;
    const std::list<Element>& elements() const { return m_elements; }
    const std::shared_ptr<Zest::MemoryImage>& title_picture() const { return m_title; }

    // Element geometry: the box's size, and its place on the screen.
    math::Dimensions2<int> element_size(const Element& element) const;
    math::Vector2 box_position(const Element& element) const;

private:
    void load_skin();
    logic::Game& game() const;
    std::int32_t play_mode() const;
    bool is_item_done(std::int32_t index) const;
    bool is_settled() const;
    float next_y() const;
    float slot_y(std::size_t position) const;
    void add_element(std::int32_t index);
    void refresh_image(Element& element) const;
    void update_element(Element& element, float dt, std::size_t position);
    void start_disappearance(Element& element) const;
    void draw_element(Zest::Graphics& g, Element& element) const;
    void build_title();

    GameDesktop& m_desktop;
    std::shared_ptr<Zest::MemoryImage> m_title;
    std::list<Element> m_elements;
    // x, y, width, height
    math::Point2<std::int32_t> m_area_position;
    math::Dimensions2<std::int32_t> m_area_size;
    std::int32_t m_elements_interval = 0;
    std::int32_t m_image_height = 0;
    float m_appear_alpha_speed = 0.0f;
    Zest::Font* m_elements_font = nullptr;
    Zest::Font* m_title_font = nullptr;
    Zest::Color m_title_color;
    Zest::Color m_text_color;
    float m_joining_acceleration = 0.0f;
    float m_joining_speed_max = 0.0f;
    float m_joining_back_acceleration = 0.0f;
    Zest::Color m_contour_color;
    std::int32_t m_contour_width = 0;
    std::int32_t m_contour_alpha0 = 0;
    std::int32_t m_contour_alpha1 = 0;
};

} // namespace velko::game::gui
