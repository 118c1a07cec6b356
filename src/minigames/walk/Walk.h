#pragma once
// The walking game: the player leads a hero across a top-down picture to a finish circle among
// walls and patrolling enemies. This part holds what the walls and the figures reach of the game:
// its settings, walls, figures, mode, pictures and the cursor.
#include <memory>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "fenwix/MiniGame.h"
#include "framework/display/SharedImage.h"

namespace velko::walk {

class Collisions;
class WalkPerson;
class WalkSettings;

class Walk : public fenwix::MiniGameBase {
public:
    enum Mode { play = 0, edit = 1 };

    Walk();
    ~Walk() override;

    // The host's cursor in the screen's pixels; raises std::bad_function_call when the settings
    // carry no cursor function.
    math::Point2<std::int32_t> mouse_position() const;
    // Raises a logic error before the game has its settings.
    const WalkSettings& settings() const;
    Collisions& collisions();
    const Collisions& collisions() const;
    int mode() const;
    // Stores the mode.
    void set_mode(int mode);
    // The picture of the resource name from the game's own cache, loaded through the resources skin
    // on first use (uncached there); empty when nothing loads, which is remembered too.
    Zest::SharedImageHandle image(const std::string& name);

protected:
    // Keeps the settings, for the game's set-up.
    void set_settings(std::shared_ptr<WalkSettings> settings);
    const std::shared_ptr<WalkSettings>& settings_pointer() const;
    // The figures: the hero first, then one enemy per path.
    std::vector<std::shared_ptr<WalkPerson>>& persons();
    const std::vector<std::shared_ptr<WalkPerson>>& persons() const;

private:
    struct Impl_;
    std::unique_ptr<Impl_> m;
};

} // namespace velko::walk
