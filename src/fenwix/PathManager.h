#pragma once
// Where the program's own files go: the process path (the running program's folder), the user path
// (the user's application-data folder) and the product path (a folder below the user path named by
// a postfix the application sets at start-up). The paths are worked out once, on the first call
// that needs them; a postfix set later changes nothing.
//
// Paths are Windows-1251 texts. The process and product paths end with a separator; the product path
// is empty without a postfix or without an application-data folder, and files then go to the
// program's folder (whose writes the platform lands in the per-user overlay).
#include <string>

namespace velko::fenwix {

// Works the paths out the first time; later calls return at once.
void init_paths();
// Stores the postfix, then works the paths out (when not done yet), creating the product folder.
void set_path_postfix(const std::string& postfix);
// The product path, or the process path when there is none, followed by the relative path as given.
std::string product_file_path(const std::string& relative_path);

const std::string& path_postfix();
// Empty until the paths are worked out.
const std::string& process_path();
const std::string& user_path();
const std::string& product_path();

namespace detail {
// For tests only: forgets the postfix and the paths.
void reset_paths_for_tests();
} // namespace detail

} // namespace velko::fenwix
