/*
 * Loads movements (time-keyed lists of positions, angles and alphas) from an XML tree, stores them
 * in streams, and plays them back as cubic Hermite curves. Movement holds only the raw keys.
 * CubicInterpolator turns one key list into Kochanek–Bartels tangents and evaluates it, and it
 * recomputes the tangents lazily on the first value() after any change, sorting the keys by time
 * first. InterpolatorsManager owns a Movement and one interpolator per channel. It advances a
 * clock with update and caches the current position, angle and alpha, which its getters return.
 */
#include "logic/objects/Movement.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/Profiler.h"
#include "base/Stream.h"
#include "base/StringUtils.h"
#include "base/XmlTree.h"
#include "base/ConfigAttribute.h"
#include "logic/game/RecordStreams.h"

namespace velko::game::logic {

namespace {

// Value arithmetic of the curves, per axis for vectors; every step rounds to float.
float add(float a, float b) { return a + b; }
float sub(float a, float b) { return a - b; }
float scale(float k, float v) { return k * v; }
math::Vector2 add(math::Vector2 a, math::Vector2 b) { return {a.x + b.x, a.y + b.y}; }
math::Vector2 sub(math::Vector2 a, math::Vector2 b) { return {a.x - b.x, a.y - b.y}; }
math::Vector2 scale(float k, math::Vector2 v) { return {k * v.x, k * v.y}; }

void write_value(io::OStream& out, float value) { out.write(value); }
void write_value(io::OStream& out, math::Vector2 value)
{
    out.write(value.x);
    out.write(value.y);
}
void read_value(io::IStream& in, float& value) { in.read(value); }
void read_value(io::IStream& in, math::Vector2& value)
{
    in.read(value.x);
    in.read(value.y);
}

// Stored bytes of one value: one float for scalars, two for vectors. These are used to give the
// record readers the smallest size of one stored key.
template <class T>
constexpr std::size_t value_bytes = sizeof(float);
template <>
constexpr std::size_t value_bytes<math::Vector2> = 2 * sizeof(float);

// Ascending time; keys with a NaN time go last, so that the order stays a strict weak one.
template <class Key>
bool earlier(const Key& a, const Key& b)
{
    // Example: times {NaN, 1, 0} sort to {0, 1, NaN}. A NaN key is never earlier than anything,
    // and every number is earlier than a NaN.
    if (std::isnan(a.time))
        return false;
    if (std::isnan(b.time))
        return true;
    return a.time < b.time;
}

// A point widens an empty range to itself, otherwise the range grows to cover it.
void extend(std::pair<float, float>& range, float point)
{
    // An empty range has first greater than second, as in {1, -1}. Example: {1,-1} extended by 0.5
    // becomes {0.5,0.5}, then extended by 2 becomes {0.5,2}.
    if (range.first > range.second) {
        range = {point, point};
        return;
    }
    if (point < range.first)
        range.first = point;
    if (point > range.second)
        range.second = point;
}

template <class Key>
void extend_by(std::pair<float, float>& range, const std::vector<Key>& keys)
{
    if (keys.empty())
        return;
    // Only the first and last keys are looked at, so the result is the real span only when the
    // list is in time order.
    extend(range, keys.front().time);
    extend(range, keys.back().time);
}

// The float of an attribute's text, converted as the tree converts it; a text that is no number
// raises the tree's conversion error.
float number_of(const std::string& text) { return static_cast<float>(fenwix::ConfigAttribute(text)); }

// The text of an attribute; null when the tree has none. One lookup serves the test and the read.
const std::string* text_at(const XmlTree& tree, const std::string& key)
{
    const auto found = tree.values().find(key);
    return found == tree.values().end() ? nullptr : &found->second;
}

template <class Key, class Convert>
void load_keys(const XmlTree& tree, const std::string& list_path, std::vector<Key>& keys, Convert convert)
{
    keys.clear();
    // The keys are long: two buffers rewritten in place spare a string allocation per lookup.
    const std::string point = list_path + "/point";
    std::string time_key;
    std::string value_key;
    // Example: list_path "m/angles" and i = 3 give "m/angles/point3/@time" and
    // "m/angles/point3/@value". The first index missing either attribute ends the list, so a gap
    // in the numbering drops every later point.
    for (std::size_t i = 0;; ++i) {
        // 24 characters hold any 64-bit size_t, so to_chars cannot run out of room.
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, i);
        time_key.assign(point).append(digits, written.ptr);
        value_key.assign(time_key).append("/@value");
        time_key.append("/@time");
        const std::string* time = text_at(tree, time_key);
        const std::string* value = time ? text_at(tree, value_key) : nullptr;
        if (!time || !value)
            break;
        Key key;
        key.time = number_of(*time);
        key.value = convert(*value);
        keys.push_back(key);
    }
}

} // namespace

// ---- Keys and movements --------------------------------------------------------------------

template <class T>
void MovementKey<T>::write(io::OStream& out) const
{
    // Layout of one key: version byte, time, value. With 4-byte floats a position key is 1 + 4 + 8
    // = 13 bytes, which is the size Movement::read passes for positions.
    out.write(version);
    out.write(time);
    write_value(out, value);
}

template <class T>
void MovementKey<T>::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    in.read(stored_version);
    in.read(time);
    read_value(in, value);
}

template struct MovementKey<float>;
template struct MovementKey<math::Vector2>;

std::pair<float, float> Movement::time_range() const
{
    // Starts empty, so a movement with no keys in any list keeps {1, -1}. A single key at time 0
    // gives {0, 0}, which is not empty.
    std::pair<float, float> range{1.0f, -1.0f};
    extend_by(range, positions);
    extend_by(range, angles);
    extend_by(range, alphas);
    return range;
}

bool Movement::is_empty() const
{
    const auto [start, end] = time_range();
    return start > end;
}

void Movement::write(io::OStream& out) const
{
    out.write(version);
    detail::write_records(out, positions);
    // A failed stream stops the write, so the later lists are not attempted.
    if (!out.usable())
        return;
    detail::write_records(out, angles);
    if (!out.usable())
        return;
    detail::write_records(out, alphas);
}

void Movement::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    in.read(stored_version);
    // Each list is emptied, also when the stream failed before it.
    positions.clear();
    angles.clear();
    alphas.clear();
    if (!in.usable())
        return;
    // The last argument is the stored size of one key: the version byte, the time and the value.
    detail::read_records(in, positions, 1 + sizeof(float) + value_bytes<math::Vector2>);
    if (!in.usable())
        return;
    detail::read_records(in, angles, 1 + sizeof(float) + value_bytes<float>);
    if (!in.usable())
        return;
    detail::read_records(in, alphas, 1 + sizeof(float) + value_bytes<float>);
}

void Movement::load(const XmlTree& tree, const std::string& path)
{
    load_keys(tree, path + "/positions", positions, [](const std::string& text) { return vector2f_from_str(text); });
    load_keys(tree, path + "/angles", angles, number_of);
    load_keys(tree, path + "/alphas", alphas, number_of);
}

// ---- The interpolator ----------------------------------------------------------------------

template <class T>
void CubicInterpolator<T>::add_key(T value, float time)
{
    // Keys are appended unsorted; ordering waits for compute_tangents_.
    m_keys.push_back(Key{value, time, T{}, T{}});
    m_computed = false;
}

template <class T>
void CubicInterpolator<T>::set_keys(const std::vector<MovementKey<T>>& keys)
{
    clear_keys();
    m_keys.reserve(keys.size());
    for (const MovementKey<T>& key : keys)
        add_key(key.value, key.time);
}

template <class T>
void CubicInterpolator<T>::clear_keys()
{
    m_keys.clear();
    m_computed = false;
}

template <class T>
void CubicInterpolator<T>::set_start_slope(T slope)
{
    // A set slope replaces the one-sided difference that the first key's out tangent (or the last
    // key's in tangent) would otherwise take.
    m_start_slope = slope;
    m_start_slope_set = true;
    m_computed = false;
}

template <class T>
void CubicInterpolator<T>::set_end_slope(T slope)
{
    m_end_slope = slope;
    m_end_slope_set = true;
    m_computed = false;
}

template <class T>
void CubicInterpolator<T>::set_parameters(float bias, float tension, float continuity)
{
    m_bias = bias;
    m_tension = tension;
    m_continuity = continuity;
    m_computed = false;
}

template <class T>
void CubicInterpolator<T>::compute_tangents_()
{
    // A stable sort keeps keys with equal times in the order they were added.
    std::stable_sort(m_keys.begin(), m_keys.end(), earlier<Key>);
    const std::size_t n = m_keys.size();
    // One key gets no tangents and value() returns its value for every t. With two keys the loop
    // below does nothing, and only these end tangents matter.
    if (n > 1) {
        Key& first = m_keys.front();
        first.out_tangent = m_start_slope_set ? m_start_slope : sub(m_keys[1].value, first.value);
        Key& last = m_keys.back();
        last.in_tangent = m_end_slope_set ? m_end_slope : sub(last.value, m_keys[n - 2].value);
    }
    const float b = m_bias;
    const float t = m_tension;
    const float c = m_continuity;
    // Example: bias, tension and continuity all 0 give spread 1 and all four weights 0.5, so both
    // tangents are the mean of the neighbouring differences. For values 0, 2, 6 that is 3. Tension
    // 1 makes every inner tangent zero.
    const float spread = 1.0f - t;
    const float out0 = (1.0f + b) * (1.0f - c) / 2.0f;
    const float out1 = (1.0f - b) * (1.0f + c) / 2.0f;
    const float in0 = (1.0f + b) * (1.0f + c) / 2.0f;
    const float in1 = (1.0f - b) * (1.0f - c) / 2.0f;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const T d0 = sub(m_keys[i].value, m_keys[i - 1].value);
        const T d1 = sub(m_keys[i + 1].value, m_keys[i].value);
        m_keys[i].out_tangent = scale(spread, add(scale(out0, d0), scale(out1, d1)));
        m_keys[i].in_tangent = scale(spread, add(scale(in0, d0), scale(in1, d1)));
    }
    m_computed = true;
}

template <class T>
T CubicInterpolator<T>::value(float t)
{
    if (m_keys.empty())
        return T{};
    if (!m_computed)
        compute_tangents_();
    // Before the first key the first value holds; at or after the last key the last value holds.
    if (t < m_keys.front().time)
        return m_keys.front().value;
    std::size_t i = 1;
    // Finds the first key strictly later than t, so k0 is the last key at or before t. Among equal
    // times that is the last one, which keeps k1.time - k0.time positive. Example: keys at 0, 1, 3
    // and t = 2 give k0 = 1, k1 = 3, s = 0.5.
    while (i < m_keys.size() && !(m_keys[i].time > t))
        ++i;
    if (i == m_keys.size())
        return m_keys.back().value;
    const Key& k0 = m_keys[i - 1];
    const Key& k1 = m_keys[i];
    const float s = (t - k0.time) / (k1.time - k0.time);
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Hermite basis: s = 0 gives k0.value and s = 1 gives k1.value. At s = 0.5 the weights are
    // 0.5, 0.125, -0.125 and 0.5. Tangents are value differences per key span, matching the
    // normalised s.
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h11 = s3 - s2;
    const float h01 = 3.0f * s2 - 2.0f * s3;
    return add(add(add(scale(h00, k0.value), scale(h10, k0.out_tangent)), scale(h11, k1.in_tangent)),
               scale(h01, k1.value));
}

template <class T>
void CubicInterpolator<T>::write(io::OStream& out) const
{
    out.write(version);
    out.write(m_bias);
    out.write(m_tension);
    out.write(m_continuity);
    // A failed count write ends the record. Keys are stored as value, time, out tangent, in
    // tangent, unlike the MovementKey layout.
    if (!out.write_count(m_keys.size()))
        return;
    for (const Key& key : m_keys) {
        if (!out.usable())
            return;
        write_value(out, key.value);
        out.write(key.time);
        write_value(out, key.out_tangent);
        write_value(out, key.in_tangent);
    }
    // The computed flag is stored so that read can keep the stored tangents instead of recomputing
    // them.
    out.write(m_computed);
    out.write(m_start_slope_set);
    out.write(m_end_slope_set);
    write_value(out, m_start_slope);
    write_value(out, m_end_slope);
}

template <class T>
void CubicInterpolator<T>::read(io::IStream& in)
{
    std::int32_t stored_version = 0;
    in.read(stored_version);
    in.read(m_bias);
    in.read(m_tension);
    in.read(m_continuity);
    m_keys.clear();
    m_computed = false;
    std::uint32_t count = 0;
    if (!in.read_count(count, true))
        return;
    // The reservation is bounded through detail::reservable by the stored size of one key: a time
    // and three values.
    m_keys.reserve(detail::reservable(in, count, sizeof(float) + 3 * value_bytes<T>));
    for (std::uint32_t i = 0; i < count; ++i) {
        Key key;
        read_value(in, key.value);
        in.read(key.time);
        read_value(in, key.out_tangent);
        read_value(in, key.in_tangent);
        // A key cut short is dropped and the rest of the record is not read. m_computed stays
        // false, so the tangents are recomputed later.
        if (!in.usable())
            return;
        m_keys.push_back(key);
    }
    bool computed = false;
    in.read(computed);
    in.read(m_start_slope_set);
    in.read(m_end_slope_set);
    read_value(in, m_start_slope);
    read_value(in, m_end_slope);
    // Stored tangents are trusted only when the whole record came in with its keys in order (the
    // search for the key pair relies on it).
    m_computed = computed && in.usable() && std::is_sorted(m_keys.begin(), m_keys.end(), earlier<Key>);
}

template class CubicInterpolator<float>;
template class CubicInterpolator<math::Vector2>;

// ---- Playing a movement --------------------------------------------------------------------

struct InterpolatorsManager::State {
    CubicInterpolator<math::Vector2> positions;
    CubicInterpolator<float> angles;
    CubicInterpolator<float> alphas;
    Movement movement;
    math::Vector2 current_position;
    float current_angle = 0.0f;
    float current_alpha = 0.0f;
    // Start above end means no movement, so is_finished is true until set_movement is called.
    float start_time = 1.0f;
    float end_time = -1.0f;
    float current_time = 0.0f;

    State()
    {
        // Every curve starts and ends at rest.
        positions.set_start_slope({});
        positions.set_end_slope({});
        angles.set_start_slope(0.0f);
        angles.set_end_slope(0.0f);
        alphas.set_start_slope(0.0f);
        alphas.set_end_slope(0.0f);
    }

    void load_curves()
    {
        positions.set_keys(movement.positions);
        angles.set_keys(movement.angles);
        alphas.set_keys(movement.alphas);
    }
};

InterpolatorsManager::InterpolatorsManager() : m_state(std::make_unique<State>()) {}

// Each manager owns its own State, so a copy plays on independently.
InterpolatorsManager::InterpolatorsManager(const InterpolatorsManager& other)
    : m_state(std::make_unique<State>(*other.m_state))
{
}

InterpolatorsManager& InterpolatorsManager::operator=(const InterpolatorsManager& other)
{
    if (this != &other)
        *m_state = *other.m_state;
    return *this;
}

InterpolatorsManager::~InterpolatorsManager() = default;

void InterpolatorsManager::set_movement(const Movement& movement)
{
    State& state = *m_state;
    state.positions.clear_keys();
    state.angles.clear_keys();
    state.alphas.clear_keys();
    state.movement = movement;
    const auto [start, end] = state.movement.time_range();
    state.start_time = start;
    state.end_time = end;
    // The clock restarts at 0, not at start_time. Before the first key each curve holds its first
    // value.
    state.current_time = 0.0f;
    state.load_curves();
    // Recomputed at once, so the getters already show time 0 before the first update.
    recompute_();
}

void InterpolatorsManager::restart()
{
    m_state->current_time = 0.0f;
    recompute_();
}

void InterpolatorsManager::update(float dt)
{
    ProfileScope scope("InterpolatorsManager::update");
    State& state = *m_state;
    state.current_time += dt;
    // Values are recomputed only while the clock has not passed end_time. After that the cached
    // values stay as last computed while the clock keeps growing.
    if (!(state.current_time > state.end_time))
        recompute_();
}

void InterpolatorsManager::recompute_()
{
    State& state = *m_state;
    // A channel without keys keeps its previous value, for example alpha 0 from construction.
    if (state.positions.has_keys())
        state.current_position = state.positions.value(state.current_time);
    if (state.angles.has_keys())
        state.current_angle = state.angles.value(state.current_time);
    if (state.alphas.has_keys())
        state.current_alpha = state.alphas.value(state.current_time);
}

bool InterpolatorsManager::is_finished() const
{
    // A movement ending at 2 is not finished at exactly 2, only after it.
    return m_state->start_time > m_state->end_time || m_state->current_time > m_state->end_time;
}

bool InterpolatorsManager::has_positions() const { return !m_state->movement.positions.empty(); }
bool InterpolatorsManager::has_angles() const { return !m_state->movement.angles.empty(); }
bool InterpolatorsManager::has_alphas() const { return !m_state->movement.alphas.empty(); }

math::Vector2 InterpolatorsManager::position() const { return m_state->current_position; }
float InterpolatorsManager::angle() const { return m_state->current_angle; }
float InterpolatorsManager::alpha() const { return m_state->current_alpha; }
float InterpolatorsManager::time() const { return m_state->current_time; }
float InterpolatorsManager::start_time() const { return m_state->start_time; }
float InterpolatorsManager::end_time() const { return m_state->end_time; }
const Movement& InterpolatorsManager::movement() const { return m_state->movement; }

// Only the movement, the cached values and the clock are stored. read rebuilds the curves from the
// movement.
void InterpolatorsManager::write(io::OStream& out) const
{
    const State& state = *m_state;
    out.write(version);
    state.movement.write(out);
    write_value(out, state.current_position);
    out.write(state.current_angle);
    out.write(state.current_alpha);
    out.write(clock_version);
    out.write(state.start_time);
    out.write(state.end_time);
    out.write(state.current_time);
}

void InterpolatorsManager::read(io::IStream& in)
{
    // Read aside, so that a cut-short record leaves the manager as it was.
    State read_state(*m_state);
    unsigned char stored_version = 0;
    in.read(stored_version);
    read_state.movement.read(in);
    read_value(in, read_state.current_position);
    in.read(read_state.current_angle);
    in.read(read_state.current_alpha);
    unsigned char stored_clock_version = 0;
    in.read(stored_clock_version);
    in.read(read_state.start_time);
    in.read(read_state.end_time);
    in.read(read_state.current_time);
    if (!in.usable())
        return;
    // The curves are rebuilt from the stored movement, so their tangents are recomputed on the
    // first value().
    read_state.load_curves();
    *m_state = std::move(read_state);
}

} // namespace velko::game::logic
