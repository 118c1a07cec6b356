#pragma once
// Movements: short key-framed motions of a position, an angle and an alpha, played back as smooth
// cubic curves. A dynamic object plays the movement of the state it leaves; screens use the same
// classes for their own effects.
//
// Arithmetic is done in float with float intermediates, so that results are the same everywhere.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/ObjectStream.h"
#include "base/StringUtils.h"

namespace velko {
class XmlTree;
}

namespace velko::game::logic {

// One key of a movement list: a time in seconds and the value at that time.
template <class T>
struct MovementKey {
    static constexpr unsigned char version = 0;

    float time = 0.0f;
    T value{};

    bool operator==(const MovementKey&) const = default;

    // Version byte, time, value.
    void write(io::OStream& out) const;
    void read(io::IStream& in);
};

using PositionKey = MovementKey<math::Vector2>;
using ValueKey = MovementKey<float>;

// Three independent key lists, kept in the order they were given (they need not be sorted).
struct Movement {
    static constexpr unsigned char version = 0;

    std::vector<PositionKey> positions;
    std::vector<ValueKey> angles;  // radians
    std::vector<ValueKey> alphas;

    // The span covered by the first and last key (as stored) of every non-empty list; (1, -1) when
    // every list is empty.
    std::pair<float, float> time_range() const;
    // The time range is empty (start above end).
    bool is_empty() const;

    // Same lengths, and every time and value equal as floats.
    bool operator==(const Movement&) const = default;

    // Version byte, then the three lists (count, then each key in its own form).
    void write(io::OStream& out) const;
    // Empties the lists, then keeps the keys read before the first failure.
    void read(io::IStream& in);

    // Reads the lists from path + "/positions", "/angles" and "/alphas": numbered "point" elements
    // with "time" and "value" attributes, up to the first one lacking either. A position value is
    // "x;y" (a missing second number reads as 0). A time or a single value that is no number raises
    // the tree's conversion error.
    void load(const XmlTree& tree, const std::string& path);
};

// A cubic Hermite curve through keys, with Kochanek-Bartels tangents (bias, tension, continuity) and
// optionally fixed slopes at both ends. Used for T = float and T = math::Vector2 (per axis).
template <class T>
class CubicInterpolator : public io::Object {
public:
    static constexpr std::int32_t version = 1;

    struct Key {
        T value{};
        float time = 0.0f;
        T out_tangent{};
        T in_tangent{};

        bool operator==(const Key&) const = default;
    };

    CubicInterpolator() = default;
    CubicInterpolator(const CubicInterpolator&) = default;
    CubicInterpolator& operator=(const CubicInterpolator&) = default;
    ~CubicInterpolator() override = default;

    // Appends a key with zero tangents.
    void add_key(T value, float time);
    // Replaces every key by those of the list, in list order.
    void set_keys(const std::vector<MovementKey<T>>& keys);
    void clear_keys();

    // The curve at time t, clamped to the first and last keys; the tangents are brought up to date
    // first (sorting the keys by time). Without keys the result is a zero value.
    T value(float t);

    // Fixed slopes at the first and last key (otherwise the difference to the neighbouring key).
    void set_start_slope(T slope);
    void set_end_slope(T slope);
    void set_parameters(float bias, float tension, float continuity);

    const std::vector<Key>& keys() const { return m_keys; }
    bool has_keys() const { return !m_keys.empty(); }
    bool computed() const { return m_computed; }

    // int32 version, bias, tension, continuity, keys (count, then value, time, out and in tangent),
    // the three flags as bytes, then the start and end slopes.
    void write(io::OStream& out) const override;
    // Keeps the keys read before a failure.
    void read(io::IStream& in) override;

private:
    void compute_tangents_();

    std::vector<Key> m_keys;
    float m_bias = 0.0f;
    float m_tension = 0.0f;
    float m_continuity = 0.0f;
    bool m_computed = false;
    bool m_start_slope_set = false;
    bool m_end_slope_set = false;
    T m_start_slope{};
    T m_end_slope{};
};

extern template struct MovementKey<float>;
extern template struct MovementKey<math::Vector2>;
extern template class CubicInterpolator<float>;
extern template class CubicInterpolator<math::Vector2>;

// Plays one movement: its own clock, and the current position, angle and alpha. Every curve starts
// and ends at rest (zero end slopes).
class InterpolatorsManager {
public:
    static constexpr unsigned char version = 0;
    static constexpr unsigned char clock_version = 0;

    InterpolatorsManager();
    InterpolatorsManager(const InterpolatorsManager& other);
    InterpolatorsManager& operator=(const InterpolatorsManager& other);
    ~InterpolatorsManager();

    // Loads the movement with the clock at 0 and shows its values there.
    void set_movement(const Movement& movement);
    // Back to time 0, with the values there.
    void restart();
    // Advances the clock; the values follow while the clock has not passed the end.
    void update(float dt);
    // An empty movement, or the clock past the end.
    bool is_finished() const;

    bool has_positions() const;
    bool has_angles() const;
    bool has_alphas() const;

    // The values computed last (a channel without keys keeps its earlier value).
    math::Vector2 position() const;
    float angle() const;
    float alpha() const;
    float time() const;
    float start_time() const;
    float end_time() const;
    const Movement& movement() const;

    // Version byte, the movement, the current values, a second version byte, start, end and current
    // time. The curves are rebuilt from the movement on reading.
    void write(io::OStream& out) const;
    // Changes nothing unless the whole record was read.
    void read(io::IStream& in);

private:
    struct State;
    void recompute_();

    std::unique_ptr<State> m_state;
};

} // namespace velko::game::logic
