#pragma once
// The installed fonts, through the system's font configuration: the file of the face the system
// would use for a family, an installed one or its substitute. A caller that must keep the lookups
// and the opening of faces in one order holds its own lock over both.
#include <string>

namespace platform {

struct FontFile {
    std::string path;
    int index = 0; // the face in a file of several
};

// The best installed match for the family (a generic one such as "sans-serif" too) in the weight
// and slant, among faces that scale to any size; false when the configuration knows no font at all.
bool find_font_file(const std::string& family, bool bold, bool italic, FontFile& out);

} // namespace platform
