/*
 * Runs the moving-pipes game: the cutting mask cuts the pipe picture into elements and the marking
 * mask gives each its connection lines. The start and finish areas stay fixed at their picture
 * places, while the others are scattered over the creation zones. A caught element follows the
 * cursor and snaps beside a matching line of a placed element; releasing links the lines and
 * chains in free elements that then fit exactly. Catching an attached element unlinks it and frees
 * all that no longer lead to a fixed element. Test mode puts a leak at each unlinked line
 * reachable from the start, or marks completion if none.
 */
#include "minigames/pipe_move/PipeMove.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_set>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Profiler.h"
#include "campaign/DebugConfig.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"
#include "minigames/pipe_move/ConnectionFinder.h"
#include "minigames/pipe_move/PipeMoveEffects.h"
#include "minigames/pipe_move/PipeMoveSettings.h"

namespace velko::pipe_move {

namespace {

// A pixel at least this opaque can be picked.
constexpr std::uint32_t pick_alpha = 10;

// Fixed, attached and attaching elements are on the board: they are the partners an element can
// attach to and the obstacles it must not cover.
bool placed(const PipeMoveElement& element)
{
    const auto state = element.state();
    return state == PipeMoveElement::state_attached || state == PipeMoveElement::state_fixed ||
           state == PipeMoveElement::state_attaching;
}

// Resolves an id to the connection it names, or null when the element is gone or the side or index
// is out of range. The pointer points into the side's vector and stays good only while that vector
// is unchanged.
Connection* connection_of(const ConnectionId& id)
{
    const auto element = id.element.lock();
    if (!element || id.side < 0 || id.side >= side_count)
        return nullptr;
    auto& connections = element->side(id.side).connections;
    if (id.index < 0 || static_cast<std::size_t>(id.index) >= connections.size())
        return nullptr;
    return &connections[static_cast<std::size_t>(id.index)];
}

PixelRows pixels_of(Zest::Image* image)
{
    // Only a memory image exposes its pixels; any other image, or none, gives rows with null
    // pixels, which create treats as not loaded.
    auto* memory = dynamic_cast<Zest::MemoryImage*>(image);
    if (memory == nullptr)
        return {};
    return {memory->GetBits(), memory->GetWidth(), memory->GetHeight()};
}

std::string size_text(const PixelRows& rows)
{
    // For error texts, e.g. "640 x 480".
    return std::to_string(rows.width) + " x " + std::to_string(rows.height);
}

} // namespace

PipeMove::PipeMove() = default;

PipeMove::~PipeMove() = default;

void PipeMove::create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings)
{
    // Any other settings type is refused with invalid_argument.
    auto own = std::dynamic_pointer_cast<PipeMoveSettings>(settings);
    if (!own)
        throw std::invalid_argument("PipeMove::create: the settings are not a moving-pipes game's");
    // A picture that does not read back its pixels counts as not loaded.
    const auto load = [&](const char* key, const std::string& path) {
        Zest::SharedImageHandle picture = image(path);
        if (pixels_of(picture.GetImage()).pixels == nullptr)
            own->fail(key, "Could not load image: " + path);
        return picture;
    };
    // The handles stay held until create_from returns, so the pixel rows passed on keep pointing
    // at loaded pictures.
    const Zest::SharedImageHandle pipe = load("@pipe_relative_path", own->pipe_path());
    const Zest::SharedImageHandle cutting = load("@cutting_mask_relative_path", own->cutting_mask_path());
    const Zest::SharedImageHandle marking = load("@marking_mask_relative_path", own->marking_mask_path());
    create_from(std::move(own), pixels_of(pipe.GetImage()), pixels_of(cutting.GetImage()),
                pixels_of(marking.GetImage()));
}

void PipeMove::create_from(std::shared_ptr<PipeMoveSettings> settings, PixelRows pipe, PixelRows cutting_mask,
                           PixelRows marking_mask)
{
    // Released first, so a failure below leaves no element of an earlier board behind.
    release();
    if (!settings)
        throw std::invalid_argument("PipeMove::create_from: no settings");
    // Pieces are read from the masks at picture positions: the three must agree.
    if (pipe.width != cutting_mask.width || pipe.height != cutting_mask.height || pipe.width != marking_mask.width ||
        pipe.height != marking_mask.height)
        settings->fail("@pipe_relative_path, @cutting_mask_relative_path, @marking_mask_relative_path",
                       "the pictures differ in size: " + size_text(pipe) + ", " + size_text(cutting_mask) + ", " +
                           size_text(marking_mask));
    m_settings = std::move(settings);
    const PipeMoveSettings& s = *m_settings;

    // Pieces come in the cutter's order, and ++count numbers the elements 1, 2, 3 in that order.
    const PipeCutter cutter(pipe, cutting_mask);
    std::int32_t count = 0;
    for (const PipePiece& piece : cutter.pieces()) {
        // A zone and a point are drawn for the fixed pieces too.
        const math::Point2<std::int32_t> point = puzzle::scatter_position(
            s.elements_creation_zones, static_cast<float>(piece.image->GetWidth()),
            static_cast<float>(piece.image->GetHeight()));
        auto element = std::make_shared<PipeMoveElement>(this, piece.image, point.x, point.y, ++count);
        // A temporary whose constructor adds the element's lines, reading the marking mask at the
        // piece's picture place.
        ConnectionFinder(*element, piece.x, piece.y, marking_mask);
        if (piece.colour == start_colour || piece.colour == finish_colour) {
            // Fixed elements sit at depth 0 on their own picture place, so caught elements raised
            // above the top depth draw over them. A later area of the same colour replaces an
            // earlier one as start or finish.
            element->set_state(PipeMoveElement::state_fixed);
            element->set_depth(0);
            element->set_position(piece.x, piece.y);
            (piece.colour == start_colour ? m_start : m_finish) = element;
        }
        m_elements.push_back(std::move(element));
    }
    // Both the water test and the count of open lines search from the start.
    if (m_start.expired()) {
        const std::string size = size_text(cutting_mask);
        release();
        s.fail("@cutting_mask_relative_path", "no pure white area (the start) in the cutting mask of " + size);
    }
}

void PipeMove::release()
{
    // Drops every element and the start, finish and caught links; the picture cache in m_images is
    // kept.
    m_leaks.clear();
    m_elements.clear();
    m_start.reset();
    m_finish.reset();
    m_caught.reset();
    m_settings.reset();
}

Zest::SharedImageHandle PipeMove::image(const std::string& path)
{
    // A linear search by path. The first load of a path stores its handle, even an empty one when
    // there is no skin, so later calls return the cached handle without loading again.
    for (const auto& [name, handle] : m_images) {
        if (name == path)
            return handle;
    }
    const fenwix::Skin* resources = fenwix::skin();
    m_images.emplace_back(path, resources ? resources->animation(path, true) : Zest::SharedImageHandle());
    return m_images.back().second;
}

math::Point2<std::int32_t> PipeMove::cursor_point() const
{
    // (0, 0) before create or when no mouse function is set.
    return m_settings && m_settings->mouse_position ? m_settings->mouse_position() : math::Point2<std::int32_t>{};
}

std::shared_ptr<PipeMoveElement> PipeMove::element_under(std::int32_t x, std::int32_t y) const
{
    std::shared_ptr<PipeMoveElement> found;
    for (const auto& element : m_elements) {
        // Only element pixels at least pick_alpha opaque count; the cursor is turned into the
        // element's own coordinates.
        if (element->alpha_at(x - element->x(), y - element->y()) < pick_alpha)
            continue;
        // The deepest element wins; on equal depth the one earlier in the list stays, as the
        // comparison is strict.
        if (!found || element->depth() > found->depth())
            found = element;
    }
    return found;
}

std::int32_t PipeMove::top_depth() const
{
    if (m_elements.empty())
        expect_failed("!m->elements.empty()");
    // The largest depth over all elements, seeded with the first.
    std::int32_t top = 0;
    for (std::size_t i = 0; i < m_elements.size(); ++i)
        top = i == 0 ? m_elements[i]->depth() : std::max(top, m_elements[i]->depth());
    return top;
}

void PipeMove::on_select_press()
{
    // Presses are ignored in test mode and before create.
    if (m_test_mode || !m_settings)
        return;
    const math::Point2<std::int32_t> at = cursor_point();
    const auto element = element_under(at.x, at.y);
    if (!element)
        return;
    // Held weakly, so a release after the element is gone does nothing.
    m_caught = element;
    press(*element);
}

void PipeMove::press(PipeMoveElement& element)
{
    const math::Point2<std::int32_t> at = cursor_point();
    switch (element.state()) {
    case PipeMoveElement::state_free:
    case PipeMoveElement::state_attached: {
        const bool attached = element.state() == PipeMoveElement::state_attached;
        // The state changes before detach, so detach's pass that frees unanchored elements leaves
        // this one caught.
        element.set_state(PipeMoveElement::state_catched);
        // The offset from the cursor to the element's corner; updates keep it, so the element does
        // not jump to the cursor. Example: an element at (200, 100) with the cursor at (210, 130)
        // gives (-10, -30).
        element.grab_dx = element.x() - at.x;
        element.grab_dy = element.y() - at.y;
        // One above every depth, so the caught element draws and picks above all others.
        element.set_depth(top_depth() + 1);
        if (attached) {
            detach(element);
            fenwix::play_sound("data//sound//game//PipeMove//element_detach");
        } else {
            fenwix::play_sound("data//sound//game//PipeMove//element_catch");
        }
        break;
    }
    case PipeMoveElement::state_catched:
        // A caught element is released before it can be pressed again; fixed and attaching
        // elements ignore presses.
        expect_failed("on_lbutton_press, state_catched");
        break;
    default:
        break;
    }
}

void PipeMove::on_select_release()
{
    if (m_test_mode)
        return;
    if (const auto element = m_caught.lock())
        release_caught(*element);
    // Reset even when the element is gone or was not caught.
    m_caught.reset();
}

void PipeMove::release_caught(PipeMoveElement& element)
{
    // Only a caught element is released; any other state, such as fixed, stays as it is.
    if (element.state() != PipeMoveElement::state_catched)
        return;
    if (!element.attach_places.empty()) {
        // A copy: attaching replaces the element's places.
        const auto first = *element.attach_places.begin();
        // The first place, the same one the last update snapped the element to.
        attach(element, first.first.first, first.first.second, first.second);
        return;
    }
    // No place within reach: the element stays where the cursor left it.
    element.set_state(PipeMoveElement::state_free);
    fenwix::play_sound("data//sound//game//PipeMove//element_release_free");
}

void PipeMove::on_update(float dt)
{
    ProfileScope scope("PipeMove::on_update()");
    // A copy: an update never changes the list, but keeps each element alive through its turn.
    const auto elements = m_elements;
    for (const auto& element : elements)
        update_element(*element, dt);
    for (const auto& leak : m_leaks)
        leak->update(dt);
}

bool PipeMove::is_at_rest() const
{
    // Leaks exist only in test mode with open lines, so the board is never at rest while leaks are
    // shown.
    return m_leaks.empty() && std::none_of(m_elements.begin(), m_elements.end(), [](const auto& element) {
               return element->state() == PipeMoveElement::state_catched ||
                      element->state() == PipeMoveElement::state_attaching;
           });
}

void PipeMove::update_element(PipeMoveElement& element, float dt)
{
    switch (element.state()) {
    case PipeMoveElement::state_catched: {
        const math::Point2<std::int32_t> at = cursor_point();
        // Follows the cursor first; the places are then sought from this unsnapped position on
        // each update, so moving away from a place lets the element go again.
        element.set_position(at.x + element.grab_dx, at.y + element.grab_dy);
        // attach_radius is truncated to whole pixels.
        element.attach_places = attach_places(element, static_cast<std::int32_t>(m_settings->attach_radius));
        if (!element.attach_places.empty()) {
            const auto& place = element.attach_places.begin()->first;
            element.set_position(place.first, place.second);
        }
        break;
    }
    case PipeMoveElement::state_attaching:
        element.attach_places.clear();
        // Progress runs from 0 to 1 over attaching_time seconds. Example: with attaching_time 0.5
        // and dt 0.25 it reaches 1 after two updates, when the element becomes attached and its
        // effects are dropped.
        element.attach_progress += dt / m_settings->attaching_time;
        if (element.attach_progress >= 1.0f) {
            element.set_state(PipeMoveElement::state_attached);
            element.attaching_effects.clear();
        } else {
            for (const auto& effect : element.attaching_effects)
                effect->update(dt, element.attach_progress);
        }
        break;
    default:
        // Other states drop any places left from a catch.
        element.attach_places.clear();
        break;
    }

    // This switch sees the state as left by the step above.
    switch (element.state()) {
    case PipeMoveElement::state_free:
    case PipeMoveElement::state_attached: {
        const math::Point2<std::int32_t> at = cursor_point();
        // Cursor 1 only when this element is the topmost one under the cursor.
        if (element_under(at.x, at.y).get() == &element)
            set_cursor(1);
        break;
    }
    case PipeMoveElement::state_catched:
        // While dragging: 2 with no place in reach, 3 with one.
        set_cursor(element.attach_places.empty() ? 2 : 3);
        break;
    default:
        break;
    }
}

bool PipeMove::overlaps(const PipeMoveElement& element, std::int32_t x, std::int32_t y) const
{
    // A pixel counts as visible at visible_pixel_alpha or more.
    const std::uint32_t visible = m_settings->visible_pixel_alpha;
    for (const auto& other : m_elements) {
        if (other.get() == &element || !placed(*other))
            continue;
        // The overlap of the two bounding rectangles, with the moving element put at (x, y); when
        // they do not meet, the loops run zero times.
        const std::int32_t left = std::max(x, other->x());
        const std::int32_t top = std::max(y, other->y());
        const std::int32_t right = std::min(x + element.width(), other->x() + other->width());
        const std::int32_t bottom = std::min(y + element.height(), other->y() + other->height());
        for (std::int32_t py = top; py < bottom; ++py) {
            for (std::int32_t px = left; px < right; ++px) {
                // Overlap counts only where both pixels are visible, so transparent corners of the
                // boxes may cross.
                if (element.alpha_at(px - x, py - y) >= visible && other->alpha_at(px - other->x(), py - other->y()) >= visible)
                    return true;
            }
        }
    }
    return false;
}

AttachPlaces PipeMove::attach_places(const PipeMoveElement& element, std::int32_t radius) const
{
    AttachPlaces places;
    // The pairs keep a shared owner of the element, so it must be held by a shared_ptr.
    const auto self = std::const_pointer_cast<PipeMoveElement>(element.shared_from_this());
    const std::int64_t reach = static_cast<std::int64_t>(radius) * radius;
    for (const auto& partner : m_elements) {
        if (partner.get() == &element || !placed(*partner))
            continue;
        for (std::int32_t s = 0; s < side_count; ++s) {
            // The element's side facing the partner's side s: two steps round from s.
            const std::int32_t c = (s + 2) % side_count;
            const auto& partner_lines = partner->side(s).connections;
            const auto& own_lines = element.side(c).connections;
            for (std::size_t i = 0; i < partner_lines.size(); ++i) {
                const Connection& pc = partner_lines[i];
                for (std::size_t j = 0; j < own_lines.size(); ++j) {
                    const Connection& mc = own_lines[j];
                    // Lines pair only with the same extent in x and y; their positions are not
                    // compared.
                    if (pc.x1 - pc.x0 != mc.x1 - mc.x0 || pc.y1 - pc.y0 != mc.y1 - mc.y0)
                        continue;
                    // The moving line then lies one pixel outside the partner's, beside it.
                    const std::int32_t x = partner->x() + pc.x0 + side_dx[s] - mc.x0;
                    // Example: a partner at (100, 50) with its line from (39, 10), a side offset
                    // of (1, 0) and the element's line from (0, 4) put the element at (140, 56).
                    const std::int32_t y = partner->y() + pc.y0 + side_dy[s] - mc.y0;
                    const std::int64_t ddx = static_cast<std::int64_t>(x) - element.x();
                    const std::int64_t ddy = static_cast<std::int64_t>(y) - element.y();
                    // Squared distances in 64 bits; radius 0 keeps only the element's current
                    // position. A place where it would cover a placed element's visible pixels is
                    // dropped.
                    if (ddx * ddx + ddy * ddy > reach || overlaps(element, x, y))
                        continue;
                    // All pairs that meet at one position gather under it, each as (own line,
                    // partner line).
                    places[{x, y}].push_back({ConnectionId{self, c, static_cast<std::int32_t>(j)},
                                              ConnectionId{partner, s, static_cast<std::int32_t>(i)}});
                }
            }
        }
    }
    return places;
}

void PipeMove::attach(PipeMoveElement& element, std::int32_t x, std::int32_t y, const std::vector<ConnectionPair>& pairs)
{
    // attach_one runs first, so the element is no longer free when the chain below looks for
    // fitting elements.
    attach_one(element, x, y, pairs);
    // Each attach may make the next free element fit exactly where it lies.
    for (;;) {
        std::shared_ptr<PipeMoveElement> fitting;
        AttachPlaces places;
        // Each round takes the first free element in list order that fits exactly where it lies.
        // Attaching it makes it not free, so each free element is taken at most once and the loop
        // ends.
        for (const auto& candidate : m_elements) {
            if (candidate->state() != PipeMoveElement::state_free)
                continue;
            places = attach_places(*candidate, 0);
            if (!places.empty()) {
                fitting = candidate;
                break;
            }
        }
        if (!fitting)
            return;
        const auto& attach_res = places;
        // An element resting exactly on a place should meet only that one.
        EXPECT(attach_res.size() == 1);
        const auto first = *places.begin();
        attach_one(*fitting, first.first.first, first.first.second, first.second);
    }
}

void PipeMove::attach_one(PipeMoveElement& element, std::int32_t x, std::int32_t y,
                          const std::vector<ConnectionPair>& pairs)
{
    element.set_state(PipeMoveElement::state_attaching);
    element.attach_progress = 0.0f;
    element.set_position(x, y);
    element.attach_places.clear();
    if (!pairs.empty()) {
        // Takes the depth of the first pair's partner in place of the raised depth from the catch.
        if (const auto partner = pairs.front().second.element.lock())
            element.set_depth(partner->depth());
    }
    fenwix::play_sound("data//sound//game//PipeMove//element_attached");
    element.attaching_effects.clear();
    const Zest::SharedImageHandle spark = image(m_settings->attaching_animation_image_path);
    // One effect per linked line, on the element's own side and index.
    for (const ConnectionPair& pair : pairs)
        element.attaching_effects.push_back(std::make_shared<AttachingEffect>(
            element, pair.first.side, pair.first.index, spark, m_settings->attaching_animation_play_time));
    for (const ConnectionPair& c : pairs) {
        // An element gone since the places were found is skipped.
        EXPECT(!c.first.element.expired() && !c.second.element.expired());
        EXPECT(c.first.element.lock().get() == &element);
        Connection* own = connection_of(c.first);
        Connection* partner = connection_of(c.second);
        if (own == nullptr || partner == nullptr)
            continue;
        // Linked both ways, so detach can unlink either end from the other.
        own->link = c.second;
        partner->link = c.first;
    }
}

void PipeMove::detach(PipeMoveElement& element)
{
    for (std::int32_t s = 0; s < side_count; ++s) {
        for (Connection& c : element.side(s).connections) {
            // Unlinks both ends of each of the element's links.
            if (!c.link.present())
                continue;
            if (Connection* partner = connection_of(c.link))
                partner->link = {};
            c.link = {};
        }
    }
    // Then every attached or attaching element with no chain of links to a fixed element becomes
    // free and loses its effects; the caught element is skipped by its state.
    for (const auto& other : m_elements) {
        const auto state = other->state();
        if ((state == PipeMoveElement::state_attached || state == PipeMoveElement::state_attaching) &&
            !reaches_fixed(*other)) {
            other->set_state(PipeMoveElement::state_free);
            other->attaching_effects.clear();
        }
    }
}

bool PipeMove::reaches_fixed(const PipeMoveElement& element) const
{
    // A search over links from the element. The element itself starts visited, so only a linked
    // fixed element counts, not the element's own state.
    std::unordered_set<const PipeMoveElement*> visited{&element};
    std::vector<const PipeMoveElement*> stack{&element};
    while (!stack.empty()) {
        const PipeMoveElement* at = stack.back();
        stack.pop_back();
        for (std::int32_t s = 0; s < side_count; ++s) {
            for (const Connection& c : at->side(s).connections) {
                const auto linked = c.link.element.lock();
                if (!linked || !visited.insert(linked.get()).second)
                    continue;
                if (linked->state() == PipeMoveElement::state_fixed)
                    return true;
                stack.push_back(linked.get());
            }
        }
    }
    return false;
}

std::vector<ConnectionId> PipeMove::open_connections_from_start() const
{
    // A connection of an element reachable from the start is open when its linked element is
    // absent or gone; the finish's lines count when it is reached. Each element is searched once.
    std::vector<ConnectionId> open;
    const auto start = m_start.lock();
    if (!start)
        return open;
    std::unordered_set<const PipeMoveElement*> visited{start.get()};
    std::vector<std::shared_ptr<PipeMoveElement>> stack{start};
    while (!stack.empty()) {
        const auto at = stack.back();
        stack.pop_back();
        for (std::int32_t s = 0; s < side_count; ++s) {
            const auto& connections = at->side(s).connections;
            for (std::size_t i = 0; i < connections.size(); ++i) {
                const auto linked = connections[i].link.element.lock();
                if (!linked) {
                    open.push_back({at, s, static_cast<std::int32_t>(i)});
                } else if (visited.insert(linked.get()).second) {
                    stack.push_back(linked);
                }
            }
        }
    }
    return open;
}

void PipeMove::set_test_mode(bool on)
{
    // Set even before create, when there is nothing to test.
    m_test_mode = on;
    if (!on) {
        // Leaving test mode only removes the leaks; m_complete is not cleared here.
        m_leaks.clear();
        return;
    }
    if (!m_settings)
        return;
    const std::vector<ConnectionId> open = open_connections_from_start();
    if (open.empty()) {
        // Every line reachable from the start is linked: the pipe is closed.
        m_complete = true;
        return;
    }
    if (!m_leaks.empty())
        expect_failed("m->leaks.empty()");
    const Zest::SharedImageHandle drop = image(m_settings->leak_image_path);
    for (const ConnectionId& id : open) {
        EXPECT(!id.element.expired());
        const auto element = id.element.lock();
        const Connection* c = connection_of(id);
        if (!element || c == nullptr)
            continue;
        // Each leak runs along its line in picture coordinates and is pushed outward by the side's
        // offset.
        m_leaks.push_back(std::make_shared<PipeLeak>(element->x() + c->x0, element->y() + c->y0, element->x() + c->x1,
                                                     element->y() + c->y1, side_dx[id.side], side_dy[id.side],
                                                     m_settings, drop));
    }
}

void PipeMove::draw(Zest::Graphics* g)
{
    if (g == nullptr || !m_settings)
        return;
    // The background goes at the screen corner, under everything.
    if (Zest::Image* background = image(m_settings->background_path()).GetImage())
        g->DrawImage(background, 0, 0);

    std::vector<PipeMoveElement*> order;
    for (const auto& element : m_elements)
        order.push_back(element.get());
    // Ascending depth, stable so that equal depths keep list order; elements later in the order
    // draw over earlier ones.
    std::stable_sort(order.begin(), order.end(),
                     [](const PipeMoveElement* a, const PipeMoveElement* b) { return a->depth() < b->depth(); });
    const bool cheating = game::core::cheating();
    for (PipeMoveElement* element : order) {
        if (element->image())
            g->DrawImage(element->image().get(), element->x(), element->y());
        if (cheating) {
            for (std::int32_t s = 0; s < side_count; ++s) {
                for (const Connection& c : element->side(s).connections) {
                    // In cheat mode linked lines show yellow and open lines red.
                    g->SetColor(c.link.present() ? Zest::Color(255, 255, 0) : Zest::Color(255, 0, 0));
                    g->DrawLine(element->x() + c.x0, element->y() + c.y0, element->x() + c.x1, element->y() + c.y1);
                }
            }
        }
        if (element->state() == PipeMoveElement::state_attaching) {
            // Effects draw right after their element, so later elements may cover them.
            for (const auto& effect : element->attaching_effects)
                effect->draw(g);
        }
    }
    // Leaks draw above all elements.
    for (const auto& leak : m_leaks)
        leak->draw(g);

    const fenwix::Skin* resources = fenwix::skin();
    Zest::Font* font = resources ? resources->find_font("DebugFont") : nullptr;
    if (font != nullptr) {
        g->PushState();
        g->SetFont(font);
        g->SetColor(Zest::Color(255, 255, 255));
        g->DrawString(u"Num elements: " + cp1251_to_utf16(std::to_string(m_elements.size())), 50, 50);
        // Runs the search from the start again on every draw.
        g->DrawString(u"connections_free from start: " + cp1251_to_utf16(std::to_string(open_connections_from_start().size())),
                      50, 100);
        g->PopState();
    }
}

} // namespace velko::pipe_move
