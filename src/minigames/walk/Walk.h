#pragma once
// The walking game: the player leads a hero across a top-down picture to a finish circle among
// walls and patrolling enemies. While the select button is held the hero walks towards the cursor
// and slides along the walls; the game is won as soon as the hero stands within the finish circle.
// Being seen by an enemy changes nothing in play: the vision test only feeds a developer overlay.
//
// The game carries its own editor of the walls and the enemy paths (edit mode), which the host's
// developer keys switch on and save, and writes the developer dump "hero.txt" (the hero's position
// and angle, in the form of the node's "hero_start") into the working folder.
//
// Developer switches: "debug/@cheating" draws the walls, the paths, the mode and whether the hero is
// seen; "debug/@walk__draw_hero_vision" draws the hero's vision sector too.
#include <memory>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "base/StringUtils.h"
#include "fenwix/MiniGame.h"
#include "framework/display/SharedImage.h"
#include "framework/graphics/Color.h"

namespace velko::walk {

class Collisions;
class WalkEditor;
class WalkHero;
class WalkPerson;
class WalkSettings;

class Walk : public fenwix::MiniGameBase {
public:
    enum Mode { play = 0, edit = 1 };

    Walk();
    ~Walk() override;

    // ---- The host's slots ----
    // Keeps the settings, loads the walls and the paths (a damaged file raises the stream's failure
    // naming it) and builds the figures.
    void create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings) override;
    void release() override;
    void draw(Zest::Graphics* g) override;
    void on_select_press() override;
    void on_select_release() override;
    void on_context_press() override;
    void on_context_release() override;
    // The hero within the finish radius, the rim included; without a hero (logged) true.
    bool is_complete() override;
    void on_update(float dt) override;

    // The host's cursor in the screen's pixels; raises std::bad_function_call when the settings
    // carry no cursor function.
    math::Point2<std::int32_t> mouse_position() const;
    // Raises a logic error before the game has its settings.
    const WalkSettings& settings() const;
    Collisions& collisions();
    const Collisions& collisions() const;
    int mode() const;
    // Stores the mode; back in play the figures are built anew from the edited paths.
    void set_mode(int mode);
    // The picture of the resource name from the game's own cache, loaded through the resources skin
    // on first use (uncached there); empty when nothing loads, which is remembered too.
    Zest::SharedImageHandle image(const std::string& name);

    // The figures: the hero first, then one enemy per path.
    const std::vector<std::shared_ptr<WalkPerson>>& persons() const;
    // Null (logged) when the first figure is not the hero.
    WalkHero* hero() const;
    // Whether an enemy sees the hero now.
    bool hero_seen_now();
    // The hero, then an enemy for each of the editor's paths, each placed by the game.
    void rebuild_persons();

    // ---- The host's developer keys ----
    // Walls or paths.
    void toggle_editor_mode();
    // Answers whether the walls were saved (a failure is logged and keeps them unsaved).
    bool save_obstacles();
    // The paths, then "hero.txt"; a file that cannot be written is logged and the next one is still
    // written. Answers whether both were.
    bool save_paths_and_hero();
    WalkEditor& editor();
    const WalkEditor& editor() const;

protected:
    // Keeps the settings, for the game's set-up.
    void set_settings(std::shared_ptr<WalkSettings> settings);
    const std::shared_ptr<WalkSettings>& settings_pointer() const;
    // The figures, for a set-up of their own.
    std::vector<std::shared_ptr<WalkPerson>>& edit_persons();

private:
    struct Impl_;
    std::unique_ptr<Impl_> m;
};

// The developer's markers: a filled square of half side "editor/@place_radius" about the point, and
// an arrow (only between points more than a pixel apart). Coordinates truncate to whole pixels.
void draw_marker(Zest::Graphics& g, const math::Vector2& point, const Zest::Color& colour);
void draw_arrow(Zest::Graphics& g, const math::Vector2& a, const math::Vector2& b, const Zest::Color& colour);

// Whether the developer overlay has ever shown the hero seen; it stays true once it has.
bool was_seen();

// "-" for a negative value, the integer part, "." and exactly eight digits of the fraction, all
// truncated: -0.05 is "-0.05000000".
void write_decimal(std::string& out, float value);
// The two lines of "hero.txt" for the position and angle.
std::string hero_text(const math::Vector2& position, float angle);

} // namespace velko::walk
