#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace platform {

LibraryHandle load_library(const std::string& path, std::string& error)
{
    if (path.empty()) {
        error = "no library path";
        return nullptr;
    }
    // A bare name would send dlopen searching the system's folders; only the file named is wanted.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    dlerror();
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : file + ": cannot be loaded";
    }
    return library;
}

void* library_symbol(LibraryHandle library, const char* name)
{
    if (library == nullptr || name == nullptr)
        return nullptr;
    return dlsym(library, name);
}

void unload_library(LibraryHandle library)
{
    if (library != nullptr)
        dlclose(library);
}

} // namespace platform
