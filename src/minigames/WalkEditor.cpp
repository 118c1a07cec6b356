/*
 * Gives the walking game its row of the host's table and the panel that edits enemy path points.
 * The row's developer_key reaches the game through a dynamic cast, and F4 puts a panel on the
 * screen only when there is none. Each frame, update hides the controls outside path editing and,
 * when another point is selected, refresh copies that point's turns and its path's closing into
 * them. Either control's handler calls apply, which writes both values back through the game's
 * editor.
 */
#include "minigames/WalkEditor.h"

#include <charconv>
#include <string>

#include "base/StringUtils.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Buttons.h"
#include "minigames/walk/Walk.h"
#include "minigames/walk/WalkEditor.h"
#include "minigames/walk/WalkSettings.h"

namespace velko::game::gui {

namespace {

const char* const kRotationsBox = "menu/MiniGameScreen/WalkEditor/path_point_rotations";
const char* const kClosedButton = "menu/MiniGameScreen/WalkEditor/path_circular";

// The host's developer keys (virtual-key codes).
constexpr std::int32_t kKeyE = 69;
constexpr std::int32_t kKeyS = 83;
constexpr std::int32_t kKeyF4 = 115;

// The box holds ASCII numbers; anything else reads as no digit.
std::string narrow(std::u16string_view text)
{
    // Each UTF-16 unit above 0x7F becomes '?', so the output has as many bytes as the input has
    // units and a non-ASCII digit is never read as a number.
    std::string out;
    out.reserve(text.size());
    for (const char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

float number_at(const std::string& text, std::size_t at)
{
    // When double_from_str reads no number, the field becomes 0 and the pair is still kept.
    double value = 0.0;
    if (!double_from_str(std::string_view(text).substr(at), value))
        return 0.0f;
    return static_cast<float>(value);
}

void append_number(std::u16string& out, float value)
{
    char digits[32];
    // std::to_chars with no format writes the shortest digits that read back as the same float,
    // whatever the locale; 32 bytes hold any float, so written.ptr marks the end of the digits.
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    for (const char* c = digits; c != written.ptr; ++c)
        out += static_cast<char16_t>(*c);
}

bool same_owner(const std::weak_ptr<walk::WalkEnemyPath>& a, const std::weak_ptr<walk::WalkEnemyPath>& b)
{
    // Compares control blocks, not pointees: two weak pointers to one path match even after it
    // expired, and two empty ones match.
    return !a.owner_before(b) && !b.owner_before(a);
}

void developer_key(MiniGameScreen& screen, fenwix::MiniGameBase& game, std::int32_t key)
{
    // On any other game the keys do nothing.
    auto* walk = dynamic_cast<walk::Walk*>(&game);
    if (walk == nullptr)
        return;
    switch (key) {
    case kKeyE:
        walk->toggle_editor_mode();
        break;
    case kKeyS:
        // Each file is written, or logged and kept, on its own.
        walk->save_obstacles();
        walk->save_paths_and_hero();
        break;
    case kKeyF4:
        // A panel already on the screen, of whatever kind, stays; a second F4 only flips the mode.
        if (screen.panel() == nullptr)
            screen.set_panel(std::make_unique<WalkEditor>(screen, *walk));
        // Edit goes to play; play goes to edit; any other mode goes to play.
        walk->set_mode(walk->mode() == walk::Walk::play ? walk::Walk::edit : walk::Walk::play);
        break;
    default:
        break;
    }
}

} // namespace

std::vector<walk::Rotation> parse_rotations(std::u16string_view text)
{
    const std::string narrowed = narrow(text);
    std::vector<walk::Rotation> rotations;
    // at moves only past a found ')', so each pass starts after the previous pair.
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = narrowed.find('(', at);
        if (open == std::string::npos)
            break;
        walk::Rotation rotation;
        rotation.dangle = number_at(narrowed, open + 1);
        // The ';' is sought after the '(' and the pair is pushed before the ')' is sought, so a
        // last pair without ')' still gives a turn.
        const std::size_t semicolon = narrowed.find(';', open + 1);
        if (semicolon == std::string::npos)
            break;
        rotation.dtime = number_at(narrowed, semicolon + 1);
        rotations.push_back(rotation);
        const std::size_t close = narrowed.find(')', open + 1);
        if (close == std::string::npos)
            break;
        at = close + 1;
    }
    return rotations;
}

std::u16string rotations_text(const std::vector<walk::Rotation>& rotations)
{
    std::u16string text;
    // Every turn ends in "),", comma included; parse_rotations skips the comma because it looks
    // only for the next '('. Example: turns {10, 0.5} and {20, 1} give "(10; 0.5),(20; 1),".
    for (const walk::Rotation& rotation : rotations) {
        text += u"(";
        append_number(text, rotation.dangle);
        text += u"; ";
        append_number(text, rotation.dtime);
        text += u"),";
    }
    return text;
}

WalkEditor::WalkEditor(MiniGameScreen& screen, walk::Walk& game)
    : m_game(game), m_rotations(std::make_unique<fenwix::EditBox>(screen.control(), kRotationsBox)),
      m_closed(std::make_unique<fenwix::ImageCheckButton>(screen.control(), kClosedButton))
{
    // update compares the selection with an empty path and index 0. While no point is selected,
    // refresh never runs and this hint stays.
    m_rotations->set_text(u"(<dangle>;<dtime>), ...");
    // Both handlers call apply, so the box's turns and the button's closing are always written
    // together.
    m_rotations->set_handler([this] { apply(); });
    m_closed->set_handler([this](bool) { apply(); });
}

WalkEditor::~WalkEditor() = default;

void WalkEditor::update()
{
    const int mode = m_game.mode();
    const int editor_mode = m_game.editor().mode();
    // Play mode, or the editor on walls, hides both controls; any other state leaves their
    // visibility as it was.
    if (mode == walk::Walk::play || (mode == walk::Walk::edit && editor_mode == walk::WalkEditor::obstacles)) {
        m_rotations->SetVisible(false);
        m_closed->set_visible(false);
        return;
    }
    if (mode != walk::Walk::edit || editor_mode != walk::WalkEditor::enemies)
        return;
    m_rotations->SetVisible(true);
    m_closed->set_visible(true);
    // A point of its own: the box must show the turns it is about to edit.
    const walk::PathPointID& selected = m_game.editor().selected_path_point();
    // Re-selecting the shown point keeps whatever the user has typed in the box.
    if (same_owner(selected.path, m_path) && selected.point_index == m_point_index)
        return;
    m_path = selected.path;
    m_point_index = selected.point_index;
    refresh();
}

void WalkEditor::refresh()
{
    // Reads the selection from the editor again rather than from m_path.
    const std::shared_ptr<walk::WalkEnemyPath> path = m_game.editor().selected_path_point().path.lock();
    if (!path) {
        m_rotations->set_text(u"");
        m_closed->set_checked(false);
        return;
    }
    const std::uint32_t index = m_game.editor().selected_path_point().point_index;
    // An index past the path's points shows an empty box instead of reading out of range.
    m_rotations->set_text(index < path->points.size() ? rotations_text(path->points[index].rotations) : u"");
    m_closed->set_checked(path->circular);
}

void WalkEditor::apply()
{
    walk::WalkEditor& editor = m_game.editor();
    // With no selected path nothing is written, and text typed meanwhile is dropped.
    if (editor.selected_path_point().path.expired())
        return;
    editor.set_rotations(parse_rotations(m_rotations->text()));
    editor.set_closed(m_closed->is_checked());
}

MiniGameType walk_type()
{
    MiniGameType type;
    type.key = "walk";
    type.build = [](const MiniGameSource& source) {
        auto settings =
            std::make_shared<walk::WalkSettings>(source.tree, source.file_path, source.node_path, source.mouse_position);
        // The game is made empty; the host passes these settings to its create.
        return MiniGameBuilt{std::make_unique<walk::Walk>(), std::move(settings)};
    };
    // event_action stays no_game_event, so the game gets no event function; developer_key is the
    // only call filled.
    type.calls.developer_key = developer_key;
    return type;
}

} // namespace velko::game::gui
