/*
 * Reads trophy shelf items and two-float points from the common skin, which each function fetches
 * again on every call. The trophy reader checks its three required attributes before touching
 * anything. It then fills a copy and commits the copy in one move.
 */
#include "campaign/CommonSkinReaders.h"

#include <utility>

#include "campaign/Trophy.h"
#include "base/Error.h"
#include "logic/game/SkinServices.h"

namespace velko::game::core {

bool read_trophy_item(Trophy& trophy, const std::string& path)
{
    const logic::SkinServicesPtr skin = logic::common_skin();
    EXPECT(skin);
    // All three required attributes are probed before any read, so a false answer leaves the
    // trophy untouched.
    if (!skin || !skin->value_exist(path + "/@fname") || !skin->value_exist(path + "/@price") ||
        !skin->value_exist(path + "/@pos"))
        return false;
    // Read into a copy, so that a value that raises leaves the trophy as it was.
    Trophy read = trophy;
    read.fname = skin->string(path, "fname");
    read.price = skin->int_value(path, "price");
    // The pos text is split into two integers, the first for x and the second for y.
    const auto [x, y] = parse_int_pair(skin->string(path, "pos"));
    read.pos = {x, y};
    read.depth = skin->int_value(path, "depth");
    read.group = skin->string(path, "group");
    // This line is reached only when every read above returned, so the trophy gets all fields at
    // once.
    trophy = std::move(read);
    return true;
}

math::Vector2 common_skin_vector2f(const std::string& path, const std::string& name)
{
    const logic::SkinServicesPtr skin = logic::common_skin();
    EXPECT(skin);
    const std::string value = skin ? skin->string(path, name) : std::string();
    // The failure is reported, but the function still goes on and parses the empty text.
    if (value.empty())
        expect_failed(("Empty value for Vector2F in skin_common. skin_path = " + path + " attr_name = " + name).c_str());
    return vector2f_from_str(value);
}

} // namespace velko::game::core
