/*
 * Asks fontconfig for the scalable face it would choose for a family, weight and slant. The caller
 * gets the face's file path and its index within that file, or false when no match or file comes
 * back.
 */
#include "platform/FontFiles.h"

#include <fontconfig/fontconfig.h>

namespace platform {

bool find_font_file(const std::string& family, bool bold, bool italic, FontFile& out)
{
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Any size is asked of the face: outlines serve that, fixed strikes do not.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configured substitutions, then the defaults, fill in the pattern before matching. This
    // is where a generic family resolves to an installed one.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    // The query pattern is freed as soon as matching is done; the match is a separate pattern
    // owned here.
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;

    bool found = false;
    FcChar8* file = nullptr;
    // The file string belongs to match, so it is copied into out.path before match is destroyed. A
    // match with no index is taken as face 0.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        out.path = reinterpret_cast<const char*>(file);
        out.index = index;
        found = true;
    }
    FcPatternDestroy(match);
    return found;
}

} // namespace platform
