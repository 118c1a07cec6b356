/*
 * Implements the button controls: BasicButton turns cursor position, press and release events into
 * its active and pressed flags and calls the four virtual state hooks. Each hook plays a state
 * sound in the base. The three subclasses override the hooks, call the base first, then pick the
 * image or style for the new state and mark themselves dirty. Images, fonts, colours, masks and
 * sound templates are all looked up once, at construction, in the skin under the button's path. A
 * release runs on_deselected and then the click handler, and it stops touching the button as soon
 * as its vitality record reports it destroyed.
 */
#include "fenwix/gui/Buttons.h"

#include <cstddef>
#include <ostream>
#include <utility>

#include "base/Log.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"

namespace velko::fenwix {

namespace {

// Indexed in ButtonState order; the words are used both to build skin paths such as path +
// "/active" and in log messages.
const char* const state_names[4] = {"normal", "active", "selected", "disabled"};

// The image resource of the id, or null (also without a skin).
Zest::Image* find_skin_image(const std::string& id)
{
    const Skin* resources = skin();
    return resources != nullptr ? resources->find_image(id) : nullptr;
}

// Every occurrence of the key in text, byte for byte; the inserted word is not searched again.
void replace_all(std::string& text, const std::string& key, const std::string& word)
{
    // The next search starts past the inserted word, so a word that contains the key is not
    // expanded again. For example, "click_%state%" with "selected" becomes "click_selected".
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + word.size()))
        text.replace(at, key.size(), word);
}

} // namespace

// ---- BasicButton -------------------------------------------------------------------------------

BasicButton::BasicButton(Control* parent, const std::string& path) : Control(parent, path)
{
    // Without a skin the button has no mask and no sound, so hit_test falls back to the control's
    // rectangle and every hook stays silent.
    if (const Skin* resources = skin()) {
        // The mask is copied: the resource may be a display image whose pixels cannot be read.
        if (Zest::Image* source = resources->find_image(path + "/input_mask")) {
            // The copy has the source's size, and drawing the source onto the cleared image gives
            // GetBits something to read in hit_test.
            auto mask = std::make_shared<Zest::MemoryImage>();
            mask->Create(source->GetWidth(), source->GetHeight());
            mask->Clear();
            Zest::Graphics g(mask.get());
            g.DrawImage(source, 0, 0);
            m_mask = std::move(mask);
        }
        if (resources->value_exist_at(path + "/sound", "path"))
            m_sound = resources->data_path(path + "/sound");
    }
    // Every button shows the hand cursor while the pointer is over it, whatever the skin says.
    set_hand_cursor(true);
}

BasicButton::~BasicButton() = default;

// Order matters: a pressed button under the cursor reports active_state, not selected_state.
std::int32_t BasicButton::state() const
{
    if (!is_enabled())
        return disabled_state;
    if (m_active)
        return active_state;
    if (m_pressed)
        return selected_state;
    return normal_state;
}

void BasicButton::set_input_mask(std::shared_ptr<Zest::MemoryImage> mask)
{
    m_mask = std::move(mask);
}

void BasicButton::set_sound(const std::string& sound_template)
{
    m_sound = sound_template;
}

void BasicButton::set_on_click(std::function<void()> handler)
{
    m_on_click = std::move(handler);
}

// The mask is consulted only after contains has already accepted the point, so this mask can only
// narrow the clickable area.
bool BasicButton::hit_test(const math::Point2<int>& point)
{
    if (!contains(point))
        return false;
    if (!m_mask)
        return true;
    // contains keeps the point inside the control, so both offsets are small and not negative.
    const math::Point2<int> at = absolute_position();
    const std::size_t row = std::size_t(dimensions().width);
    // The row length is the control's width, not the mask's. For a control 100 wide and an offset
    // of (10, 2), the index is 10 + 2 * 100 = 210.
    const std::size_t index = std::size_t(point.x - at.x) + std::size_t(point.y - at.y) * row;
    const std::size_t count = std::size_t(m_mask->GetWidth()) * std::size_t(m_mask->GetHeight());
    if (index >= count)
        return false;
    const std::uint32_t* bits = m_mask->GetBits();
    // A value above 0xFFFFFF has a non-zero top byte, which is the alpha channel of an ARGB pixel;
    // fully transparent pixels are not clickable.
    return bits != nullptr && bits[index] > 0xFFFFFFu;
}

void BasicButton::leave()
{
    // The guard keeps on_deactivated, and its sound, from firing twice when the cursor event that
    // would deactivate the button arrives later.
    if (!m_active)
        return;
    m_active = false;
    on_deactivated();
}

std::shared_ptr<Tooltip> BasicButton::get_tooltip()
{
    // A hovered-over button shows the Control's tooltip; otherwise the base tooltip is hidden even
    // if one is set.
    return m_active ? Control::get_tooltip() : nullptr;
}

EventResult BasicButton::accept_event(events::Event* event)
{
    return EventResult(dynamic_cast<events::CursorEvent*>(event) != nullptr);
}

EventResult BasicButton::handle_event(events::Event* event)
{
    auto* cursor = dynamic_cast<CursorEvent*>(event);
    if (cursor == nullptr)
        return EventResult(false);
    // Once another control has claimed the event, this button neither activates nor starts a
    // press, but it still deactivates on a position event.
    const bool free = event->handled_by() == nullptr;

    if (dynamic_cast<PositionEvent*>(event) != nullptr) {
        // Returning true claims the event, so buttons that see it afterwards find it handled and
        // stay inactive.
        if (free && hit_test(cursor->position())) {
            if (!m_active) {
                m_active = true;
                on_activated();
            }
            return EventResult(true);
        }
        if (m_active) {
            m_active = false;
            on_deactivated();
        }
        return EventResult(false);
    }

    if (dynamic_cast<SelectPressEvent*>(event) != nullptr) {
        if (!free || !hit_test(cursor->position()))
            return EventResult(false);
        // The new state is recorded before the notification, so that it draws the pressed look.
        m_pressed = !m_pressed;
        if (m_pressed)
            on_selected();
        else
            on_deselected();
        return EventResult(true);
    }

    if (dynamic_cast<SelectReleaseEvent*>(event) != nullptr) {
        if (!m_pressed)
            return EventResult(false);
        // Still pressed while the press ends; a release handled elsewhere ends it too.
        const bool hit = hit_test(cursor->position());
        // A check button's change handler or the click handler may destroy this button (a dialog
        // that closes): nothing of it is touched once it is gone.
        const std::shared_ptr<VitalityRecord> alive = vitality_record();
        // m_pressed is still true while on_deselected runs and while the click handler runs; it is
        // cleared only afterwards.
        on_deselected();
        if (!alive->alive)
            return EventResult(true);
        if (hit && m_on_click) {
            // The handler is copied to a local so the callable stays alive even if the button,
            // which owns m_on_click, is destroyed during the call.
            const std::function<void()> handler = m_on_click;
            handler();
            if (!alive->alive)
                return EventResult(true);
        }
        m_pressed = false;
        return EventResult(true);
    }
    return EventResult(false);
}

void BasicButton::on_selected()
{
    play_state_sound("selected");
}

void BasicButton::on_deselected()
{
    play_state_sound("deselected");
}

void BasicButton::on_activated()
{
    play_state_sound("activated");
}

void BasicButton::on_deactivated()
{
    play_state_sound("deactivated");
}

void BasicButton::play_state_sound(const std::string& word)
{
    if (m_sound.empty())
        return;
    // The copy keeps m_sound's "%state%" placeholder intact for the next state's sound.
    std::string name = m_sound;
    replace_all(name, "%state%", word);
    play_sound(name, false);
}

// ---- ImagePushButton ---------------------------------------------------------------------------

ImagePushButton::ImagePushButton(Control* parent, const std::string& path) : BasicButton(parent, path)
{
    // A state without a skin image stays null; drawing in that state then shows nothing.
    for (int i = 0; i < 4; ++i)
        m_images[i] = find_skin_image(path + "/" + state_names[i]);
    m_current = m_images[normal_state];
}

ImagePushButton::~ImagePushButton() = default;

bool ImagePushButton::is_visually_editable()
{
    return true;
}

void ImagePushButton::draw(Zest::Graphics* g)
{
    // The disabled image wins only when it exists; otherwise a disabled button keeps showing the
    // image of its last state.
    Zest::Image* image = is_enabled() || m_images[disabled_state] == nullptr ? m_current : m_images[disabled_state];
    if (image == nullptr)
        return;
    const math::Dimensions2<int> size = dimensions();
    // The image is stretched to the control's size, not drawn at its natural size.
    g->DrawImageScaled(image, 0, 0, size.width, size.height);
}

void ImagePushButton::on_selected()
{
    BasicButton::on_selected();
    m_current = m_images[selected_state];
    mark_dirty();
}

void ImagePushButton::on_deselected()
{
    BasicButton::on_deselected();
    // A release with the cursor still over the button returns to the hover image instead of the
    // normal one.
    m_current = is_active() ? m_images[active_state] : m_images[normal_state];
    mark_dirty();
}

void ImagePushButton::on_activated()
{
    BasicButton::on_activated();
    // The cursor coming back over a button that is still pressed shows the pressed image again.
    m_current = is_pressed() ? m_images[selected_state] : m_images[active_state];
    mark_dirty();
}

void ImagePushButton::on_deactivated()
{
    BasicButton::on_deactivated();
    m_current = m_images[normal_state];
    mark_dirty();
}

// ---- ImageTextPushButton -----------------------------------------------------------------------

ImageTextPushButton::ImageTextPushButton(Control* parent, const std::string& path)
    : BasicButton(parent, path), m_current(&m_styles[normal_state])
{
    if (const Skin* resources = skin()) {
        // "type" and "text_path" are read under the given path, the rest under the style's.
        const std::string style_path =
            resources->value_exist_at(path, "type") ? "menu/buttons/" + resources->string(path, "type") : path;
        // The size comes from the style path, so buttons sharing a "type" share a size unless the
        // 0 x 0 rule below applies.
        set_dimensions(resources->dimensions(style_path));
        if (resources->value_exist_at(style_path, "sound_path"))
            set_sound(resources->string(style_path, "sound_path"));

        Zest::Font* common_font = resources->find_font(style_path + "/font");
        for (int i = 0; i < 4; ++i) {
            const std::string state_path = style_path + "/" + state_names[i];
            ButtonStateStyle& style = m_styles[i];
            style.image = resources->find_image(state_path);
            style.color = resources->color(state_path);
            style.font = common_font;
            // A per-state font overrides the style's common font; a state with neither keeps a
            // null font and is logged just below.
            if (Zest::Font* own = resources->find_font(state_path + "/font"))
                style.font = own;
        }
        for (int i = 0; i < 4; ++i)
            if (m_styles[i].font == nullptr)
                error_log() << "No " << state_names[i] << ".font for " << path << std::endl;

        const std::string text_path = resources->string(path, "text_path");
        if (!text_path.empty())
            m_caption = resources->text("menu/buttons/" + text_path);
    } else {
        for (const char* name : state_names)
            error_log() << "No " << name << ".font for " << path << std::endl;
    }

    const math::Dimensions2<int> size = dimensions();
    // Both sides must be 0. For example, a position of (100, 50) and a normal-state content of 80
    // x 20 give a centre of (140, 60) and a size of 80 x 20.
    if (size.width == 0 && size.height == 0) {
        m_fits = true;
        const math::Dimensions2<int> content = text_size();
        const math::Point2<int> at = position();
        m_centre = {at.x + content.width / 2, at.y + content.height / 2};
        set_dimensions(content);
    }
}

ImageTextPushButton::~ImageTextPushButton() = default;

Zest::Image* ImageTextPushButton::state_image(std::int32_t state) const
{
    return state >= 0 && state < 4 ? m_styles[state].image : nullptr;
}

void ImageTextPushButton::set_state_image(Zest::Image* image, std::int32_t state)
{
    if (state >= 0 && state < 4)
        m_styles[state].image = image;
}

void ImageTextPushButton::set_text(const std::u16string& text)
{
    m_caption = text;
}

math::Dimensions2<int> ImageTextPushButton::text_size() const
{
    if (m_current->image != nullptr)
        return {m_current->image->GetWidth(), m_current->image->GetHeight()};
    if (!m_caption.empty() && m_current->font != nullptr)
        return {m_current->font->GetStringWidth(m_caption), m_current->font->GetHeight()};
    return {0, 0};
}

bool ImageTextPushButton::is_visually_editable()
{
    // link_properties creates a property holder only for single-instance controls, so only those
    // can be edited visually.
    return !multi_instances();
}

void ImageTextPushButton::on_move(math::Point2<int>& position)
{
    if (!m_fits)
        return;
    const math::Dimensions2<int> content = text_size();
    // This keeps m_centre in step with explicit moves. For the recentering done in draw it is a
    // no-op: centre 140 and width 81 give x = 140 - 40 = 100, and 100 + 40 is 140 again.
    m_centre = {position.x + content.width / 2, position.y + content.height / 2};
}

void ImageTextPushButton::draw(Zest::Graphics* g)
{
    // The content can change size with the state (a different image per state), so a fitting
    // button is resized and recentred on every draw.
    if (m_fits) {
        const math::Dimensions2<int> content = text_size();
        set_dimensions(content);
        set_position({m_centre.x - content.width / 2, m_centre.y - content.height / 2});
    }
    const math::Dimensions2<int> size = dimensions();
    const bool enabled = is_enabled();
    const ButtonStateStyle& disabled = m_styles[disabled_state];
    // A disabled button without a disabled image draws no image at all, unlike ImagePushButton.
    if (enabled && m_current->image != nullptr)
        g->DrawImageScaled(m_current->image, 0, 0, size.width, size.height);
    else if (!enabled && disabled.image != nullptr)
        g->DrawImageScaled(disabled.image, 0, 0, size.width, size.height);

    if (m_caption.empty())
        return;
    // Without a font the caption can be neither measured nor drawn.
    if (m_current->font == nullptr) {
        error_log() << "!m->current->font, base = " << name() << std::endl;
        return;
    }
    const ButtonStateStyle& look = enabled ? *m_current : disabled;
    if (look.font == nullptr)
        return;
    Zest::Font& font = *m_current->font;
    // The caption is centred using the current style's font metrics; y is a baseline. For example,
    // a size of 120 x 30, a string width of 80, a height of 20 and an ascent of 16 give x = 20 and
    // y = 16 + 5 = 21.
    const int x = (size.width - font.GetStringWidth(m_caption)) / 2;
    const int y = font.GetAscent() + (size.height - font.GetHeight()) / 2;
    // The context's clip: an empty one would leave a font that honours it (a system font) blank.
    look.font->DrawString(g, x, y, m_caption, look.color, g->GetClipRect());
}

void ImageTextPushButton::on_selected()
{
    BasicButton::on_selected();
    m_current = &m_styles[selected_state];
    mark_dirty();
}

void ImageTextPushButton::on_deselected()
{
    BasicButton::on_deselected();
    m_current = &m_styles[is_active() ? active_state : normal_state];
    mark_dirty();
}

void ImageTextPushButton::on_activated()
{
    BasicButton::on_activated();
    m_current = &m_styles[is_pressed() ? selected_state : active_state];
    mark_dirty();
}

void ImageTextPushButton::on_deactivated()
{
    BasicButton::on_deactivated();
    m_current = &m_styles[normal_state];
    mark_dirty();
}

// ---- ImageCheckButton --------------------------------------------------------------------------

ImageCheckButton::ImageCheckButton(Control* parent, const std::string& path) : BasicButton(parent, path)
{
    for (int i = 0; i < 4; ++i) {
        m_images[i] = find_skin_image(path + "/" + state_names[i]);
        // Slots 4 to 7 hold the "checked-" images, so current_image can pick a set by offsetting
        // by 4.
        m_images[4 + i] = find_skin_image(path + "/checked-" + state_names[i]);
    }
    m_current = m_images[normal_state];
}

ImageCheckButton::~ImageCheckButton() = default;

void ImageCheckButton::set_checked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    m_current = current_image();
    mark_dirty();
    // The handler runs last, after the redraw is requested, because it may destroy the button.
    if (m_on_change)
        m_on_change(checked);
}

void ImageCheckButton::set_handler(std::function<void(bool)> handler)
{
    m_on_change = std::move(handler);
}

Zest::Image* ImageCheckButton::current_image() const
{
    Zest::Image* const* images = m_checked ? m_images + 4 : m_images;
    if (!is_enabled())
        return images[disabled_state];
    if (is_pressed())
        return images[selected_state];
    if (is_active())
        return images[active_state];
    return images[normal_state];
}

// The image is drawn at its natural size, not stretched, unlike ImagePushButton.
void ImageCheckButton::draw(Zest::Graphics* g)
{
    if (!is_enabled() && m_images[disabled_state] != nullptr)
        g->DrawImage(m_images[disabled_state], 0, 0);
    else if (m_current != nullptr)
        g->DrawImage(m_current, 0, 0);
}

void ImageCheckButton::on_selected()
{
    BasicButton::on_selected();
    m_current = current_image();
    mark_dirty();
}

void ImageCheckButton::on_deselected()
{
    BasicButton::on_deselected();
    m_current = current_image();
    mark_dirty();
    // Every on_deselected toggles the check, and BasicButton calls it once per press-release pair,
    // on the release or on a second press. The toggle comes after the sound and the image update
    // because set_checked may run the change handler.
    set_checked(!m_checked);
}

void ImageCheckButton::on_activated()
{
    BasicButton::on_activated();
    m_current = current_image();
    mark_dirty();
}

void ImageCheckButton::on_deactivated()
{
    BasicButton::on_deactivated();
    m_current = current_image();
    mark_dirty();
}

} // namespace velko::fenwix
