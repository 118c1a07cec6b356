/*
 * Declares three read-only values of the application store at file scope, each with its key and
 * default, and gives each a plain getter so the keys are declared in one place.
 */
#include "campaign/DebugConfig.h"

#include "base/ConfigStore.h"

namespace velko::game::core {

namespace {

// Each getter returns the default (false or empty) until the store supplies a value.
fenwix::ConfigValueReadOnly<bool> s_cheating("debug/@cheating", false);
fenwix::ConfigValueReadOnly<bool> s_skip_dialogs("debug/@skip_dialogs", false);
fenwix::ConfigValueReadOnly<std::string> s_start_level_id("debug/@start_level_id", "");

} // namespace

bool cheating()
{
    return s_cheating.value();
}

bool skip_dialogs()
{
    return s_skip_dialogs.value();
}

std::string start_level_id()
{
    return s_start_level_id.value();
}

} // namespace velko::game::core
