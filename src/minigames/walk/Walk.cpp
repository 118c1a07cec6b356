/*
 * Holds the walking game's shared state behind a private implementation: the settings, the wall
 * collisions, the figures, the mode and a cache of pictures by name. The collisions are given
 * their game when that state is built. settings() and mouse_position() both read the settings, so
 * set_settings must come first.
 */
#include "minigames/walk/Walk.h"

#include <map>
#include <utility>

#include "base/Error.h"
#include "fenwix/gui/Skin.h"
#include "minigames/walk/Collisions.h"
#include "minigames/walk/WalkPerson.h"
#include "minigames/walk/WalkSettings.h"

namespace velko::walk {

struct Walk::Impl_ {
    // The collisions are handed the owning game while the state is being built.
    explicit Impl_(Walk& owner) : owner(owner) { collisions.set_game(&owner); }

    Walk& owner;
    // Keyed by resource name. A handle is stored whatever it holds, so a name that failed to load
    // is not loaded again.
    std::map<std::string, Zest::SharedImageHandle, std::less<>> images;
    std::shared_ptr<WalkSettings> settings;
    Collisions collisions;
    std::vector<std::shared_ptr<WalkPerson>> persons;
    // Starts in play. The mode is a plain int, and set_mode stores any value it is given.
    int mode = play;
};

Walk::Walk() : m(std::make_unique<Impl_>(*this)) {}

Walk::~Walk() = default;

math::Point2<std::int32_t> Walk::mouse_position() const
{
    // Gets the settings' cursor function and calls it. settings() throws first when no settings
    // are set yet.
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
}

Zest::SharedImageHandle Walk::image(const std::string& name)
{
    if (const auto found = m->images.find(name); found != m->images.end())
        return found->second;
    Zest::SharedImageHandle loaded = fenwix::existing_skin().animation(name, true);
    m->images.emplace(name, loaded);
    return loaded;
}

void Walk::set_settings(std::shared_ptr<WalkSettings> settings)
{
    m->settings = std::move(settings);
}

const std::shared_ptr<WalkSettings>& Walk::settings_pointer() const
{
    return m->settings;
}

std::vector<std::shared_ptr<WalkPerson>>& Walk::persons()
{
    return m->persons;
}

const std::vector<std::shared_ptr<WalkPerson>>& Walk::persons() const
{
    return m->persons;
}

} // namespace velko::walk
