/*
 * Maps the thirteen game cursor kinds to names and framework cursors, loads each kind's picture
 * and hot spot from the skin, and draws the chosen picture. set_custom_cursors switches between
 * two modes. With custom cursors on, reload fills m_cursors and set_kind points m_current at an
 * entry. With them off, set_kind only forwards a framework cursor to the application, and draw
 * does nothing. m_current is a raw pointer into m_cursors' shared entries, so every step that
 * replaces or clears entries also moves or nulls it. draw_on_cursor_layer runs draw between the
 * display's begin and end of the cursor layer.
 */
#include "shell/CursorManager.h"

#include <array>

#include "base/ConfigStore.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Rect.h"
#include "platform/Window.h"

namespace velko::game::gui {

namespace {

fenwix::ConfigValueReadOnly<bool> s_cursor_pos("debug/@cursor_pos", false);

// Framework cursor kinds the game uses.
constexpr int kFrameworkArrow = 0;
constexpr int kFrameworkHand = 1;
constexpr int kFrameworkDrag = 2;
// kFrameworkNone is what framework_cursor_of_kind returns for kinds outside the table, such as
// kCursorNone.
constexpr int kFrameworkNone = 11;

struct KindRow {
    const char* name;
    int framework_cursor;
};

// Indexed by kind, so the row order must match the kCursor constants: kCursorHand (11) is row 11,
// "hand". The array's size is fixed at kCursorKindCount.
constexpr std::array<KindRow, kCursorKindCount> kKinds = {{
    {"pointer", kFrameworkArrow},
    {"candle", kFrameworkHand},
    {"match", kFrameworkHand},
    {"lock_open", kFrameworkHand},
    {"lock", kFrameworkHand},
    {"magnify", kFrameworkHand},
    {"attach", kFrameworkHand},
    {"turn_on", kFrameworkHand},
    {"turn_off", kFrameworkHand},
    {"ghost_inside", kFrameworkHand},
    {"ghost_outside", kFrameworkArrow},
    {"hand", kFrameworkHand},
    {"dragging", kFrameworkDrag},
}};

// Guards every table index: -1 and anything past 12 give the empty name and the framework cursor
// none.
bool is_named_kind(int kind) { return kind >= 0 && kind < kCursorKindCount; }

} // namespace

std::string cursor_kind_name(int kind)
{
    return is_named_kind(kind) ? kKinds[static_cast<std::size_t>(kind)].name : "";
}

int framework_cursor_of_kind(int kind)
{
    return is_named_kind(kind) ? kKinds[static_cast<std::size_t>(kind)].framework_cursor : kFrameworkNone;
}

int kind_of_framework_cursor(int framework_kind)
{
    // Many kinds share the framework hand, so the reverse map cannot round-trip: candle goes to
    // framework 1 and comes back as "hand". Arrow and any unknown value become "pointer".
    switch (framework_kind) {
    case kFrameworkHand: return kCursorHand;
    case kFrameworkDrag: return kCursorDragging;
    case kFrameworkNone: return kCursorNone;
    default: return kCursorPointer;
    }
}

CursorManager::CursorManager() = default;

void CursorManager::reload()
{
    // Nulled before clearing, so m_current never points at a freed entry.
    m_current = nullptr;
    m_cursors.clear();
    for (int kind = 0; kind < kCursorKindCount; ++kind)
        load_kind(cursor_kind_name(kind));
    // With custom cursors off this only asks the application for the arrow.
    set_kind(kCursorPointer);
}

void CursorManager::load_kind(const std::string& name)
{
    // Every name gets an entry, even when the skin is missing or the picture fails to load. Such
    // an entry has an empty image and a (0, 0) offset, so set_kind still finds it, and draw shows
    // nothing for it.
    auto data = std::make_shared<CursorData>();
    // A replaced entry may be the current one: the pointer follows the new entry.
    auto& slot = m_cursors[name];
    if (slot && m_current == slot.get())
        m_current = data.get();
    slot = data;

    fenwix::Skin* skin = fenwix::skin();
    if (skin == nullptr)
        return;
    data->image = skin->animation("data/gui/cursors/" + name, false);
    const Zest::Image* image = data->image.GetImage();
    if (image == nullptr)
        return;
    const std::string node = "menu/cursors/" + name;
    if (skin->value_exist_at(node, "offset"))
        data->offset = skin->offset(node);
    else
        data->offset = {image->GetCelWidth() / 2, image->GetCelHeight() / 2};
}

void CursorManager::set_custom_cursors(bool on)
{
    // An unchanged setting returns early, so calling this every step with the same value does not
    // reload.
    if (on == m_custom_cursors)
        return;
    m_custom_cursors = on;
    if (on)
        reload();
    else
        m_current = nullptr;
}

void CursorManager::set_kind(int kind)
{
    if (!m_custom_cursors) {
        if (Zest::gZestAppBase != nullptr)
            Zest::gZestAppBase->SetCursorKind(framework_cursor_of_kind(kind));
        return;
    }
    const auto found = m_cursors.find(cursor_kind_name(kind));
    if (found != m_cursors.end()) {
        m_current = found->second.get();
        m_kind = kind;
    } else {
        m_current = nullptr;
        m_kind = kCursorNone;
    }
}

std::shared_ptr<CursorManager::CursorData> CursorManager::current_data() const
{
    // Looks up by m_kind's name, not through m_current, so it still answers after custom cursors
    // are turned off.
    const auto found = m_cursors.find(cursor_kind_name(m_kind));
    return found != m_cursors.end() ? found->second : nullptr;
}

math::Point2<std::int32_t> CursorManager::current_offset() const
{
    const auto data = current_data();
    return data ? data->offset : math::Point2<std::int32_t>{};
}

void CursorManager::show()
{
    platform::show_cursor(true);
    m_visible = true;
}

void CursorManager::hide()
{
    platform::show_cursor(false);
    m_visible = false;
}

void CursorManager::draw(Zest::Graphics& g)
{
    if (!m_custom_cursors || !m_visible)
        return;

    const CursorData* chosen = m_current;
    // A widget that asked the framework for its hand or drag cursor gets the game's picture of it.
    if (Zest::gZestAppBase != nullptr && Zest::gZestAppBase->GetCursorKind() != kFrameworkArrow) {
        const auto found = m_cursors.find(cursor_kind_name(kind_of_framework_cursor(Zest::gZestAppBase->GetCursorKind())));
        if (found != m_cursors.end())
            chosen = found->second.get();
    }

    Zest::Image* destination = g.GetDestImage();
    if (chosen != nullptr && destination != nullptr) {
        Zest::Image* image = chosen->image.GetImage();
        // The hot spot lands on the position: position (200, 150) with offset (16, 16) blits at
        // (184, 134). m_alpha modulates the picture's opacity.
        if (image != nullptr)
            destination->BlitImage(image, m_position.x - chosen->offset.x, m_position.y - chosen->offset.y,
                                   Zest::Rect(0, 0, image->GetWidth(), image->GetHeight()),
                                   Zest::Color(255, 255, 255, m_alpha), 0);
    }

    // Two 10-pixel lines through the position, drawn through g itself.
    if (s_cursor_pos.value()) {
        g.SetColor(Zest::Color(0, 0, 0, 255));
        g.DrawLine(m_position.x - 5, m_position.y, m_position.x + 5, m_position.y);
        g.DrawLine(m_position.x, m_position.y - 5, m_position.x, m_position.y + 5);
    }
}

bool draw_on_cursor_layer(CursorManager& cursors, Zest::DDInterface* display)
{
    if (display == nullptr)
        return false;
    // Without a layer, nothing is drawn and the frame reports no change.
    Zest::MemoryImage* layer = display->BeginCursorLayer();
    if (layer == nullptr)
        return false;
    Zest::Graphics g(layer);
    cursors.draw(g);
    return display->EndCursorLayer();
}

} // namespace velko::game::gui
