#pragma once
// The trophy room's sliding shop panel. The common skin's catalogue under "menu/trophy-room/items_sell"
// gives its slots ("slot<i>" with "pos" and "size") and each slot's trophies ("trophy<k>"); a slot
// sells its trophies in order, offering the one after the player's highest owned index. Sold-out
// slots vanish and the slots below glide up into their places. The panel slides out to the left
// and back with the room's toggle button, which it moves and re-skins with itself.
//
// Without a current player nothing is owned and nothing is for sale. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "base/StringUtils.h"
#include "campaign/Trophy.h"
#include "framework/graphics/Color.h"
#include "gamescreen/ApproachMotion.h"
#include "shell/ImagesCache.h"

namespace Zest {
class Graphics;
} // namespace Zest

namespace velko::fenwix {
class ImageTextPushButton;
} // namespace velko::fenwix

namespace velko::game::core {
class CampaignPlayer;
} // namespace velko::game::core

namespace velko::game::gui {

class ScreenSystem;

class BuyInterface {
public:
    using Purchase = std::function<void(const core::Trophy&)>;

    enum State : int { appearing = 0, shown = 1, disappearing = 2, hidden = 3 };

    struct Slot {
        std::int32_t id = -1;
        math::Rect rect;
        std::vector<core::Trophy> trophies;
        math::Vector2 base;    // the skin's "pos"
        math::Vector2 target;  // where the slot is gliding to
        ApproachMotion motion;
    };

    // The toggle button is the room's; it is not owned. The player may be null.
    BuyInterface(ScreenSystem* system, std::shared_ptr<core::CampaignPlayer> player,
                 fenwix::ImageTextPushButton* toggle);
    ~BuyInterface();
    BuyInterface(const BuyInterface&) = delete;
    BuyInterface& operator=(const BuyInterface&) = delete;

    // dt in seconds.
    void update(float dt);
    void draw(Zest::Graphics* g);

    // The trophy for sale under the screen point.
    std::optional<core::Trophy> item_at(const math::Point2<int>& point) const;
    // Opens the buy dialog, modally, for the trophy for sale under the point.
    void click(const math::Point2<int>& point, Purchase purchase);
    // Hands every slot's free trophies, in order, to the purchase (which makes them owned). A slot
    // is left once a purchase does not change what it offers, so a refused purchase cannot loop.
    void buy_free_trophies(const Purchase& purchase);

    // The records of the player's owned pairs; pairs outside the catalogue are logged and skipped.
    std::vector<core::Trophy> owned_trophies() const;
    // Every trophy of every slot, in slot order.
    std::vector<core::Trophy> all_trophies() const;
    void forget_icon(const core::Trophy& trophy);
    // Empties the picture cache; pictures load again on demand.
    void clear_images();

    // Appearing or shown: start disappearing; else start appearing.
    void toggle();

    State state() const { return m_state; }
    // Shown or hidden, every slot standing at its place: an update would move nothing.
    bool at_rest() const;
    math::Vector2 position() const { return m_position; }
    const std::vector<Slot>& slots() const { return m_slots; }
    // The slot of the id; an unknown id is logged and gives an empty slot of id -1.
    const Slot& slot(std::int32_t id) const;
    // 1 + the highest index owned in the slot, 0 when none is.
    std::int32_t owned_count(const Slot& slot) const;
    bool sold_out(const Slot& slot) const;
    // The slot's next trophy, null when it is sold out.
    const core::Trophy* for_sale(const Slot& slot) const;

private:
    void read_slots();
    // Walks the slots giving the selling ones the first base positions in order; with immediate the
    // slots jump there, else they start gliding.
    void pack(bool immediate);
    void start_appearing();
    void start_disappearing();
    void enter_rest(State state);

    ScreenSystem* m_system;
    std::shared_ptr<core::CampaignPlayer> m_player;
    fenwix::ImageTextPushButton* m_toggle;
    ImagesCache m_images;
    std::vector<Slot> m_slots;
    State m_state = shown;
    math::Vector2 m_position;
    ApproachMotion m_motion;
    math::Point2<int> m_shown{0, 0};
    math::Point2<int> m_hidden{0, 0};
    math::Point2<int> m_button_offset{0, 0};
    math::Point2<int> m_text_centre{0, 0};
    Zest::Color m_price_color;
};

} // namespace velko::game::gui
