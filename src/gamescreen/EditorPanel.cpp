/*
 * Builds the places editor's parameter panel from fixed tables of buttons, checks, fields and
 * lists, each placed at a skin path under the editor root. A user action runs a control's
 * callback, which writes the matching member of the EditorCallbacks block through a member pointer
 * and then has Impl_::call run the slot the table names. The reverse path is read_block, which
 * init registers in the block's editor_apply_params slot. It copies the block back into the
 * checks, the unfocused fields and the lists, with `showing` set so that commits fired meanwhile
 * are dropped. The buttons and checks vectors are parallel to kButtons and kChecks, and the name
 * lookups rely on that.
 */
#include "gamescreen/EditorPanel.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <utility>

#include "base/Encoding.h"
#include "base/Log.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Control.h"
#include "fenwix/gui/Skin.h"
#include "base/TextConversion.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"
#include "gamescreen/EditorCallbacks.h"

namespace velko::game::gui {

namespace {

// Every control's skin path is this root, a slash and the control's table name.
const std::string kRoot = "menu/editor-interface";
// One past the last valid slot, so call ignores it; a field with this slot only stores its value
// in the block.
constexpr std::size_t kNoSlot = EditorCallbacks::slot_count;
// Compared with the key code in PanelEdit::accepts_key so that Enter commits the field.
constexpr int kKeyReturn = 13;

std::string path_of(const std::string& name)
{
    // For example, "save" gives "menu/editor-interface/save".
    return kRoot + "/" + name;
}

// The caption font: the panel's own, else the debug font; null draws no captions.
Zest::Font* caption_font()
{
    // Without a skin there is no font, and draw_caption then draws nothing.
    const fenwix::Skin* resources = fenwix::skin();
    if (resources == nullptr)
        return nullptr;
    if (Zest::Font* font = resources->find_font(kRoot + "/font"))
        return font;
    return resources->find_font("DebugFont");
}

// Reads the control's "caption" attribute; with no skin the caption is empty and is not drawn.
std::u16string caption_of(const std::string& path)
{
    const fenwix::Skin* resources = fenwix::skin();
    return resources != nullptr ? Zest::StringToWString(resources->attribute(path, "caption")) : std::u16string();
}

void draw_caption(Zest::Graphics& g, const std::u16string& caption, int x, int height, const Zest::Color& color)
{
    Zest::Font* font = caption_font();
    if (font == nullptr || caption.empty())
        return;
    g.SetFont(font);
    g.SetColor(color);
    // The baseline is centred from the font metrics: with height 20, ascent 12 and descent 4 it
    // lands at (20 + 12 - 4) / 2 = 14.
    g.DrawString(caption, x, (height + font->GetAscent() - font->GetDescent()) / 2);
}

std::u16string float_text(float value)
{
    char buffer[32];
    // With no format given, to_chars writes the shortest text that reads back as the same float;
    // if it does not fit, the field shows empty text.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return error == std::errc() ? Zest::StringToWString(std::string(buffer, end)) : std::u16string();
}

std::u16string int_text(std::int32_t value)
{
    return Zest::StringToWString(std::to_string(value));
}

std::string trimmed(const std::u16string& text)
{
    // Trims before narrowing, because from_chars takes no leading or trailing spaces.
    return Zest::WStringToString(Zest::Trim(text));
}

// The panel's area, drawn under its controls.
class PanelBackground : public fenwix::Control {
public:
    // Uses the skin's "color" at the background path when one is given; otherwise the light grey
    // default stays.
    PanelBackground(fenwix::Control* parent, const std::string& path) : fenwix::Control(parent, path)
    {
        const fenwix::Skin* resources = fenwix::skin();
        if (resources != nullptr && resources->value_exist_at(path, "color"))
            m_color = resources->color(path);
    }
    void draw(Zest::Graphics* g) override
    {
        const math::Dimensions2<int> size = dimensions();
        g->SetColor(m_color);
        g->FillRect(0, 0, size.width, size.height);
        g->SetColor(Zest::Color(0, 0, 0));
        g->DrawRect(0, 0, size.width - 1, size.height - 1);
    }

private:
    // Default fill, used when the skin gives no color.
    Zest::Color m_color{220, 220, 220};
};

// A push button drawn as a captioned box; a mode button shows its mode while it is the current one.
class PanelButton : public fenwix::BasicButton {
public:
    // The caption is read once, at construction, so a later skin change does not reach it.
    PanelButton(fenwix::Control* parent, const std::string& path)
        : fenwix::BasicButton(parent, path), m_caption(caption_of(path))
    {
    }
    void draw(Zest::Graphics* g) override
    {
        const math::Dimensions2<int> size = dimensions();
        // A mode button stays drawn down while m_down is set, and any button is drawn down while
        // pressed; down draws blue with a white caption, else the colour depends on is_active().
        const bool down = m_down || is_pressed();
        g->SetColor(down ? Zest::Color(90, 110, 160) : is_active() ? Zest::Color(245, 245, 245) : Zest::Color(200, 200, 205));
        g->FillRect(0, 0, size.width, size.height);
        g->SetColor(Zest::Color(0, 0, 0));
        g->DrawRect(0, 0, size.width - 1, size.height - 1);
        draw_caption(*g, m_caption, 4, size.height, down ? Zest::Color(255, 255, 255) : Zest::Color(0, 0, 0));
    }
    // Only build's mode-button handler calls this: it clears every button and then sets the one
    // clicked.
    void set_down(bool down) { m_down = down; }
    bool down() const { return m_down; }

private:
    std::u16string m_caption;
    bool m_down = false;
};

// A captioned check box: each click toggles it and runs the handler with the new value.
class PanelCheck : public fenwix::BasicButton {
public:
    // The box starts unchecked; read_block sets it from the block without running the handler.
    PanelCheck(fenwix::Control* parent, const std::string& path)
        : fenwix::BasicButton(parent, path), m_caption(caption_of(path))
    {
        // Toggles first, so the handler receives the new state.
        set_on_click([this] {
            m_checked = !m_checked;
            if (m_handler)
                m_handler(m_checked);
        });
    }
    void draw(Zest::Graphics* g) override
    {
        const math::Dimensions2<int> size = dimensions();
        // The box's side is the height less 4, never negative: height 20 gives a 16-pixel box at y
        // 2, a 10 by 10 mark at (3, 5) and the caption at x 20.
        const int box = std::max(0, size.height - 4);
        g->SetColor(Zest::Color(255, 255, 255));
        g->FillRect(0, 2, box, box);
        g->SetColor(Zest::Color(0, 0, 0));
        g->DrawRect(0, 2, box - 1, box - 1);
        if (m_checked)
            g->FillRect(3, 5, box - 6, box - 6);
        draw_caption(*g, m_caption, box + 4, size.height, Zest::Color(0, 0, 0));
    }
    bool checked() const { return m_checked; }
    // No handler runs.
    void set_checked(bool checked) { m_checked = checked; }
    // build sets a handler that writes the flag into the block and runs the check's slot.
    void set_handler(std::function<void(bool)> handler) { m_handler = std::move(handler); }

private:
    std::u16string m_caption;
    bool m_checked = false;
    std::function<void(bool)> m_handler;
};

// A field's row: its caption, with the edit box on it.
class PanelRow : public fenwix::Control {
public:
    // The row is the field's parent control; the edit box sits on it at "/box".
    PanelRow(fenwix::Control* parent, const std::string& path) : fenwix::Control(parent, path), m_caption(caption_of(path))
    {
    }
    // The caption starts at x 0, centred vertically in the row.
    void draw(Zest::Graphics* g) override { draw_caption(*g, m_caption, 0, dimensions().height, Zest::Color(0, 0, 0)); }

private:
    std::u16string m_caption;
};

// number is read into a float, integer into a 32-bit int, and name into a narrowed string.
enum class FieldKind { number, integer, name };

// An edit box that hands its text over on Enter and when it loses the focus.
class PanelEdit : public fenwix::EditBox {
public:
    // The kind decides which characters the box takes and how commit reads its text.
    PanelEdit(fenwix::Control* parent, const std::string& path, FieldKind kind)
        : fenwix::EditBox(parent, path), m_kind(kind)
    {
        // Without a font of its own the box writes in the captions' font.
        const fenwix::Skin* resources = fenwix::skin();
        // Only when the skin has no "/font" under the box's path, and only if a caption font
        // exists.
        if (resources != nullptr && resources->find_font(path + "/font") == nullptr)
            if (Zest::Font* font = caption_font())
                SetFont(font);
    }
    // Returns true for every key, so the box still gets Enter as well as the commit.
    bool accepts_key(int key) override
    {
        if (key == kKeyReturn && m_commit)
            m_commit();
        return true;
    }
    bool accepts_char(char16_t c) override
    {
        // The converted byte is discarded; only whether the character converts matters.
        char byte = 0;
        if (m_kind == FieldKind::name)
            return utf16_char_to_cp1251(c, byte);
        // The check is per character, so text such as "1-2" can be typed; commit refuses it and
        // shows the old value.
        return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' ||
               (m_kind == FieldKind::number && (c == u'.' || c == u'e' || c == u'E'));
    }
    bool accepts_text(const std::u16string& text) override
    {
        // Number and integer text passes unchecked here and is checked at commit; name text must
        // pass fits_cp1251 as a whole.
        return m_kind != FieldKind::name || fits_cp1251(text);
    }
    void OnFocusLost() override
    {
        // The base handling runs before the commit.
        fenwix::EditBox::OnFocusLost();
        if (m_commit)
            m_commit();
    }
    void set_commit(std::function<void()> commit) { m_commit = std::move(commit); }
    FieldKind kind() const { return m_kind; }

private:
    FieldKind m_kind;
    std::function<void()> m_commit;
};

// A list of names: a click chooses the line.
class PanelList : public fenwix::ListBox {
public:
    PanelList(fenwix::Control* parent, const std::string& path) : fenwix::ListBox(parent, path) {}
    // The base list handles the click first, so its selection is already updated when the chosen
    // handler runs.
    void on_click(int index) override
    {
        fenwix::ListBox::on_click(index);
        if (m_chosen)
            m_chosen(index);
    }
    void set_chosen(std::function<void(int)> chosen) { m_chosen = std::move(chosen); }
    // The shown lines, as last filled.
    std::vector<std::u16string> lines;

private:
    std::function<void(int)> m_chosen;
};

// One button of the panel; mode marks the mutually exclusive edit-mode buttons, which stay drawn
// down.
struct ButtonEntry {
    const char* name;
    std::size_t slot;
    bool mode;
};

// The order matters: build makes buttons[i] from entry i, control() relies on that, and the first
// entry is the mode drawn down at start.
const ButtonEntry kButtons[] = {
    {"mode_places", EditorCallbacks::set_edit_mode_0, true},
    {"mode_corners", EditorCallbacks::set_edit_mode_1, true},
    {"mode_mask_paint", EditorCallbacks::set_edit_mode_2, true},
    {"mode_mask_cut", EditorCallbacks::set_edit_mode_3, true},
    {"mode_select", EditorCallbacks::set_edit_mode_4, true},
    {"next_plane", EditorCallbacks::next_plane, false},
    {"previous_plane", EditorCallbacks::previous_plane, false},
    {"reload_objects", EditorCallbacks::reload_objects, false},
    {"save", EditorCallbacks::save_marking, false},
    {"delete", EditorCallbacks::delete_place, false},
    {"raise", EditorCallbacks::raise_place, false},
    {"lower", EditorCallbacks::lower_place, false},
    {"raise_state", EditorCallbacks::raise_dyn_state, false},
    {"lower_state", EditorCallbacks::lower_dyn_state, false},
};

// value points at the block's bool that the check shows and writes; slot runs after the write.
struct CheckEntry {
    const char* name;
    bool EditorCallbacks::*value;
    std::size_t slot;
};

// checks[i] is made from entry i, and read_block and control() rely on that.
const CheckEntry kChecks[] = {
    {"position_flag", &EditorCallbacks::position_flag, EditorCallbacks::apply_position_flag},
    {"first_flag", &EditorCallbacks::first_flag, EditorCallbacks::apply_first_flag},
    {"second_flag", &EditorCallbacks::second_flag, EditorCallbacks::apply_second_flag},
    {"third_flag", &EditorCallbacks::third_flag, EditorCallbacks::apply_third_flag},
    {"flip_x", &EditorCallbacks::flip_x, EditorCallbacks::apply_flip_x},
    {"flip_y", &EditorCallbacks::flip_y, EditorCallbacks::apply_flip_y},
    {"tint", &EditorCallbacks::tint, EditorCallbacks::apply_tint},
};

// Exactly one of number, integer and text is non-null in each entry, matching kind; commit and
// show_field use only the one kind selects.
struct FieldEntry {
    const char* name;
    FieldKind kind;
    float EditorCallbacks::*number;
    std::int32_t EditorCallbacks::*integer;
    std::string EditorCallbacks::*text;
    std::size_t slot;
};

// point_x and point_y share apply_point, so either one writes the whole point; brush_size and
// state_index use kNoSlot, so a commit only stores their value.
const FieldEntry kFields[] = {
    {"point_x", FieldKind::number, &EditorCallbacks::point_x, nullptr, nullptr, EditorCallbacks::apply_point},
    {"point_y", FieldKind::number, &EditorCallbacks::point_y, nullptr, nullptr, EditorCallbacks::apply_point},
    {"presentation_name", FieldKind::name, nullptr, nullptr, &EditorCallbacks::presentation_name,
     EditorCallbacks::apply_presentation_name},
    {"dyn_obj_name", FieldKind::name, nullptr, nullptr, &EditorCallbacks::dyn_obj_name,
     EditorCallbacks::apply_dyn_obj_tie},
    {"place_integer", FieldKind::integer, nullptr, &EditorCallbacks::place_integer, nullptr,
     EditorCallbacks::apply_place_integer},
    {"brightness", FieldKind::number, &EditorCallbacks::brightness, nullptr, nullptr, EditorCallbacks::apply_brightness},
    {"contrast", FieldKind::number, &EditorCallbacks::contrast, nullptr, nullptr, EditorCallbacks::apply_contrast},
    {"saturation", FieldKind::number, &EditorCallbacks::saturation, nullptr, nullptr, EditorCallbacks::apply_saturation},
    {"hue", FieldKind::number, &EditorCallbacks::hue, nullptr, nullptr, EditorCallbacks::apply_hue},
    {"alpha", FieldKind::number, &EditorCallbacks::alpha, nullptr, nullptr, EditorCallbacks::apply_alpha},
    {"angle", FieldKind::number, &EditorCallbacks::angle, nullptr, nullptr, EditorCallbacks::apply_angle},
    {"scale", FieldKind::number, &EditorCallbacks::scale, nullptr, nullptr, EditorCallbacks::apply_scale},
    {"shadow_alpha", FieldKind::number, &EditorCallbacks::shadow_alpha, nullptr, nullptr,
     EditorCallbacks::apply_shadow_alpha},
    {"shadow_angle", FieldKind::number, &EditorCallbacks::shadow_angle, nullptr, nullptr,
     EditorCallbacks::apply_shadow_angle},
    {"shadow_scale", FieldKind::number, &EditorCallbacks::shadow_scale, nullptr, nullptr,
     EditorCallbacks::apply_shadow_scale},
    {"brush_size", FieldKind::number, &EditorCallbacks::brush_size, nullptr, nullptr, kNoSlot},
    {"state_index", FieldKind::integer, nullptr, &EditorCallbacks::state_index, nullptr, kNoSlot},
};

// Indexes both Impl_::lists and kListNames.
enum ListIndex : std::size_t { list_levels, list_objects, list_shadows, list_dyn_objs, list_count };
const char* const kListNames[list_count] = {"levels", "objects", "shadows", "dyn_objs"};

} // namespace

struct EditorPanel::Impl_ {
    // Members are destroyed in reverse order, so box, the child of row, goes before row.
    struct Field {
        const FieldEntry* entry;
        std::unique_ptr<PanelRow> row;
        std::unique_ptr<PanelEdit> box;
    };

    // Only stores the host; the constructor runs build only for a non-null host.
    explicit Impl_(fenwix::Control* host_control) : host(host_control) {}

    void build();
    // Writes the field's text into the block and runs its slot; a refused number shows the old value.
    void commit(Field& field);
    // Runs the block's slot when there is a block, the slot is below kNoSlot and the slot is set.
    void call(std::size_t slot);
    // Stores a click in one of the lists into the block and runs the slot that belongs to it.
    void chosen(std::size_t list, int index);
    // Requires a non-null block; both callers check it first.
    void show_field(Field& field);
    // Leaves out a list that was not built.
    void fill_list(std::size_t list, const std::vector<std::u16string>& lines, std::int32_t selection);

    fenwix::Control* host;
    // Null until init; every handler checks it before writing.
    EditorCallbacks* block = nullptr;
    std::unique_ptr<PanelBackground> root;
    std::vector<std::unique_ptr<PanelButton>> buttons;
    std::vector<std::unique_ptr<PanelCheck>> checks;
    std::vector<Field> fields;
    // An entry stays null when its list had no font in the skin.
    std::unique_ptr<PanelList> lists[list_count];
    // While the panel shows the block, a field losing the focus hands nothing over.
    bool showing = false;
};

void EditorPanel::Impl_::build()
{
    // The panel starts hidden and show() makes it visible; every other control is a child of the
    // root.
    root = std::make_unique<PanelBackground>(host, path_of("background"));
    root->hide();
    for (const ButtonEntry& entry : kButtons) {
        auto button = std::make_unique<PanelButton>(root.get(), path_of(entry.name));
        PanelButton* raw = button.get();
        // The entry is copied into the lambda, and raw stays valid because buttons owns the button
        // for the panel's lifetime.
        button->set_on_click([this, raw, entry] {
            if (entry.mode) {
                for (const auto& other : buttons)
                    other->set_down(false);
                raw->set_down(true);
            }
            call(entry.slot);
        });
        buttons.push_back(std::move(button));
    }
    // The editor starts placing.
    buttons.front()->set_down(true);
    for (const CheckEntry& entry : kChecks) {
        auto check = std::make_unique<PanelCheck>(root.get(), path_of(entry.name));
        // Without a block the click only toggles the box.
        check->set_handler([this, entry](bool checked) {
            if (block == nullptr)
                return;
            block->*entry.value = checked;
            call(entry.slot);
        });
        checks.push_back(std::move(check));
    }
    for (const FieldEntry& entry : kFields) {
        // The box is made separately because its parent is the row, which has to exist first.
        Field field{&entry, std::make_unique<PanelRow>(root.get(), path_of(entry.name)), nullptr};
        field.box = std::make_unique<PanelEdit>(field.row.get(), path_of(entry.name) + "/box", entry.kind);
        fields.push_back(std::move(field));
    }
    // The commit lambdas capture an index, not a Field reference, and are set only after every
    // push_back, so growing the vector cannot leave them pointing at moved elements.
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i].box->set_commit([this, i] { commit(fields[i]); });
    const fenwix::Skin* resources = fenwix::skin();
    for (std::size_t i = 0; i < list_count; ++i) {
        const std::string path = path_of(kListNames[i]);
        // A list needs its own "/font"; without one the slot in lists stays null, and fill_list
        // and list() then skip it or return null.
        if (resources == nullptr || resources->find_font(path + "/font") == nullptr) {
            warning_log() << "The editor's " << kListNames[i] << " list has no font (" << path
                          << "/font): it is left out." << std::endl;
            continue;
        }
        lists[i] = std::make_unique<PanelList>(root.get(), path);
        lists[i]->set_chosen([this, i](int index) { chosen(i, index); });
    }
}

void EditorPanel::Impl_::call(std::size_t slot)
{
    // The check against kNoSlot also rejects any larger index, so slots is never indexed past its
    // end.
    if (block == nullptr || slot >= kNoSlot)
        return;
    // The editor may be gone already (its slots emptied).
    if (const EditorCallbacks::Slot& run = block->slots[slot])
        run();
}

void EditorPanel::Impl_::commit(Field& field)
{
    // During read_block a box losing the focus must not write the value being shown back into the
    // block.
    if (block == nullptr || showing)
        return;
    const FieldEntry& entry = *field.entry;
    const std::u16string& text = field.box->text();
    if (entry.kind == FieldKind::name) {
        // The name is narrowed before the comparison, so an unchanged name returns without running
        // the slot.
        std::string name = utf16_to_cp1251(text);
        if (name == block->*entry.text)
            return;
        block->*entry.text = std::move(name);
    } else if (entry.kind == FieldKind::integer) {
        // The whole trimmed text must parse: "12x" stops at 'x' and a value that overflows int32
        // sets an error, and both are refused.
        const std::string digits = trimmed(text);
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
            show_field(field);
            return;
        }
        // An unchanged value does not run the slot.
        if (value == block->*entry.integer)
            return;
        block->*entry.integer = value;
    } else {
        std::string digits = trimmed(text);
        // from_chars takes no leading "+".
        if (!digits.empty() && digits.front() == '+')
            digits.erase(0, 1);
        float value = 0.0f;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // isfinite also refuses "inf" and "nan", which from_chars accepts, and "1e40" overflows
        // the float and is refused by its error.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
            show_field(field);
            return;
        }
        // The comparison is exact; only a bitwise-equal float skips the slot.
        if (value == block->*entry.number)
            return;
        block->*entry.number = value;
    }
    // Only after the block member has been written, since the slot reads it there.
    call(entry.slot);
    // The editor may have refused the value (a scale the frame cannot take).
    show_field(field);
}

void EditorPanel::Impl_::chosen(std::size_t list, int index)
{
    // Clicks arriving before init are ignored.
    if (block == nullptr)
        return;
    switch (list) {
    case list_levels:
        block->levels_selection = index;
        call(EditorCallbacks::load_level);
        break;
    case list_objects:
        block->objects_selection = index;
        call(EditorCallbacks::apply_object);
        break;
    case list_shadows:
        block->shadows_selection = index;
        call(EditorCallbacks::apply_shadow);
        break;
    case list_dyn_objs:
        // A dynamic object choice only records the name the state ordering buttons use; no slot
        // runs, and an index outside dyn_objs keeps the old name.
        if (index >= 0 && static_cast<std::size_t>(index) < block->dyn_objs.size())
            block->ordering_dyn_obj_name = block->dyn_objs[static_cast<std::size_t>(index)].first;
        break;
    default:
        break;
    }
}

void EditorPanel::Impl_::show_field(Field& field)
{
    const FieldEntry& entry = *field.entry;
    std::u16string text;
    if (entry.kind == FieldKind::name)
        text = Zest::StringToWString(block->*entry.text);
    else if (entry.kind == FieldKind::integer)
        text = int_text(block->*entry.integer);
    else
        text = float_text(block->*entry.number);
    // Setting the same text again is skipped.
    if (text != field.box->text())
        field.box->set_text(text);
}

// Replaces the shown lines only when they differ from the copy kept in lines, then brings the
// selection in line with the given one.
void EditorPanel::Impl_::fill_list(std::size_t list, const std::vector<std::u16string>& lines, std::int32_t selection)
{
    PanelList* box = lists[list].get();
    if (box == nullptr)
        return;
    if (box->lines != lines) {
        box->clear();
        for (const std::u16string& line : lines)
            box->add_line(line);
        box->lines = lines;
    }
    if (box->selection() != selection)
        box->select(selection);
}

// ---- EditorPanel --------------------------------------------------------------------------------

EditorPanel::EditorPanel(fenwix::Control* host) : m_impl(std::make_unique<Impl_>(host))
{
    // With a null host nothing is built: root stays null, show and hide do nothing and the lookups
    // find no control.
    if (host != nullptr)
        m_impl->build();
}

EditorPanel::~EditorPanel() = default;

// The slot captures this panel, so a later run of editor_apply_params calls read_block on it.
void EditorPanel::init(EditorCallbacks* callbacks)
{
    m_impl->block = callbacks;
    if (callbacks != nullptr)
        callbacks->slots[EditorCallbacks::editor_apply_params] = [this] { read_block(); };
}

bool EditorPanel::inited()
{
    // Requires both a host and a block that init set.
    return m_impl->host != nullptr && m_impl->block != nullptr;
}

void EditorPanel::show()
{
    if (m_impl->root)
        m_impl->root->set_visible(true);
}

void EditorPanel::hide()
{
    if (m_impl->root)
        m_impl->root->hide();
}

void EditorPanel::read_block()
{
    Impl_& impl = *m_impl;
    // Does nothing before init or when the panel was built without a host.
    if (impl.block == nullptr || !impl.root)
        return;
    const EditorCallbacks& block = *impl.block;
    // set_checked runs no handler, but a field can still lose the focus while the block is shown,
    // and showing makes commit ignore it.
    impl.showing = true;
    for (std::size_t i = 0; i < impl.checks.size(); ++i)
        impl.checks[i]->set_checked(block.*kChecks[i].value);
    for (Impl_::Field& field : impl.fields) {
        // What is being typed stays.
        if (!field.box->mHasFocus)
            impl.show_field(field);
    }
    std::vector<std::u16string> lines;
    for (const std::string& name : block.levels)
        lines.push_back(Zest::StringToWString(name));
    impl.fill_list(list_levels, lines, block.levels_selection);
    lines.clear();
    // An object whose group equals its name shows only the name; ("trees", "oak") shows "trees:
    // oak".
    for (const auto& [group, name] : block.objects)
        lines.push_back(Zest::StringToWString(group == name ? name : group + ": " + name));
    impl.fill_list(list_objects, lines, block.objects_selection);
    lines.clear();
    for (const std::string& name : block.shadows)
        lines.push_back(Zest::StringToWString(name));
    impl.fill_list(list_shadows, lines, block.shadows_selection);
    lines.clear();
    // The row to select is the first dynamic object whose name equals ordering_dyn_obj_name, or -1
    // when none does.
    std::int32_t ordering = -1;
    for (const auto& [name, states] : block.dyn_objs) {
        if (name == block.ordering_dyn_obj_name && ordering < 0)
            ordering = static_cast<std::int32_t>(lines.size());
        // Each row shows the name and the number kept with it, e.g. ("door", 3) shows "door (3)".
        lines.push_back(Zest::StringToWString(name + " (" + std::to_string(states) + ")"));
    }
    impl.fill_list(list_dyn_objs, lines, ordering);
    impl.showing = false;
}

// Buttons and checks are matched through their table entry at the same index; a field's name gives
// its row, not its box.
fenwix::Control* EditorPanel::control(const std::string& name) const
{
    const Impl_& impl = *m_impl;
    for (std::size_t i = 0; i < impl.buttons.size(); ++i)
        if (kButtons[i].name == name)
            return impl.buttons[i].get();
    for (std::size_t i = 0; i < impl.checks.size(); ++i)
        if (kChecks[i].name == name)
            return impl.checks[i].get();
    for (const Impl_::Field& field : impl.fields)
        if (field.entry->name == name)
            return field.row.get();
    // Checked last, after every table name.
    if (name == "background")
        return impl.root.get();
    return nullptr;
}

fenwix::EditBox* EditorPanel::field(const std::string& name) const
{
    for (const Impl_::Field& field : m_impl->fields)
        if (field.entry->name == name)
            return field.box.get();
    return nullptr;
}

// Null also for a list that was left out for lack of a font.
fenwix::ListBox* EditorPanel::list(const std::string& name) const
{
    for (std::size_t i = 0; i < list_count; ++i)
        if (kListNames[i] == name)
            return m_impl->lists[i].get();
    return nullptr;
}

// Passes the host on unchanged, so a null host gives a panel that never reports inited.
std::unique_ptr<EditorDialog> make_editor_panel(fenwix::Control* host)
{
    return std::make_unique<EditorPanel>(host);
}

} // namespace velko::game::gui
