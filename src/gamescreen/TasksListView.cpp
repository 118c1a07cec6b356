/*
 * Builds and animates the game screen's tasks list. Each visible item of the game's tasks list
 * becomes an Element with a prepared picture: text drawn in the elements font, or, in the by-image
 * mode, an object picture fitted into a fixed box and outlined. The rows stack downward from the
 * top of the area with a fixed interval. update_and_draw runs once per frame: it builds the title,
 * which takes its height from the area, adds elements for newly visible items and for the
 * necessary-action row, then moves each element from appearing through shown and disappearing to
 * finished while it slides up to the slot its list position gives. Text sizes are cached per
 * element and measured again when the text changes.
 */
#include "gamescreen/TasksListView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "base/ConfigStore.h"
#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Profiler.h"
#include "campaign/ObjsDataReader.h"
#include "campaign/Session.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/IntConversion.h"
#include "framework/text/Font.h"
#include "gamescreen/ElementDisappearance.h"
#include "gamescreen/GameDesktop.h"
#include "logic/game/Game.h"
#include "logic/hit/Contour.h"
#include "logic/level/PlayParams.h"
#include "logic/tasks/NecessaryObjectsImages.h"
#include "logic/tasks/TasksListDifferences.h"
#include "logic/tasks/TasksListGroups.h"
#include "logic/tasks/TasksListImages.h"
#include "logic/tasks/TasksListPairs.h"
#include "logic/tasks/TasksListTitles.h"
#include "shell/GuiDrawing.h"

namespace velko::game::gui {

namespace {

// Read from the config; when true, each frame outlines the list area in white.
fenwix::ConfigValueReadOnly<bool> s_draw_control_rect("debug/@draw_control_rect", false);

// Values compared with the level's play mode. Items of by_image show object pictures in a fixed
// box; the other modes show text.
constexpr std::int32_t by_title = 0;
constexpr std::int32_t search_pairs = 1;
constexpr std::int32_t search_differences = 2;
constexpr std::int32_t by_image = 3;
constexpr std::int32_t by_keys = 4;

const std::string kRoot = TasksListView::skin_path;
const std::string kAlphaBlock = "menu/game/interface/tasks_list/DisappearanceByAlphaParams";
const std::string kBrushBlock = "menu/game/interface/tasks_list/DisappearanceByBrushParams";

fenwix::Skin& resources()
{
    return fenwix::existing_skin();
}

std::u16string skin_text(const std::string& key)
{
    return resources().text(key);
}

// A count in decimal digits, without the locale.
std::u16string decimal(std::uint64_t value)
{
    // std::to_string of an unsigned value gives only ASCII digits, so widening each char to
    // char16_t keeps the text unchanged.
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

Zest::Color opaque(const std::string& text)
{
    // Only the three colour channels read from the skin string are used; alpha is always 255.
    const std::array<int, 3> rgb = rgb_from_str(text);
    return Zest::Color(rgb[0], rgb[1], rgb[2], 255);
}

// A new transparent picture of the size.
std::shared_ptr<Zest::MemoryImage> cleared_image(int width, int height)
{
    auto image = std::make_shared<Zest::MemoryImage>();
    // Negative sizes are clamped to zero, and the image is cleared before anything is drawn into
    // it.
    image->Create(std::max(width, 0), std::max(height, 0));
    image->Clear();
    return image;
}

// The by-image task's picture kind (0 contour, 1 icon, 2 part) from the level's generator.
std::int32_t image_kind(const logic::Game& game)
{
    // If the generator is absent or of another type, the kind is 0, the contour picture.
    const auto* generator = dynamic_cast<const logic::NecessaryObjectsImages*>(game.play_params().necessary_objects().get());
    return generator != nullptr ? generator->image_type() : 0;
}

void report_no_picture(const char* why, const std::string& presentation)
{
    expect_failed((std::string(why) + " (presentation " + presentation + ")").c_str());
}

const std::string& does_not_fit_text()
{
    // Built once and converted by utf8_to_cp1251, because expect_failed takes a narrow string.
    static const std::string text = utf8_to_cp1251("В список задания не влезла картинка объекта");
    return text;
}

} // namespace

TasksListView::TasksListView(GameDesktop& desktop) : m_desktop(desktop)
{
    load_skin();
}

TasksListView::~TasksListView() = default;

void TasksListView::load_skin()
{
    const fenwix::Skin& skin = resources();
    // The area is read here, and again by clear and by the action row, because build_title shrinks
    // it by the title's height.
    m_area_position = skin.position(kRoot);
    m_area_size = skin.dimensions(kRoot);
    m_elements_interval = skin.int_value(kRoot, "elements_interval");
    m_image_height = skin.int_value(kRoot, "image_height");
    m_appear_alpha_speed = skin.float_value(kRoot, "appear_alpha_speed");
    m_elements_font = skin.font_by_id(kRoot + "/elements_font");
    m_title_font = skin.font_by_id(kRoot + "/title_font");
    m_title_color = opaque(skin.string(kRoot, "title_color"));
    m_text_color = opaque(skin.string(kRoot, "text_elements_color"));
    const std::string joining = kRoot + "/joining";
    m_joining_acceleration = skin.float_value(joining, "acceleration");
    m_joining_speed_max = skin.float_value(joining, "speed_max");
    m_joining_back_acceleration = skin.float_value(joining, "back_acceleration");

    // The contour parameters come from the common skin, not the current one; without a common skin
    // the view cannot be built.
    const fenwix::Skin* common = fenwix::common_skin();
    if (common == nullptr)
        throw_logic_error(VELKO_HERE, "TasksListView: there is no common skin.");
    const std::string contour = kRoot + "/contour_params";
    m_contour_color = opaque(common->string(contour, "color"));
    m_contour_width = common->int_value(contour, "width");
    m_contour_alpha0 = common->int_value(contour, "alpha0");
    m_contour_alpha1 = common->int_value(contour, "alpha1");
}

logic::Game& TasksListView::game() const
{
    return m_desktop.game();
}

std::int32_t TasksListView::play_mode() const
{
    return static_cast<std::int32_t>(game().play_params().play_mode());
}

fenwix::IntRect TasksListView::area() const
{
    // Right and bottom are position plus size.
    return {m_area_position.x, m_area_position.y, m_area_position.x + m_area_size.width,
            m_area_position.y + m_area_size.height};
}

int TasksListView::element_alpha(std::size_t position) const
{
    // A position past the end reports 0. The list is walked with std::next, so the cost grows with
    // the position.
    if (position >= m_elements.size())
        return 0;
    return Zest::TruncToInt(std::next(m_elements.begin(), static_cast<std::ptrdiff_t>(position))->alpha);
}

void TasksListView::clear()
{
    m_elements.clear();
    // A restart may play the level in another mode, under another title, and the necessary action's
    // row may have taken the title's room: the next frame builds the title the level now has, in its
    // room above the list.
    m_title.reset();
    m_area_position = resources().position(kRoot);
    m_area_size = resources().dimensions(kRoot);
}

// ---- Texts and pictures ------------------------------------------------------------------------

std::u16string TasksListView::item_text(std::int32_t index) const
{
    const std::shared_ptr<logic::TasksList>& list = game().tasks_list();
    // A negative index is the necessary-action row; its text is the action's title from the skin.
    if (!list)
        return {};
    if (index < 0)
        return skin_text("menu/actions/" + list->necessary_action().title_key);
    const auto item = static_cast<std::uint32_t>(index);
    // Each mode expects its own TasksList subclass. A mismatched type or an out-of-range item
    // gives an empty text, which item_image treats as no text.
    switch (play_mode()) {
    case by_title:
        if (const auto* titles = dynamic_cast<const logic::TasksListTitles*>(list.get())) {
            if (item < titles->titles().size())
                return skin_text("menu/objs/" + titles->titles()[item]);
        }
        return {};
    case search_pairs:
        if (const auto* pairs = dynamic_cast<const logic::TasksListPairs*>(list.get())) {
            // In the count mode every pairs row shows the same remaining count, so the item index
            // is not used.
            if (pairs->task_mode() == logic::SearchPairsTaskMode::num)
                return skin_text("menu/game/interface/tasks_list/pairs/left") + decimal(pairs->pairs_left());
            if (item < pairs->titles().size())
                return skin_text("menu/objs/" + pairs->titles()[item] + "/pair");
        }
        return {};
    case search_differences:
        if (const auto* differences = dynamic_cast<const logic::TasksListDifferences*>(list.get()))
            return skin_text("menu/game/interface/tasks_list/differences/left") +
                   decimal(differences->differences_left());
        return {};
    case by_keys:
        if (const auto* groups = dynamic_cast<const logic::TasksListGroups*>(list.get())) {
            if (item < groups->size()) {
                const logic::TaskGroup& group = groups->group_at(item);
                // A negative group count is shown as 0.
                return skin_text("menu/groups/" + group.name) + u" " +
                       decimal(static_cast<std::uint64_t>(std::max(group.count, 0)));
            }
        }
        return {};
    default:
        return {};
    }
}

TasksListView::ElementImage TasksListView::item_image(std::int32_t index) const
{
    const std::u16string text = item_text(index);
    // Text is used first. In the by_image mode only the action row has text, so task items fall
    // through to their object pictures.
    if (!text.empty())
        return {render_text_image(text, m_elements_font, m_text_color, m_area_size.width), nullptr, {}};
    if (play_mode() == by_image && index >= 0) {
        const auto* images = dynamic_cast<const logic::TasksListImages*>(game().tasks_list().get());
        if (images != nullptr && static_cast<std::size_t>(index) < images->items().size())
            return object_image(images->items()[static_cast<std::size_t>(index)]);
    }
    return {};
}

TasksListView::ElementImage TasksListView::object_image(const logic::ImageTaskItem& item) const
{
    const std::string& name = item.presentation_name;
    // Kind 0 loads the object's own image, which is later outlined; kinds 1 and 2 ask for that
    // representation of the object.
    const std::int32_t kind = image_kind(game());
    const core::ObjsDataReader& objects = m_desktop.session().objs_data_manager();
    // A picture of its own: the mirroring below must not touch the one the scene shares.
    const Zest::SharedImageHandle loaded =
        kind == 0 ? objects.load_image(name, true)
                  : objects.image_representation(name, static_cast<logic::PresentationData::Representation>(kind), true);
    auto* source = dynamic_cast<Zest::MemoryImage*>(loaded.GetImage());
    // Only a memory image can be copied and mirrored. Anything else, or an empty image, is
    // reported and gives no picture.
    if (source == nullptr || source->GetWidth() <= 0 || source->GetHeight() <= 0) {
        report_no_picture("object picture", name);
        return {};
    }
    auto picture = std::make_shared<Zest::MemoryImage>(*source);
    mirror_image(*picture, item.flip_x, item.flip_y);

    if (item.angle != 0.0f) {
        const float w = static_cast<float>(picture->GetWidth());
        const float h = static_cast<float>(picture->GetHeight());
        const float c = std::cos(item.angle);
        const float s = std::sin(item.angle);
        // This is the bounding box of the rotated picture: 100x50 turned by 90 degrees gives about
        // 50x100. One pixel is added to each dimension to cover the truncation.
        const float turned_w = std::abs(w * c) + std::abs(h * s);
        const float turned_h = std::abs(h * c) + std::abs(w * s);
        auto turned = cleared_image(Zest::TruncToInt(turned_w) + 1, Zest::TruncToInt(turned_h) + 1);
        {
            Zest::Graphics g(turned.get());
            // The picture is placed centred in the new box and rotated about its own middle.
            g.DrawImageRotatedF(picture.get(), (turned_w - w) * 0.5f, (turned_h - h) * 0.5f, item.angle, w / 2.0f,
                                h / 2.0f);
        }
        picture = std::move(turned);
    }

    // In the contour mode, room for the outline is left on both sides, so the fitted picture plus
    // two contour widths fits the box.
    const std::int64_t margin = kind == 0 ? 2 * static_cast<std::int64_t>(m_contour_width) : 0;
    const std::int64_t available_w = static_cast<std::int64_t>(m_area_size.width) - margin;
    const std::int64_t available_h = static_cast<std::int64_t>(m_image_height) - margin;
    if (available_w <= 0 || available_h <= 0 || m_contour_width < 0) {
        report_no_picture("element box larger than twice the contour width", name);
        return {};
    }
    // Keeping the aspect ratio, in unsigned arithmetic wide enough for any picture.
    const auto picture_w = static_cast<std::uint64_t>(picture->GetWidth());
    const auto picture_h = static_cast<std::uint64_t>(picture->GetHeight());
    const auto box_w = static_cast<std::uint64_t>(available_w);
    const auto box_h = static_cast<std::uint64_t>(available_h);
    // The picture is first fitted to the box height, then, if too wide, to the box width. For a
    // 200x100 picture in an 80x60 box: fit_w = 200*60/100 = 120 > 80, so fit_h = 60*80/120 = 40
    // and fit_w = 80.
    std::uint64_t fit_w = picture_w * box_h / picture_h;
    std::uint64_t fit_h = box_h;
    if (fit_w > box_w) {
        fit_h = box_h * box_w / fit_w;
        fit_w = box_w;
    }
    // Integer division can round a thin picture down to zero in one dimension; such a picture is
    // reported and not drawn.
    if (fit_w == 0 || fit_h == 0) {
        report_no_picture("fitted object picture of some size", name);
        return {};
    }
    auto fitted = cleared_image(static_cast<int>(fit_w), static_cast<int>(fit_h));
    {
        Zest::Graphics g(fitted.get());
        g.DrawImageScaled(picture.get(), 0, 0, static_cast<int>(fit_w), static_cast<int>(fit_h));
    }
    if (kind != 0)
        return {fitted, nullptr, {}};
    // The outline is built around the fitted picture. plain_offset places the fitted picture
    // inside the outline, which the brush disappearance uses.
    std::shared_ptr<Zest::MemoryImage> outlined = logic::create_contour(
        *fitted, {0, 0, fitted->GetWidth(), fitted->GetHeight()}, 0.0f, m_contour_color,
        static_cast<std::uint32_t>(m_contour_width), static_cast<std::uint32_t>(std::max(m_contour_alpha0, 0)),
        static_cast<std::uint32_t>(std::max(m_contour_alpha1, 0)), false);
    // The list shows the outline alone; the plain picture lies inside it at the width.
    return {outlined, fitted, {m_contour_width, m_contour_width}};
}

void TasksListView::refresh_image(Element& element) const
{
    // A failed item gives an empty ElementImage, which clears the element's picture; draw_element
    // tries again on the next frame while the item is not done.
    ElementImage image = item_image(element.task_index);
    element.picture = std::move(image.picture);
    element.plain = std::move(image.plain);
    element.plain_offset = image.plain_offset;
}

// ---- Layout ------------------------------------------------------------------------------------

math::Dimensions2<int> TasksListView::element_size(const Element& element) const
{
    const std::int32_t mode = play_mode();
    // Boxes in the by_image mode have the fixed skin size, whatever the picture; text boxes are
    // measured.
    if (mode == by_image)
        return {m_area_size.width, m_image_height};
    if (mode < 0 || mode > by_keys)
        return {0, 0};
    // The size is cached together with the text it was measured for, so a changed counter is
    // measured again on the next call. This runs from const methods, so the cache fields are
    // written through a const reference.
    if (!element.box_known || element.box_text != element.text) {
        EXPECT(!element.text.empty());
        element.box = text_size(element.text, m_elements_font, m_text_color, m_area_size.width);
        element.box_text = element.text;
        element.box_known = true;
    }
    return element.box;
}

std::int32_t TasksListView::item_at(math::Point2<int> point) const
{
    for (const Element& element : m_elements) {
        // The action row is not a task and cannot be picked.
        if (element.task_index < 0)
            continue;
        const math::Dimensions2<int> box = element_size(element);
        const auto x = static_cast<int>(box_position(element).x);
        const auto y = static_cast<int>(element.y);
        // The box is half-open: a point on its right or bottom edge belongs to no element.
        if (point.x >= x && point.x < x + box.width && point.y >= y && point.y < y + box.height)
            return element.task_index;
    }
    return -1;
}

math::Vector2 TasksListView::box_position(const Element& element) const
{
    const math::Dimensions2<int> box = element_size(element);
    return {static_cast<float>(m_area_position.x) +
                static_cast<float>(m_area_size.width - box.width) * 0.5f,
            element.y};
}

float TasksListView::next_y() const
{
    // The new row goes below the last element's current y, which may still be sliding up, not
    // below that element's slot.
    if (m_elements.empty())
        return static_cast<float>(m_area_position.y);
    const Element& last = m_elements.back();
    return last.y + static_cast<float>(element_size(last).height + m_elements_interval);
}

float TasksListView::slot_y(std::size_t position) const
{
    // A slot lies below the heights and intervals of all the elements before it: with top 100,
    // heights 30 and interval 5, position 2 is at 170.
    float y = static_cast<float>(m_area_position.y);
    std::size_t i = 0;
    for (auto it = m_elements.begin(); it != m_elements.end() && i < position; ++it, ++i)
        y += static_cast<float>(element_size(*it).height + m_elements_interval);
    return y;
}

bool TasksListView::is_item_done(std::int32_t index) const
{
    const std::shared_ptr<logic::TasksList>& list = game().tasks_list();
    // With no list, every item counts as done.
    if (!list)
        return true;
    return list->is_done(index);
}

bool TasksListView::is_settled() const
{
    return std::none_of(m_elements.begin(), m_elements.end(), [this](const Element& element) {
        // Settled means nothing is moving and no element is waiting for its done item to leave.
        return element.speed != 0.0f || is_item_done(element.task_index);
    });
}

void TasksListView::add_element(std::int32_t index)
{
    Element element;
    element.task_index = index;
    element.y = next_y();
    element.text = item_text(index);
    const math::Dimensions2<int> box = element_size(element);
    // An element is kept only if its whole box fits above the bottom of the area; otherwise its
    // item is hidden in the tasks list.
    if (static_cast<float>(m_area_position.y + m_area_size.height) >= element.y + static_cast<float>(box.height)) {
        refresh_image(element);
        m_elements.push_back(std::move(element));
        return;
    }
    // In the by-image mode, a picture that does not fit is also reported.
    if (play_mode() == by_image)
        expect_failed(does_not_fit_text().c_str());
    if (index < 0) {
        // A negative index comes only from the action row, which has no item to hide, so the row
        // is reported and dropped.
        expect_failed("task_index >= 0");
        return;
    }
    // Offered again by a later refill.
    game().tasks_list()->hide_item(static_cast<std::uint32_t>(index));
}

// ---- The frame ---------------------------------------------------------------------------------

void TasksListView::build_title()
{
    const std::string& key = game().play_params().tasks_list_title_key();
    // The title is built once, until clear resets it. An empty key gives no title and leaves the
    // whole area to the list.
    if (m_title || key.empty())
        return;
    fenwix::TextSpot spot;
    spot.set_text_option(false);
    spot.set_position(0, 0);
    // The width is fixed to the area and the height starts at 0, so fit sets the height the text
    // needs.
    spot.set_dimensions(m_area_size.width, 0);
    spot.set_font(m_title_font);
    spot.set_color(m_title_color);
    spot.set_centered(true);
    spot.set_text(skin_text(key));
    spot.fit();
    const math::Dimensions2<int> size = spot.dimensions();
    m_title = cleared_image(size.width, size.height);
    // An image of zero size is still kept, so the title is not rebuilt every frame.
    if (size.width > 0 && size.height > 0) {
        Zest::Graphics g(m_title.get());
        spot.draw(&g);
    }
    // The title's height comes off the top of the area, and the title is drawn just above the new
    // top.
    m_area_position.y += m_title->GetHeight();
    m_area_size.height -= m_title->GetHeight();
}

bool TasksListView::update_and_draw(Zest::Graphics& g, float dt)
{
    ProfileScope scope("TasksListView::update_and_draw");
    if (s_draw_control_rect.value()) {
        const Zest::Color kept = g.GetColor();
        g.SetColor(Zest::Color(255, 255, 255));
        g.DrawRect(m_area_position.x, m_area_position.y, m_area_size.width, m_area_size.height);
        g.SetColor(kept);
    }
    const std::shared_ptr<logic::TasksList> list = game().tasks_list();
    if (!list)
        return false;
    const std::size_t elements_before = m_elements.size();
    bool changed = false;

    build_title();
    const bool action_row = std::any_of(m_elements.begin(), m_elements.end(),
                                        [](const Element& element) { return element.task_index < 0; });
    // The title shows only while there are rows or tasks left, and only until the action row has
    // taken its room.
    if (m_title && (!m_elements.empty() || list->num_left() > 0) && !action_row) {
        const int x = m_area_position.x + (m_area_size.width - m_title->GetWidth()) / 2;
        g.DrawImage(m_title.get(), x, m_area_position.y - m_title->GetHeight());
    }

    const bool settled = is_settled();
    // The list is marked changed only while the view is at rest.
    if (settled)
        list->mark_changed();
    // A copy: adding an element may give its item back.
    const std::set<std::uint32_t> shown = list->visible_items();
    for (const std::uint32_t index : shown) {
        const bool has_element = std::any_of(m_elements.begin(), m_elements.end(), [index](const Element& element) {
            return element.task_index == static_cast<std::int32_t>(index);
        });
        if (!has_element) {
            add_element(static_cast<std::int32_t>(index));
            changed = true;
        }
    }

    // Once no task is left and the level has a necessary action, one action row is added;
    // action_row keeps it from being added twice.
    if (list->num_left() == 0 && list->necessary_action().present() && !action_row) {
        add_element(-1);
        changed = true;
        // The title's room goes back to the list.
        m_area_position = resources().position(kRoot);
        m_area_size = resources().dimensions(kRoot);
    }

    // kept counts the surviving elements before the current one, so each element aims at the slot
    // it will have once the erased ones are gone.
    std::size_t kept = 0;
    for (auto it = m_elements.begin(); it != m_elements.end();) {
        const auto state = it->state;
        update_element(*it, dt, kept);
        changed = changed || it->state != state;
        // A finished element leaves the list before drawing, and the elements below it then slide
        // up into the gap.
        if (it->state == Element::finished) {
            it = m_elements.erase(it);
            continue;
        }
        draw_element(g, *it);
        ++kept;
        ++it;
    }

    // A second pass, after all elements are drawn, calls draw_at for each element that has a
    // disappearance, passing whether the element is still.
    for (Element& element : m_elements) {
        if (element.disappearance)
            element.disappearance->draw_at(g, box_position(element), element.speed == 0.0f);
    }
    // Come to rest in this frame: the next one refills.
    return changed || m_elements.size() != elements_before || (!settled && is_settled());
}

void TasksListView::update_element(Element& element, float dt, std::size_t position)
{
    switch (element.state) {
    // Alpha rises at the skin's speed and stops at 255: a speed of 510 and a dt of 0.1 add 51 a
    // frame, so full alpha takes five frames.
    case Element::appearing:
        element.alpha += dt * m_appear_alpha_speed;
        if (element.alpha >= 255.0f) {
            element.alpha = 255.0f;
            element.state = Element::shown;
        }
        // An item that is done while still fading in starts disappearing at its current alpha.
        if (is_item_done(element.task_index))
            start_disappearance(element);
        break;
    case Element::shown:
        if (is_item_done(element.task_index))
            start_disappearance(element);
        break;
    case Element::disappearing:
        if (element.disappearance)
            element.disappearance->update(dt);
        // An element with no disappearance finishes at once.
        if (!element.disappearance || element.disappearance->is_finished())
            element.state = Element::finished;
        break;
    default:
        break;
    }

    // Joining: up towards the slot, accelerating to the top speed, braking within the braking
    // distance; never past the slot.
    const float target = slot_y(position);
    const float diff = element.y - target;
    if (diff == 0.0f)
        return;
    float v = element.speed;
    const float a = m_joining_acceleration;
    const float b = m_joining_back_acceleration;
    const float t = v / b;
    // The braking distance from speed v at deceleration b is v*v/(2b): v 200 and b 400 give t 0.5
    // and 100 - 50 = 50 pixels.
    const float braking = v * t - (t * b * t) * 0.5f;
    if (std::abs(diff) <= braking) {
        v -= dt * b;
        if (v <= 0.0f)
            v = braking / t;
    } else {
        v += dt * a;
        if (v >= m_joining_speed_max)
            v = m_joining_speed_max;
    }
    const float step = dt * v;
    // Reaching or passing the slot puts the element on it and stops it; an element above its slot
    // (diff below zero) is put on it at once.
    if (step >= diff) {
        element.y = target;
        element.speed = 0.0f;
    } else {
        element.y -= step;
        element.speed = v;
    }
}

void TasksListView::start_disappearance(Element& element) const
{
    element.state = Element::disappearing;
    if (!element.picture)
        return;
    // Each picture is copied into a box-sized image at the spot where draw_element centres it, so
    // the disappearance covers the same pixels.
    const math::Dimensions2<int> box = element_size(element);
    // Centred in the box by unsigned halves, as the element shows it.
    const auto centred = [&](const Zest::MemoryImage& picture) {
        return math::Point2<int>{static_cast<int>(static_cast<std::uint32_t>(box.width - picture.GetWidth()) / 2u),
                                 static_cast<int>(static_cast<std::uint32_t>(box.height - picture.GetHeight()) / 2u)};
    };
    const auto boxed = [&](const std::shared_ptr<Zest::MemoryImage>& picture, math::Point2<int> at) {
        auto image = cleared_image(box.width, box.height);
        Zest::Graphics g(image.get());
        g.DrawImage(picture.get(), at.x, at.y);
        return image;
    };
    const math::Point2<int> at = centred(*element.picture);
    DisappearanceByAlpha::Params alpha_params;
    DisappearanceByBrush::Params brush_params;
    // The alpha block is used if it reads, otherwise the brush block; if neither reads, no
    // disappearance is made and the element finishes on its next update.
    if (alpha_params.read(kAlphaBlock)) {
        element.disappearance =
            std::make_shared<DisappearanceByAlpha>(boxed(element.picture, at), element.alpha, alpha_params);
    } else if (brush_params.read(kBrushBlock)) {
        std::shared_ptr<Zest::MemoryImage> plain;
        // The plain picture goes at its offset inside the outline, shifted by the same centring.
        if (element.plain)
            plain = boxed(element.plain, {element.plain_offset.x + at.x, element.plain_offset.y + at.y});
        element.disappearance =
            std::make_shared<DisappearanceByBrush>(boxed(element.picture, at), std::move(plain), brush_params);
    }
}

void TasksListView::draw_element(Zest::Graphics& g, Element& element) const
{
    // Counters in the texts (pairs, differences, group counts) stay current.
    if (!is_item_done(element.task_index)) {
        const std::u16string text = item_text(element.task_index);
        // The picture is rebuilt when the text has changed or when an earlier build gave no
        // picture.
        if (!element.picture || text != element.text) {
            element.text = text;
            refresh_image(element);
        }
    }
    const math::Vector2 box_at = box_position(element);
    const math::Dimensions2<int> box = element_size(element);
    // A still element is drawn at truncated integer coordinates; a moving one is drawn at float
    // coordinates, so its slide stays smooth.
    const bool still = element.speed == 0.0f;
    switch (element.state) {
    case Element::appearing:
    case Element::shown: {
        Zest::MemoryImage* picture = element.picture.get();
        if (picture == nullptr)
            return;
        const float x = box_at.x + static_cast<float>(box.width - picture->GetCelWidth()) * 0.5f;
        const float y = box_at.y + static_cast<float>(box.height - picture->GetCelHeight()) * 0.5f;
        if (element.state == Element::appearing) {
            const int alpha = Zest::TruncToInt(element.alpha);
            if (still)
                draw_image_modulated(g, picture, Zest::TruncToInt(x), Zest::TruncToInt(y), alpha);
            else
                draw_image_modulated(g, picture, x, y, alpha);
        } else if (still) {
            g.DrawImage(picture, Zest::TruncToInt(x), Zest::TruncToInt(y));
        } else {
            g.DrawImageF(picture, x, y);
        }
        break;
    }
    case Element::disappearing:
        if (!element.disappearance)
            return;
        if (still)
            element.disappearance->draw(g, {Zest::TruncToInt(box_at.x), Zest::TruncToInt(box_at.y)});
        else
            element.disappearance->draw_f(g, box_at);
        break;
    default:
        break;
    }
}

} // namespace velko::game::gui
