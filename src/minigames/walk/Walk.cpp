#include "minigames/walk/Walk.h"

#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "base/SafeSave.h"
#include "campaign/DebugConfig.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "minigames/walk/Collisions.h"
#include "minigames/walk/WalkEditor.h"
#include "minigames/walk/WalkPerson.h"
#include "minigames/walk/WalkSettings.h"

namespace velko::walk {

namespace {

const char* const mode_names[] = {"play", "edit"};
const char* const hero_file = "hero.txt";

const Zest::Color white(255, 255, 255);
const Zest::Color red(255, 0, 0);
const Zest::Color dark_red(155, 0, 0);

// Main thread only, as drawing is.
bool g_was_seen = false;

Zest::Font* debug_font()
{
    return fenwix::existing_skin().find_font("DebugFont");
}

void draw_text(Zest::Graphics& g, const char* text, int x, int y, const Zest::Color& colour)
{
    g.SetFont(debug_font());
    g.SetColor(colour);
    g.DrawString(cp1251_to_utf16(text), x, y);
}

} // namespace

bool was_seen()
{
    return g_was_seen;
}

void draw_marker(Zest::Graphics& g, const math::Vector2& point, const Zest::Color& colour)
{
    const float r = place_radius();
    const int x0 = static_cast<int>(point.x - r);
    const int y0 = static_cast<int>(point.y - r);
    const int x1 = static_cast<int>(point.x + r);
    const int y1 = static_cast<int>(point.y + r);
    g.SetColor(colour);
    g.FillRect(x0, y0, x1 - x0, y1 - y0);
}

void draw_arrow(Zest::Graphics& g, const math::Vector2& a, const math::Vector2& b, const Zest::Color& colour)
{
    const float distance = length(b - a);
    if (!(distance > 1.0f))
        return;
    g.SetColor(colour);
    const Point u = (b - a) / distance;
    const Point n{u.y, -u.x};
    const Point left = b - u * 10.0f - n * 3.0f;
    const Point right = b - u * 10.0f + n * 3.0f;
    const auto line = [&g](const Point& p, const Point& q) {
        g.DrawLine(static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(q.x), static_cast<int>(q.y));
    };
    line(a, b);
    line(b, left);
    line(b, right);
}

void write_decimal(std::string& out, float value)
{
    // In double, which holds every float exactly: the fraction's eight digits can never round up to
    // a ninth.
    double v = value;
    if (v < 0.0) {
        out += '-';
        v = -v;
    }
    const double whole = std::trunc(v);
    char digits[400];
    const auto written = std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed, 0);
    out.append(digits, written.ptr);
    out += '.';
    double fraction = std::trunc((v - whole) * 1e8);
    if (!(fraction < 1e8))
        fraction = 99999999.0;
    std::uint32_t eighths = fraction > 0.0 ? static_cast<std::uint32_t>(fraction) : 0u;
    char tail[8];
    for (int i = 7; i >= 0; --i) {
        tail[i] = static_cast<char>('0' + eighths % 10u);
        eighths /= 10u;
    }
    out.append(tail, sizeof tail);
}

std::string hero_text(const math::Vector2& position, float angle)
{
    std::string text = "Hero\n";
    text += "position = \"";
    write_decimal(text, position.x);
    text += ';';
    write_decimal(text, position.y);
    text += "\" angle = \"";
    write_decimal(text, angle);
    text += "\"\n";
    return text;
}

struct Walk::Impl_ {
    explicit Impl_(Walk& owner) : owner(owner), editor(owner) { collisions.set_game(&owner); }

    Walk& owner;
    std::map<std::string, Zest::SharedImageHandle, std::less<>> images;
    std::shared_ptr<WalkSettings> settings;
    Collisions collisions;
    std::vector<std::shared_ptr<WalkPerson>> persons;
    int mode = play;
    WalkEditor editor;
};

Walk::Walk() : m(std::make_unique<Impl_>(*this)) {}

Walk::~Walk() = default;

void Walk::create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings)
{
    release();
    auto walk_settings = std::dynamic_pointer_cast<WalkSettings>(settings);
    if (!walk_settings)
        throw_logic_error(VELKO_HERE, "The walk is created without its settings");
    m->settings = std::move(walk_settings);
    m->collisions.set_game(this);
    m->collisions.load();
    m->editor.load();
    rebuild_persons();
}

void Walk::release()
{
    m->settings.reset();
    m->persons.clear();
}

void Walk::rebuild_persons()
{
    std::vector<std::shared_ptr<WalkPerson>>& persons = m->persons;
    persons.clear();
    persons.reserve(m->editor.paths().size() + 1);
    persons.push_back(std::make_shared<WalkHero>());
    for (const auto& path : m->editor.paths())
        persons.push_back(std::make_shared<WalkEnemy>(*path));
    for (const auto& person : persons)
        person->set_game(this);
}

void Walk::on_select_press()
{
    for (const auto& person : m->persons)
        person->on_select_press();
    if (m->mode == edit)
        m->editor.grab();
}

void Walk::on_select_release()
{
    for (const auto& person : m->persons)
        person->on_select_release();
    if (m->mode == edit)
        m->editor.drop();
}

void Walk::on_context_press()
{
    for (const auto& person : m->persons)
        person->on_context_press();
}

void Walk::on_context_release()
{
    for (const auto& person : m->persons)
        person->on_context_release();
    if (m->mode == edit)
        m->editor.add_point();
}

WalkHero* Walk::hero() const
{
    WalkHero* hero = m->persons.empty() ? nullptr : dynamic_cast<WalkHero*>(m->persons[0].get());
    if (hero == nullptr)
        expect_failed("!persons.empty() && dynamic_cast<WalkHero*>(persons[0].get())");
    return hero;
}

bool Walk::is_complete()
{
    const WalkHero* walker = hero();
    if (walker == nullptr) {
        expect_failed("m->hero()");
        return true;
    }
    const Point d = walker->position() - settings().finish_position();
    const float r = settings().finish_radius();
    return r * r >= d.x * d.x + d.y * d.y;
}

bool Walk::hero_seen_now()
{
    if (m->persons.empty())
        return false;
    WalkHero* walker = dynamic_cast<WalkHero*>(m->persons[0].get());
    if (walker == nullptr)
        return false;
    const Point at = walker->position();
    for (const auto& person : m->persons) {
        if (dynamic_cast<WalkEnemy*>(person.get()) != nullptr && person->sees(at))
            return true;
    }
    return false;
}

void Walk::on_update(float dt)
{
    ProfileScope scope("Walk::on_update()");
    for (const auto& person : m->persons)
        person->on_update(dt);
    if (m->mode == edit)
        m->editor.update();
}

void Walk::draw(Zest::Graphics* g)
{
    if (g == nullptr)
        return;
    const WalkSettings& walk_settings = settings();
    if (Zest::Image* background = image(walk_settings.background_path()).GetImage())
        g->DrawImage(background, 0, 0);

    const bool cheating = game::core::cheating();
    if (cheating) {
        for (const WallSegment& wall : m->collisions.segments()) {
            draw_marker(*g, wall.a, white);
            draw_marker(*g, wall.b, white);
            g->SetColor(white);
            g->DrawLine(static_cast<int>(wall.a.x), static_cast<int>(wall.a.y), static_cast<int>(wall.b.x),
                        static_cast<int>(wall.b.y));
        }
    }

    for (const auto& person : m->persons) {
        if (dynamic_cast<WalkEnemy*>(person.get()) != nullptr ||
            (dynamic_cast<WalkHero*>(person.get()) != nullptr && draw_hero_vision()))
            person->draw_vision(g);
    }

    if (cheating) {
        for (const auto& path : m->editor.paths()) {
            const std::vector<PathPoint>& points = path->points;
            for (std::size_t i = 1; i < points.size(); ++i) {
                draw_marker(*g, points[i - 1].position, red);
                draw_marker(*g, points[i].position, red);
                draw_arrow(*g, points[i - 1].position, points[i].position, red);
            }
            if (path->circular && points.size() >= 2)
                draw_arrow(*g, points.back().position, points.front().position, dark_red);
        }
        if (0 <= m->mode && m->mode < 2)
            draw_text(*g, mode_names[m->mode], 50, 50, white);
        else
            expect_failed("0 <= m->mode && m->mode < 2");
    }

    if (m->mode == edit)
        m->editor.draw(g);

    for (const auto& person : m->persons)
        person->draw(g);

    if (cheating) {
        const bool seen = hero_seen_now();
        if (seen)
            g_was_seen = true;
        draw_text(*g, g_was_seen ? "was_seen = true" : "was_seen = false", 200, 50, red);
        draw_text(*g, seen ? "see_now" : "", 200, 100, red);
    }
}

math::Point2<std::int32_t> Walk::mouse_position() const
{
    return settings().mouse_position_function()();
}

const WalkSettings& Walk::settings() const
{
    if (!m->settings)
        throw_logic_error(VELKO_HERE, "The walk has no settings before it is created");
    return *m->settings;
}

Collisions& Walk::collisions()
{
    return m->collisions;
}

const Collisions& Walk::collisions() const
{
    return m->collisions;
}

int Walk::mode() const
{
    return m->mode;
}

void Walk::set_mode(int mode)
{
    m->mode = mode;
    // Back in play the path edits take effect and the hero starts again.
    if (mode == play)
        rebuild_persons();
}

Zest::SharedImageHandle Walk::image(const std::string& name)
{
    if (const auto found = m->images.find(name); found != m->images.end())
        return found->second;
    Zest::SharedImageHandle loaded = fenwix::existing_skin().animation(name, true);
    m->images.emplace(name, loaded);
    return loaded;
}

const std::vector<std::shared_ptr<WalkPerson>>& Walk::persons() const
{
    return m->persons;
}

std::vector<std::shared_ptr<WalkPerson>>& Walk::edit_persons()
{
    return m->persons;
}

void Walk::toggle_editor_mode()
{
    m->editor.set_mode(1 - m->editor.mode());
}

bool Walk::save_obstacles()
{
    return m->collisions.save();
}

bool Walk::save_paths_and_hero()
{
    const bool paths_saved = m->editor.save();
    const WalkHero* walker = hero();
    if (walker == nullptr)
        return false;
    // The working folder is the program's: the file lands in the user's overlay of it.
    const SaveResult saved = save_file(hero_file, hero_text(walker->position(), walker->angle()));
    if (!saved) {
        error_log() << "The hero is not saved to '" << hero_file << "': " << saved.problem << std::endl;
        return false;
    }
    return paths_saved;
}

WalkEditor& Walk::editor()
{
    return m->editor;
}

const WalkEditor& Walk::editor() const
{
    return m->editor;
}

void Walk::set_settings(std::shared_ptr<WalkSettings> settings)
{
    m->settings = std::move(settings);
}

const std::shared_ptr<WalkSettings>& Walk::settings_pointer() const
{
    return m->settings;
}

} // namespace velko::walk
