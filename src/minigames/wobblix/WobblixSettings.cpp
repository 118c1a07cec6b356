#include "minigames/wobblix/WobblixSettings.h"

#include "base/Error.h"

namespace velko::wobblix {

void WobblixSettings::fail(const std::string& relative_key, const std::string& what) const
{
    throw_runtime_error(VELKO_HERE,
                        "Bad mini-game setting: " + node_path + "/" + relative_key + " in " + file_path + ": " + what);
}

} // namespace velko::wobblix
