/*
 * Two interface panels: a ghosts region that keeps one animated ghost per remaining try and passes
 * the game's click error level to them, and a bonus task sheet that slides in and out with the
 * tasks list's bonus group through four states. Both read their layout from skins when built, then
 * advance only when the interface calls update_and_draw, or update and then draw, each frame with
 * the game time. The bonus task builds its rows once, as the sheet starts to appear. It marks rows
 * crossed on erase-from-task actions that come through the session's packet sender. It answers hit
 * tests for cheating clicks from the same row offsets it draws with.
 */
#include "gamescreen/InterfacePanels.h"

#include <algorithm>
#include <string>

#include "base/ConfigStore.h"
#include "base/Encoding.h"
#include "base/Error.h"
#include "base/StringUtils.h"
#include "campaign/Session.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Ghost.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/Game.h"
#include "logic/tasks/TasksListImages.h"
#include "logic/tasks/TasksListPairs.h"
#include "logic/tasks/TasksListTitles.h"
#include "shell/GuiDrawing.h"

namespace velko::game::gui {

namespace {

// Read on each draw of the bonus task while it is shown; when true, the elements box is outlined
// in white.
fenwix::ConfigValueReadOnly<bool> s_draw_control_rect("debug/@draw_control_rect", false);

const std::string kRoot = "menu/game/interface";
const std::string kFouls = kRoot + "/fouls";
const std::string kBonusTask = kRoot + "/BonusTask";
// The check's own words, in the code page of narrow texts.
const std::string kCrossTooNarrow = utf8_to_cp1251("Ширина картинки перечеркивания дожна быть не меньше ширины строк");

// Reads an "x;y" skin value as a float point, so "12;40" gives (12.0, 40.0); parse_int_pair does
// the splitting.
math::Vector2 skin_point(const fenwix::Skin& skin, const std::string& path, const char* name)
{
    const std::pair<int, int> pair = parse_int_pair(skin.string(path, name));
    return {static_cast<float>(pair.first), static_cast<float>(pair.second)};
}

// Reads an "r;g;b" skin value as a colour whose alpha is always 255.
Zest::Color skin_rgb(const fenwix::Skin& skin, const std::string& path, const char* name)
{
    const std::array<int, 3> rgb = rgb_from_str(skin.string(path, name));
    return Zest::Color(rgb[0], rgb[1], rgb[2], 255);
}

// Looks the key up in the current skin; with no skin, the key itself, widened, is shown instead.
std::u16string skin_text(const std::string& key)
{
    const fenwix::Skin* skin = fenwix::skin();
    return skin != nullptr ? skin->text(key) : wide_string(key);
}

// Width of one cel, or 0 when the picture did not load; BonusTask's slide distance depends on this
// 0.
int cel_width(const ImagesCache::ImagePtr& image)
{
    const Zest::Image* picture = image.GetImage();
    return picture != nullptr ? picture->GetCelWidth() : 0;
}

} // namespace

// ---- GhostsRegion --------------------------------------------------------------------------------

GhostsRegion::GhostsRegion(GameDesktop& desktop) : m_desktop(desktop), m_path(kFouls)
{
    // The region is on only when a skin exists and sets the ghost's speed_average; when off,
    // m_rect keeps its zero start and update_and_draw returns at once.
    const fenwix::Skin* skin = fenwix::skin();
    m_enabled = skin != nullptr && skin->value_exist_at(kFouls + "/ghost", "speed_average");
    if (!m_enabled)
        return;
    const math::Point2<std::int32_t> at = skin->position(kFouls);
    const math::Dimensions2<std::int32_t> size = skin->dimensions(kFouls);
    // Stored as left, top, right, bottom: position (10, 20) with dimensions 100 x 50 gives {10,
    // 20, 110, 70}.
    m_rect = {at.x, at.y, at.x + size.width, at.y + size.height};
    m_p0 = skin_point(*skin, kFouls, "p0");
    m_p1 = skin_point(*skin, kFouls, "p1");
    m_p2 = skin_point(*skin, kFouls, "p2");
    const std::string ghost = kFouls + "/ghost";
    m_speed_average = skin->float_value(ghost, "speed_average", 0.0f);
    m_scale_time = skin->float_value(ghost, "scale_time", 0.0f);
    m_wait_time_min = skin->float_value(ghost, "wait_time_min", 0.0f);
    m_wait_time_max = skin->float_value(ghost, "wait_time_max", 0.0f);
}

GhostsRegion::~GhostsRegion() = default;

void GhostsRegion::update_and_draw(Zest::Graphics& g, float dt)
{
    if (!m_enabled)
        return;
    logic::Game& game = m_desktop.game();
    const std::int32_t wanted = game.tries_left();
    const fenwix::Skin* skin = fenwix::skin();
    // Ghosts are only added here, up to tries_left; when tries_left drops, ghosts leave only
    // through take_ghost. Without a skin none are added.
    while (skin != nullptr && static_cast<std::int32_t>(m_ghosts.size()) < wanted) {
        auto ghost = std::make_shared<Ghost>(&m_desktop, m_scale_time);
        const std::string path = kFouls + "/ghost";
        Zest::SharedImageHandle picture = skin->animation("data/gui/images/ghost", false);
        // The skin's row count is raised to at least 1 before the ghost takes the picture.
        if (Zest::Image* image = picture.GetImage())
            image->mNumRows = std::max(1, skin->int_value(path, "num_rows", 1));
        ghost->set_animation(picture, skin->float_value(path, "time_animation", 1.0f), m_p0, m_p1, m_p2);
        ghost->set_motion(m_speed_average, m_wait_time_min, m_wait_time_max, 5);
        m_ghosts.push_back(std::move(ghost));
        // m_agitation grows and shrinks with m_ghosts, so index i always refers to the same ghost.
        // The 0 it starts with is replaced in the loop below unless the error level is itself 0.
        m_agitation.push_back(0.0f);
    }
    const float level = game.click_error();
    for (std::size_t i = 0; i < m_ghosts.size(); ++i) {
        m_ghosts[i]->update(dt);
        // set_agitation is called only when the error level has changed since this ghost last
        // received it, not on every frame.
        if (m_agitation[i] != level) {
            m_ghosts[i]->set_agitation(level);
            m_agitation[i] = level;
        }
    }
    // Drawing happens in a second pass, after every ghost has been updated.
    for (const std::shared_ptr<Ghost>& ghost : m_ghosts)
        ghost->draw(g);
}

std::shared_ptr<Ghost> GhostsRegion::take_ghost()
{
    // An empty region is reported through expect_failed and yields null, which the caller has to
    // handle.
    if (m_ghosts.empty()) {
        expect_failed("!m_ghosts.empty()");
        return nullptr;
    }
    // The most recently added ghost goes. Its agitation entry is popped with it so that both
    // vectors stay aligned.
    std::shared_ptr<Ghost> last = std::move(m_ghosts.back());
    m_ghosts.pop_back();
    m_agitation.pop_back();
    return last;
}

fenwix::IntRect GhostsRegion::rect() const
{
    return m_enabled ? m_rect : fenwix::IntRect{0, 0, 0, 0};
}

// ---- BonusTask -----------------------------------------------------------------------------------

std::int32_t BonusTask::Row::height() const
{
    // A missing line adds 0, which matches draw_row: it skips such a line without moving down.
    std::int32_t sum = 0;
    for (const std::shared_ptr<Zest::MemoryImage>& line : lines)
        sum += line ? line->GetCelHeight() : 0;
    return sum;
}

BonusTask::BonusTask(GameDesktop& desktop, core::Session& session) : m_desktop(desktop)
{
    m_picture = m_images.image("data/Gui/images/bonus_task", true);
    if (m_picture.GetImage() == nullptr)
        expect_failed("m_image");
    // Without a common skin, the position, box and cross_time keep their initial values; a
    // cross_time of 0 makes crossing instant.
    if (const fenwix::Skin* common = fenwix::common_skin()) {
        m_position = common->position(kBonusTask);
        const math::Point2<std::int32_t> box = common->position(kBonusTask + "/elements_box");
        const math::Dimensions2<std::int32_t> size = common->dimensions(kBonusTask + "/elements_box");
        m_box = {box.x, box.y, box.x + size.width, box.y + size.height};
        m_cross_time = common->float_value(kBonusTask, "cross_time", 0.0f);
    }
    // The sheet starts one sheet width left of its place, which is where appear slides it from.
    // With an unloaded sheet the width is 0, so it starts on its place.
    m_current_x = static_cast<float>(m_position.x - picture_width());
    m_current_y = static_cast<float>(m_position.y);
    m_packet_client.set_sender(&session.packet_sender());
    // Erase-from-task actions reach the sheet through the session's packet sender and strike the
    // matching rows.
    m_packet_client.subscribe(logic::action_erase_from_task,
                              [this](const logic::GameAction& action) { on_erase_from_task(action); });
}

BonusTask::~BonusTask() = default;

std::int32_t BonusTask::picture_width() const
{
    return cel_width(m_picture);
}

fenwix::IntRect BonusTask::picture_rect() const
{
    const Zest::Image* picture = m_picture.GetImage();
    const int height = picture != nullptr ? picture->GetCelHeight() : 0;
    // A sheet that did not load gives a rectangle of no size at m_position.
    return {m_position.x, m_position.y, m_position.x + picture_width(), m_position.y + height};
}

void BonusTask::update(float dt)
{
    const std::shared_ptr<logic::TasksList>& list = m_desktop.game().tasks_list();
    // Without a tasks list nothing advances, not even the crossing.
    if (!list)
        return;
    const bool group_open = !list->output_group_1_cur().empty();
    // hidden -> appearing when the group opens, appearing -> shown when the slide ends, shown ->
    // disappearing when the group empties, disappearing -> hidden when that slide ends. A group
    // that empties during the appearing slide is noticed only once the sheet is shown.
    switch (m_state) {
    case appearing:
        m_motion.update(dt);
        m_current_x = m_motion.value;
        if (m_motion.done)
            m_state = shown;
        break;
    case shown:
        if (!group_open)
            disappear();
        break;
    case disappearing:
        m_motion.update(dt);
        m_current_x = m_motion.value;
        if (m_motion.done)
            clear_rows();
        break;
    case hidden:
        if (group_open)
            appear();
        break;
    }
    // Crossing advances in every state. With cross_time 0.5 and dt 0.1, each update adds 0.2, so a
    // row is full after five updates; a cross_time of 0 sets it to 1 at once.
    for (Row& row : m_rows) {
        if (!row.crossed)
            continue;
        row.cross_progress = m_cross_time > 0.0f ? std::min(1.0f, row.cross_progress + dt / m_cross_time) : 1.0f;
    }
}

void BonusTask::appear()
{
    m_state = appearing;
    const auto x = static_cast<float>(m_position.x);
    m_motion.start(x - static_cast<float>(picture_width()), x, 100.0f, 100.0f, 100.0f);
    // Rows come from the group's items at this moment; later changes to the group do not rebuild
    // them.
    build_rows();
    fenwix::play_sound("data/sound/game/BonusTask/appear", false);
}

void BonusTask::disappear()
{
    m_state = disappearing;
    const auto x = static_cast<float>(m_position.x);
    // Rows are kept so the sheet slides out with its content; clear_rows drops them when the slide
    // ends.
    m_motion.start(x, x - static_cast<float>(picture_width()), 100.0f, 100.0f, 0.0f);
    fenwix::play_sound("data/sound/game/BonusTask/disappear", false);
}

void BonusTask::clear_rows()
{
    // Also called directly to hide the sheet at once; it puts the sheet back off to the left of
    // its place.
    m_state = hidden;
    m_rows.clear();
    m_current_x = static_cast<float>(m_position.x - picture_width());
}

void BonusTask::build_rows()
{
    // Earlier rows are dropped first. Without a common skin the sheet has no rows, not even the
    // title.
    m_rows.clear();
    const fenwix::Skin* common = fenwix::common_skin();
    if (common == nullptr)
        return;
    Zest::Font* title_font = common->find_font(kBonusTask + "/title");
    Zest::Font* items_font = common->find_font(kBonusTask + "/items");
    // A missing font is reported, but rows are still made; they get no lines and so take no
    // height.
    if (title_font == nullptr)
        expect_failed("title_font");
    if (items_font == nullptr)
        expect_failed("items_font");
    const Zest::Color title_color = skin_rgb(*common, kBonusTask, "title_color");
    const Zest::Color items_color = skin_rgb(*common, kBonusTask, "items_color");
    const int width = m_box.right - m_box.left;

    // The cross picture is fetched again on every build.
    m_cross = m_images.image("data/gui/images/bonus_task_item_cross", true);
    const Zest::Image* cross = m_cross.GetImage();
    if (cross == nullptr)
        expect_failed("cross_image");

    // The title row keeps task_index -1, which item_at and on_erase_from_task skip.
    Row title;
    if (title_font != nullptr)
        title.lines = render_text_lines(skin_text(kBonusTask + "/title"), title_font, title_color, width, false);
    m_rows.push_back(std::move(title));

    const std::shared_ptr<logic::TasksList>& list = m_desktop.game().tasks_list();
    // Without a tasks list only the title row exists.
    if (!list)
        return;
    const std::string box = kBonusTask + "/elements_box";
    const std::int32_t title_interval = common->int_value(box, "title_interval_y", 0);
    const std::int32_t items_interval = common->int_value(box, "items_interval_y", 0);
    std::int32_t n = 1;
    for (const std::uint32_t index : list->output_group_1_cur()) {
        Row row;
        row.task_index = static_cast<std::int32_t>(index);
        if (items_font != nullptr)
            row.lines = render_text_lines(row_text(n, row.task_index), items_font, items_color, width, true);
        const Row& previous = m_rows.back();
        // Offsets are measured from the box top. A title 20 high with title_interval_y 6 puts the
        // first item at 26; if that item is 30 high and items_interval_y is 4, the second sits at
        // 26 + 30 + 4 = 60.
        row.y_offset = n == 1 ? previous.height() + title_interval
                              : previous.height() + previous.y_offset + items_interval;
        // Without the cross picture there is no width to check.
        if (cross != nullptr) {
            // Each line must be no wider than the cross picture, or it is reported; the row is
            // kept either way.
            for (const std::shared_ptr<Zest::MemoryImage>& line : row.lines) {
                if (line && line->GetCelWidth() > cross->GetCelWidth())
                    expect_failed(kCrossTooNarrow.c_str());
            }
        }
        m_rows.push_back(std::move(row));
        ++n;
    }
}

std::u16string BonusTask::row_text(std::int32_t n, std::int32_t index) const
{
    const logic::Game& game = m_desktop.game();
    const std::shared_ptr<logic::TasksList>& list = game.tasks_list();
    std::u16string title;
    const auto item = static_cast<std::size_t>(index);
    // A list of the wrong kind, an out-of-range index or a mode with no titles leaves the title
    // empty, so row 3 reads "3. " alone. The search_differences, by_keys and default cases are
    // reported, as are pairs in num mode.
    switch (game.play_params().play_mode()) {
    case logic::PlayMode::by_title:
        if (const auto* titles = dynamic_cast<const logic::TasksListTitles*>(list.get());
            titles != nullptr && index >= 0 && item < titles->titles().size())
            title = skin_text("menu/objs/" + titles->titles()[item]);
        break;
    case logic::PlayMode::search_pairs:
        if (const auto* pairs = dynamic_cast<const logic::TasksListPairs*>(list.get())) {
            if (pairs->task_mode() == logic::SearchPairsTaskMode::num)
                expect_failed("play_mode == search_pairs && type == t_num");
            else if (index >= 0 && item < pairs->titles().size())
                title = skin_text("menu/objs/" + pairs->titles()[item] + "/pair");
        }
        break;
    case logic::PlayMode::search_differences:
        expect_failed("play_mode == search_differences");
        break;
    case logic::PlayMode::by_image:
        if (const auto* images = dynamic_cast<const logic::TasksListImages*>(list.get());
            images != nullptr && index >= 0 && item < images->items().size()) {
            const std::string& name = images->items()[item].presentation_name;
            if (game.objs_data_manager().presentation_exists(name))
                title = skin_text("menu/objs/" + game.objs_data_manager().presentation(name)->title_key);
            else
                expect_failed("m_game_desktop.game().objs_data_manager().presentation_exists(pres_name)");
        }
        break;
    case logic::PlayMode::by_keys:
        expect_failed("play_mode == by_keys");
        break;
    default:
        expect_failed("play_mode == none");
        break;
    }
    return wide_string(std::to_string(n)) + u". " + title;
}

void BonusTask::on_erase_from_task(const logic::GameAction& action)
{
    const std::shared_ptr<logic::GameActionData_EraseFromTask> data =
        action.data<logic::GameActionData_EraseFromTask>();
    // Actions that carry no erase data are ignored.
    if (!data)
        return;
    for (Row& row : m_rows) {
        // Title rows (-1) never match. Every item row with the erased index is crossed, and each
        // one plays the sound.
        if (row.task_index < 0 || row.task_index != data->item_index)
            continue;
        row.crossed = true;
        fenwix::play_sound("data/sound/game/BonusTask/element_cross", false);
    }
}

std::int32_t BonusTask::item_at(math::Point2<std::int32_t> point) const
{
    // The hit area follows the sheet's current slide position, not its resting place, and spans
    // the box's width.
    const int left = m_box.left + static_cast<int>(m_current_x);
    const int right = left + (m_box.right - m_box.left);
    for (const Row& row : m_rows) {
        if (row.task_index < 0)
            continue;
        const int top = row.y_offset + static_cast<int>(m_current_y) + m_box.top;
        // Each row is half-open: its top is inside and top + height is outside. The first matching
        // row wins.
        if (point.x >= left && point.x < right && point.y >= top && point.y < top + row.height())
            return row.task_index;
    }
    return -1;
}

void BonusTask::draw_row(Zest::Graphics& g, const Row& row, float x, float y) const
{
    // While shown, lines are placed on whole pixels; while sliding, DrawImageF takes float
    // positions.
    const bool integral = m_state == shown;
    const Zest::Image* cross = m_cross.GetImage();
    const int box_width = m_box.right - m_box.left;
    const auto count = static_cast<float>(row.lines.size());
    int line_offset = 0;
    for (std::size_t i = 0; i < row.lines.size(); ++i) {
        Zest::MemoryImage* line = row.lines[i].get();
        if (line == nullptr)
            continue;
        const int width = line->GetCelWidth();
        if (integral) {
            // Each line is centred in the box: a 180-wide line in a 200-wide box starts 10 to the
            // right of the box's left.
            const int lx = m_box.left + (box_width - width) / 2 + static_cast<int>(x);
            const int ly = m_box.top + static_cast<int>(y) + row.y_offset + line_offset;
            g.DrawImage(line, lx, ly);
            if (row.crossed && cross != nullptr) {
                const float part = std::clamp((row.cross_progress - static_cast<float>(i) / count) * count, 0.0f, 1.0f);
                // The cross is clipped to the struck part of the line and never drawn wider than
                // the cross picture itself.
                const int w = std::min(cross->GetCelWidth(), static_cast<int>(static_cast<float>(width) * part));
                g.DrawImage(const_cast<Zest::Image*>(cross), lx, ly, Zest::Rect(0, 0, w, cross->GetCelHeight()));
            }
        } else {
            const float lx = static_cast<float>(box_width - width) * 0.5f + static_cast<float>(m_box.left) + x;
            const float ly = static_cast<float>(m_box.top) + y + static_cast<float>(row.y_offset + line_offset);
            g.DrawImageF(line, lx, ly);
            if (row.crossed && cross != nullptr) {
                const float part = std::clamp((row.cross_progress - static_cast<float>(i) / count) * count, 0.0f, 1.0f);
                const int w = std::min(cross->GetCelWidth(), static_cast<int>(static_cast<float>(width) * part));
                g.DrawImageF(const_cast<Zest::Image*>(cross), lx, ly, Zest::Rect(0, 0, w, cross->GetCelHeight()));
            }
        }
        // Only drawn lines move the offset down, as in Row::height.
        line_offset += line->GetCelHeight();
    }
}

void BonusTask::draw(Zest::Graphics& g)
{
    Zest::Image* picture = m_picture.GetImage();
    // Hidden draws nothing; the sliding states draw at the current position, and shown draws at
    // m_position.
    switch (m_state) {
    case appearing:
    case disappearing:
        if (picture != nullptr)
            g.DrawImageF(picture, m_current_x, m_current_y);
        for (const Row& row : m_rows)
            draw_row(g, row, m_current_x, m_current_y);
        break;
    case shown:
        if (picture != nullptr)
            g.DrawImage(picture, m_position.x, m_position.y);
        for (const Row& row : m_rows)
            draw_row(g, row, static_cast<float>(m_position.x), static_cast<float>(m_position.y));
        // A debug outline of the elements box, drawn only while the sheet is shown; the previous
        // colour is restored afterwards.
        if (s_draw_control_rect.value()) {
            const Zest::Color color = g.GetColor();
            g.SetColor(Zest::Color(255, 255, 255));
            g.DrawRect(m_position.x + m_box.left, m_position.y + m_box.top, m_box.right - m_box.left,
                       m_box.bottom - m_box.top);
            g.SetColor(color);
        }
        break;
    case hidden:
        break;
    }
}

} // namespace velko::game::gui
