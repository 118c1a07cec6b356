#pragma once
// The error level of bad clicks: each counted bad click raises it, time lowers it, and a bad click
// that brings it to the foul threshold is a foul.
namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {

class ClickError {
public:
    static constexpr unsigned char version = 0;

    void clear() { m_error = 0.0f; }
    // Adds "bad_clicks/@click_error"; true (a foul) when the level reached "bad_clicks/@error_for_foul",
    // and then, with reset, back to 0.
    bool add(bool reset);
    // Lowers the level by "bad_clicks/@error_fall_speed" per second, not below 0.
    void fall(float dt);
    float value() const { return m_error; }

    // A version byte, then the level as float32.
    void write(io::OStream& out) const;
    void read(io::IStream& in);

private:
    float m_error = 0.0f;
};

} // namespace velko::game::logic
