/*
 * Builds the trophy shop panel from the common skin and the current player's owned pairs, then
 * animates and draws it. What a slot sells is not stored: owned_count, sold_out and for_sale work
 * it out from the player's trophies on each call. The owner is expected to call update and then
 * draw every frame. update re-runs pack so that a purchase starts the slots gliding, and it moves
 * the panel's x along its ApproachMotion until enter_rest snaps it into place. click hit-tests
 * through item_at and pushes a modal TrophyBuyScreen that carries the purchase callback.
 */
#include "shell/BuyInterface.h"

#include <algorithm>
#include <utility>

#include "base/Encoding.h"
#include "base/Error.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CommonSkinReaders.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"
#include "shell/TrophyBuyScreen.h"

namespace velko::game::gui {

namespace {

// The room's skin node; the panel's node and the catalogue's node both lie under it.
const std::string k_room = "menu/trophy-room";
const std::string k_panel_picture = "data/Gui/trophy/buy_interface";
// An icon's cache key is this folder followed by the trophy's fname; draw and forget_icon build
// the same key.
const std::string k_icons = "data/gui/trophy/icons/";

// Shared by the panel's slide and the slots' glide; only start_disappearing uses a different
// deceleration, which it passes as 0.
constexpr float k_acceleration = 100.0f;
constexpr float k_speed_limit = 100.0f;
constexpr float k_deceleration = 100.0f;

Zest::Image* image_of(const ImagesCache::ImagePtr& handle)
{
    return handle.GetImage();
}

} // namespace

BuyInterface::BuyInterface(ScreenSystem* system, std::shared_ptr<core::CampaignPlayer> player,
                           fenwix::ImageTextPushButton* toggle)
    : m_system(system), m_player(std::move(player)), m_toggle(toggle)
{
    const fenwix::Skin* common = fenwix::common_skin();
    // The panel picture is needed here only for the fallback hidden x.
    Zest::Image* panel = image_of(m_images.image(k_panel_picture, false));
    if (panel == nullptr)
        expect_failed("image");
    const std::string panel_path = k_room + "/BuyInterface";
    if (common != nullptr && common->value_exist_at(panel_path, "position_hide_x")) {
        m_hidden.x = common->int_value(panel_path, "position_hide_x");
    } else {
        expect_failed("skin_common()->value_exist(\"menu/trophy-room/BuyInterface/@position_hide_x\")");
        // Fallback: the panel is hidden just left of x 0, so a picture 300 wide hides at x -300.
        // Without the picture the hidden x is 0, the same as m_shown, which is never read from the
        // skin and stays (0,0).
        m_hidden.x = panel != nullptr ? -panel->GetWidth() : 0;
    }
    const std::string slot_path = panel_path + "/Slot";
    // A missing centre is logged, and the pair parsed from the empty string is used anyway.
    const std::string centre = common != nullptr ? common->string(slot_path, "text_position_center") : std::string();
    if (centre.empty())
        expect_failed("!text_position_center.empty()");
    // The text centre is relative to a slot's top-left corner; draw adds it to the panel position
    // plus rect.x0/y0.
    const auto [cx, cy] = parse_int_pair(centre);
    m_text_centre = {cx, cy};
    if (common != nullptr)
        m_price_color = common->color(slot_path + "/price");
    // The button's construction-time position is treated as its offset from the panel, because
    // enter_rest adds it to the rest point.
    if (m_toggle != nullptr)
        m_button_offset = m_toggle->position();

    // Must come after m_button_offset is read, because it places the toggle at the rest point plus
    // that offset.
    enter_rest(shown);
    read_slots();
    // Runs after the slots are read, so slots that are already sold out collapse at once instead
    // of gliding when the room opens.
    pack(true);
}

BuyInterface::~BuyInterface() = default;

void BuyInterface::read_slots()
{
    const fenwix::Skin* common = fenwix::common_skin();
    if (common == nullptr)
        return;
    // Slots are read from index 0 upward, and the first index lacking "pos" or "size" ends the
    // catalogue, so a gap in the numbering hides every later slot.
    for (std::int32_t i = 0;; ++i) {
        const std::string path = k_room + "/items_sell/slot" + std::to_string(i);
        if (!common->value_exist_at(path, "pos") || !common->value_exist_at(path, "size"))
            break;
        Slot slot;
        slot.id = i;
        const auto [x, y] = parse_int_pair(common->string(path, "pos"));
        const auto [w, h] = parse_int_pair(common->string(path, "size"));
        slot.base = {static_cast<float>(x), static_cast<float>(y)};
        slot.target = slot.base;
        // The rect is panel-local, running from pos to pos plus size; pos (10,20) and size (64,64)
        // give (10,20)-(74,84).
        slot.rect = {slot.base.x, slot.base.y, slot.base.x + static_cast<float>(w), slot.base.y + static_cast<float>(h)};
        // In the same way, the first trophy<k> that cannot be read ends this slot's list.
        for (std::int32_t k = 0;; ++k) {
            core::Trophy trophy;
            if (!core::read_trophy_item(trophy, path + "/trophy" + std::to_string(k)))
                break;
            // The id is the pair (slot index, position in slot), the same form as the player's
            // owned pairs that owned_trophies looks up.
            trophy.id = {i, k};
            slot.trophies.push_back(std::move(trophy));
        }
        m_slots.push_back(std::move(slot));
    }
}

void BuyInterface::pack(bool immediate)
{
    // u counts the selling slots passed so far; each slot targets the base of slot u. With slot 1
    // sold out, slot 0 goes to base 0, slot 1 stays at base 1 without counting, and slot 2 moves
    // up to base 1.
    std::size_t u = 0;
    for (Slot& s : m_slots) {
        const math::Vector2 place = m_slots[u].base;
        // Only a changed target restarts a glide, so calling pack on every frame from update
        // leaves running glides alone.
        if (s.target != place) {
            s.target = place;
            if (immediate) {
                const float w = s.rect.x1 - s.rect.x0;
                const float h = s.rect.y1 - s.rect.y0;
                s.rect = {place.x, place.y, place.x + w, place.y + h};
            } else {
                // Only y is animated, starting from the slot's current top.
                s.motion.start(s.rect.y0, place.y, k_acceleration, k_speed_limit, k_deceleration);
            }
        }
        if (!sold_out(s))
            ++u;
    }
}

void BuyInterface::update(float dt)
{
    // Repacking on every frame lets a purchase, which changes the player's trophies, start the
    // glides without a separate call.
    pack(false);
    for (Slot& s : m_slots) {
        if (math::Vector2{s.rect.x0, s.rect.y0} == s.target)
            continue;
        s.motion.update(dt);
        // Slots glide vertically only.
        const float moved = s.motion.value - s.rect.y0;
        s.rect.y0 += moved;
        s.rect.y1 += moved;
    }
    // When the motion is done, enter_rest replaces the slid x with the exact rest point and shows
    // the toggle again.
    if (m_state == appearing || m_state == disappearing) {
        m_motion.update(dt);
        m_position.x = m_motion.value;
        if (m_motion.done)
            enter_rest(m_state == appearing ? shown : hidden);
    }
}

bool BuyInterface::at_rest() const
{
    if (m_state == appearing || m_state == disappearing)
        return false;
    return std::all_of(m_slots.begin(), m_slots.end(),
                       [](const Slot& s) { return math::Vector2{s.rect.x0, s.rect.y0} == s.target; });
}

void BuyInterface::toggle()
{
    // Appearing counts with shown, so a second toggle during the slide turns the panel back from
    // wherever it is.
    if (m_state == appearing || m_state == shown)
        start_disappearing();
    else
        start_appearing();
}

void BuyInterface::start_appearing()
{
    m_state = appearing;
    // Starts from the current x, so a reversal mid-slide continues from that spot rather than
    // jumping.
    m_motion.start(m_position.x, static_cast<float>(m_shown.x), k_acceleration, k_speed_limit, k_deceleration);
    if (m_toggle != nullptr)
        m_toggle->set_visible(false);
    fenwix::play_sound("data/sound/game/TrophyScreen/BuyInterface_start_appear");
}

void BuyInterface::start_disappearing()
{
    m_state = disappearing;
    // No braking: the panel leaves at full speed.
    m_motion.start(m_position.x, static_cast<float>(m_hidden.x), k_acceleration, k_speed_limit, 0.0f);
    if (m_toggle != nullptr)
        m_toggle->set_visible(false);
    fenwix::play_sound("data/sound/game/TrophyScreen/BuyInterface_start_disappear");
}

void BuyInterface::enter_rest(State state)
{
    m_state = state;
    // The position snaps to the rest point. The toggle goes to the rest point plus its offset:
    // with offset (280,40), shown at (0,0) puts it at (280,40), and hidden x -300 puts it at
    // (-20,40).
    const math::Point2<int> at = state == shown ? m_shown : m_hidden;
    m_position = {static_cast<float>(at.x), static_cast<float>(at.y)};
    if (m_toggle == nullptr)
        return;
    m_toggle->set_visible(true);
    m_toggle->set_position({at.x + m_button_offset.x, at.y + m_button_offset.y});
    // A shown panel gives the button its hide pictures and a hidden one its show pictures.
    const std::string look = k_room + (state == shown ? "/hide_buy_interface" : "/show_buy_interface");
    // Without a resource skin the button keeps its previous pictures.
    if (const fenwix::Skin* resources = fenwix::skin()) {
        m_toggle->set_state_image(resources->find_image(look + "/normal"), fenwix::normal_state);
        m_toggle->set_state_image(resources->find_image(look + "/active"), fenwix::active_state);
        m_toggle->set_state_image(resources->find_image(look + "/selected"), fenwix::selected_state);
    }
}

std::optional<core::Trophy> BuyInterface::item_at(const math::Point2<int>& point) const
{
    // The panel's offset is truncated toward zero, also while it lies left of the screen.
    const math::Vector2 local{static_cast<float>(point.x - static_cast<int>(m_position.x)),
                              static_cast<float>(point.y - static_cast<int>(m_position.y))};
    // With the panel at x -12.7, the screen point (50,30) becomes local (62,30). Only selling
    // slots are hit, and the first slot containing the point wins.
    for (const Slot& s : m_slots) {
        const core::Trophy* trophy = for_sale(s);
        if (trophy != nullptr && s.rect.contains(local))
            return *trophy;
    }
    return std::nullopt;
}

void BuyInterface::click(const math::Point2<int>& point, Purchase purchase)
{
    const std::optional<core::Trophy> trophy = item_at(point);
    // A point over no selling slot, or a missing screen system, does nothing.
    if (!trophy || m_system == nullptr)
        return;
    auto dialog = std::make_shared<TrophyBuyScreen>(m_system, *trophy);
    dialog->set_on_buy(std::move(purchase));
    const auto& controller = m_system->session_controller();
    // A missing controller is logged, and then the dialog is dropped.
    EXPECT(controller);
    if (controller)
        controller->push_modal_screen(dialog);
}

void BuyInterface::buy_free_trophies(const Purchase& purchase)
{
    if (!purchase)
        return;
    for (const Slot& s : m_slots) {
        const core::Trophy* offered = for_sale(s);
        // for_sale is asked again after each purchase because buying raises owned_count; a slot
        // priced 0, 0, 5 hands over two trophies and stops at the 5.
        while (offered != nullptr && offered->price == 0) {
            const core::Trophy bought = *offered;
            purchase(bought);
            offered = for_sale(s);
            // A refused purchase (no money, no player) leaves the offer as it was.
            if (offered != nullptr && *offered == bought)
                break;
        }
    }
}

std::vector<core::Trophy> BuyInterface::owned_trophies() const
{
    std::vector<core::Trophy> owned;
    if (!m_player)
        return owned;
    // An owned pair indexes m_slots by position; this matches the slot ids because read_slots
    // numbers them by position.
    for (const auto& [slot_index, item_index] : m_player->trophies()) {
        if (slot_index < 0 || static_cast<std::size_t>(slot_index) >= m_slots.size() || item_index < 0 ||
            static_cast<std::size_t>(item_index) >= m_slots[static_cast<std::size_t>(slot_index)].trophies.size()) {
            expect_failed("slot_index < m_slots.size() && item_index < slot(slot_index).trophies.size()");
            continue;
        }
        owned.push_back(m_slots[static_cast<std::size_t>(slot_index)].trophies[static_cast<std::size_t>(item_index)]);
    }
    return owned;
}

std::vector<core::Trophy> BuyInterface::all_trophies() const
{
    std::vector<core::Trophy> all;
    for (const Slot& s : m_slots)
        all.insert(all.end(), s.trophies.begin(), s.trophies.end());
    return all;
}

void BuyInterface::forget_icon(const core::Trophy& trophy)
{
    const std::string name = k_icons + trophy.fname;
    if (m_images.contains(name))
        m_images.remove(name);
}

void BuyInterface::clear_images()
{
    m_images.clear();
}

const BuyInterface::Slot& BuyInterface::slot(std::int32_t id) const
{
    for (const Slot& s : m_slots) {
        if (s.id == id)
            return s;
    }
    // The message is converted to cp1251 before logging. The function-local static empty slot lets
    // every call return a reference.
    expect_failed((utf8_to_cp1251("Нет слота с id = ") + std::to_string(id)).c_str());
    static const Slot none;
    return none;
}

std::int32_t BuyInterface::owned_count(const Slot& slot) const
{
    if (!m_player)
        return 0;
    std::int32_t count = 0;
    // The count is the highest owned index plus one, not the number of pairs: owning (2,0) and
    // (2,3) gives 4, so items 1 and 2 count as passed too.
    for (const auto& [slot_index, item_index] : m_player->trophies()) {
        if (slot_index == slot.id)
            count = std::max(count, item_index + 1);
    }
    return count;
}

bool BuyInterface::sold_out(const Slot& slot) const
{
    // At least, not equal: a profile may own indices past a shortened catalogue.
    return static_cast<std::size_t>(owned_count(slot)) >= slot.trophies.size();
}

const core::Trophy* BuyInterface::for_sale(const Slot& slot) const
{
    if (!m_player || sold_out(slot))
        return nullptr;
    // The index is in range because sold_out just returned false.
    return &slot.trophies[static_cast<std::size_t>(owned_count(slot))];
}

void BuyInterface::draw(Zest::Graphics* g)
{
    if (g == nullptr)
        return;
    // The truncated position is used for the moving panel and the travelling button picture.
    const int px = static_cast<int>(m_position.x);
    const int py = static_cast<int>(m_position.y);
    if (Zest::Image* panel = image_of(m_images.image(k_panel_picture, false))) {
        // At rest, the panel is drawn at the exact rest point instead of the slid position.
        if (m_state == shown)
            g->DrawImage(panel, m_shown.x, m_shown.y);
        else if (m_state == hidden)
            g->DrawImage(panel, m_hidden.x, m_hidden.y);
        else
            g->DrawImage(panel, px, py);
    }
    // A hidden panel shows only its picture: no button picture, icons or prices.
    if (m_state == hidden)
        return;
    // While the panel moves its button is hidden; its picture travels with the panel.
    if ((m_state == appearing || m_state == disappearing) && m_toggle != nullptr) {
        if (Zest::Image* button = m_toggle->state_image(fenwix::normal_state))
            g->DrawImage(button, px + m_button_offset.x, m_button_offset.y);
    }
    // The font is looked up on each draw; when it is missing, the failure is logged on every frame
    // and prices are skipped while icons are still drawn.
    Zest::Font* font = nullptr;
    if (const fenwix::Skin* resources = fenwix::skin())
        font = resources->find_font(k_room + "/BuyInterface/price/font");
    if (font == nullptr)
        expect_failed("font");
    for (const Slot& s : m_slots) {
        const core::Trophy* trophy = for_sale(s);
        if (trophy == nullptr)
            continue;
        const std::string icon_name = k_icons + trophy->fname;
        if (Zest::Image* icon = image_of(m_images.image(icon_name, true))) {
            // The icon is centred on the slot's rect moved by the panel: rect (10,20)-(74,84) at
            // panel (0,0) has centre (42,52), so a 32 by 32 icon is drawn at (26,36).
            const float cx = (s.rect.x0 + s.rect.x1) * 0.5f + m_position.x;
            const float cy = (s.rect.y0 + s.rect.y1) * 0.5f + m_position.y;
            g->DrawImage(icon, static_cast<int>(cx - static_cast<float>(icon->GetWidth()) * 0.5f),
                         static_cast<int>(cy - static_cast<float>(icon->GetHeight()) * 0.5f));
        }
        if (font == nullptr)
            continue;
        const std::u16string price = wide_string(std::to_string(trophy->price));
        const int x = static_cast<int>(m_position.x + s.rect.x0) + m_text_centre.x;
        const int y = static_cast<int>(m_position.y + s.rect.y0) + m_text_centre.y;
        g->SetFont(font);
        g->SetColor(m_price_color);
        // The price is centred horizontally on the slot's text centre by shifting it left by half
        // its width.
        g->DrawString(price, x - font->GetStringWidth(price) / 2, y);
    }
}

} // namespace velko::game::gui
