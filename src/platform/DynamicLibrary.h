#pragma once
// Shared libraries loaded at run time by path, their entry points found by name.
#include <string>

namespace platform {

using LibraryHandle = void*; // null = none

// Only the file at the path is loaded (no search); null on failure, with the reason in error.
LibraryHandle load_library(const std::string& path, std::string& error);
// The entry point, or null.
void* library_symbol(LibraryHandle library, const char* name);
void unload_library(LibraryHandle library);

} // namespace platform
