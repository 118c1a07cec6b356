#pragma once
// What the game's logic asks of a skin: pictures by file, keyed values and texts.
// The skins themselves live in the wrapper layer above; it installs the two the game uses (the
// resources skin and the common skin) at start-up, and tests install doubles.
//
// Values are addressed as path + "/@" + name. A value missing from the skin reads as the empty text;
// the number readers have no default here, so a missing or malformed number raises (report_cast_error).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/Error.h"
#include "framework/display/SharedImage.h"

namespace velko::game::logic {

class SkinServices {
public:
    virtual ~SkinServices() = default;

    // The picture at the path (names may come without their extension: finding the file is the
    // loader's job); an empty handle when nothing loads. The picture stays in the skin's cache
    // unless no_cache is true. Never throws.
    virtual Zest::SharedImageHandle image_file(const std::string& path, bool no_cache) = 0;
    // Whether the skin has the value of the full key (path + "/@" + name). A key without "@" raises
    // (attribute_mark).
    virtual bool value_exist(const std::string& key) const = 0;
    // Whether the skin has the value path/@name.
    virtual bool value_exist_at(const std::string& path, const std::string& name) const = 0;
    // The text of path/@name; empty when missing.
    virtual std::string string(const std::string& path, const std::string& name) const = 0;
    // The value path/@name as a float: the whole text must be a number.
    virtual float float_value(const std::string& path, const std::string& name) const = 0;
    // The value path/@name read as a float and truncated toward zero.
    virtual std::int32_t int_value(const std::string& path, const std::string& name) const = 0;
    // The text of a key from the skin's texts (the language texts); when missing, the key itself
    // widened through Windows-1251 (wide_string).
    virtual std::u16string text(const std::string& key) const = 0;

    // The place of the last "@" of a full key; a key without one raises the runtime error "Invalid
    // path at attempt to check up existence of attribute".
    static std::size_t attribute_mark(const std::string& key);
    // Raises the runtime error of a number that cannot be read: "Attempt to read incorrect value of
    // parameter '<name>' on a path '<path>'".
    [[noreturn]] static void report_cast_error(const SourceLocation& location, const std::string& path,
                                               const std::string& name);
};

using SkinServicesPtr = std::shared_ptr<SkinServices>;

// The installed skins. Safe from any thread: the level-loading worker asks for pictures while the
// main thread waits. A caller keeps the skin it got alive, so uninstalling never pulls a skin from
// under a load in progress. Null when none is installed.
void install_skin(SkinServicesPtr skin);
void install_common_skin(SkinServicesPtr skin);
void uninstall_skins();
SkinServicesPtr skin();
SkinServicesPtr common_skin();

} // namespace velko::game::logic
