#pragma once
// The darkening of a dark level, laid over the scene between the scene renderers and the interface.
// A level names its darkening picture in its description; without one the lighting is off and
// draws nothing. Two source pictures exist: the level's own, multiplied onto the scene when the
// display is accelerated, and the common "darkening_software" picture with an alpha channel,
// drawn plainly otherwise (the user setting "screen/@acceleration_3d", read at every draw).
//
// Here the lighting holds its pictures and draws the darkening as it is; the light sources, the
// light points and the torch that cut light into it come with the lighting's own code.
//
// Main thread only.
#include <memory>
#include <string>

#include "framework/display/SharedImage.h"

namespace Zest {
class Graphics;
} // namespace Zest

namespace velko::game::gui {

class GameDesktop;

class Lighting {
public:
    // Loads the software source picture; no darkening yet, so the lighting is off.
    explicit Lighting(GameDesktop& desktop);
    ~Lighting();
    Lighting(const Lighting&) = delete;
    Lighting& operator=(const Lighting&) = delete;

    // The level's darkening picture ("data/gui/images/" + the description's file name), or an
    // empty path for a level without one. A picture that does not load turns the lighting off.
    void set_darkening(const std::string& path);
    const std::string& darkening_path() const { return m_darkening_path; }
    bool is_on() const;

    // Nothing while the lighting is off.
    void draw(Zest::Graphics& g);

private:
    GameDesktop& m_desktop;
    std::string m_darkening_path;
    Zest::SharedImageHandle m_hardware;
    Zest::SharedImageHandle m_software;
};

} // namespace velko::game::gui
