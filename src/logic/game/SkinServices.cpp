/*
 * Holds the two process-wide installed skins behind one mutex and gives the static helpers of
 * SkinServices their bodies. Installers swap the new pointer in under the lock and keep the old
 * one in a local, so it is released only after the lock is dropped. Readers copy the shared
 * pointer while locked, and that copy outlives any later install or uninstall.
 */
#include "logic/game/SkinServices.h"

#include <mutex>
#include <utility>

namespace velko::game::logic {

namespace {

// Both pointers are read and written only while lock is held.
struct InstalledSkins {
    std::mutex lock;
    SkinServicesPtr resources;
    SkinServicesPtr common;
};

InstalledSkins& installed()
{
    // A function-local static is built on first call, and C++ makes that first construction
    // thread-safe.
    static InstalledSkins skins;
    return skins;
}

} // namespace

std::size_t SkinServices::attribute_mark(const std::string& key)
{
    // rfind takes the last '@': for "a/@b@c" the mark is 4.
    const std::size_t mark = key.rfind('@');
    if (mark == std::string::npos)
        throw_runtime_error(VELKO_HERE, "Invalid path at attempt to check up existence of attribute");
    return mark;
}

void SkinServices::report_cast_error(const SourceLocation& location, const std::string& path,
                                     const std::string& name)
{
    throw_runtime_error(location, "Attempt to read incorrect value of parameter '" + name + "' on a path '" + path + "'");
}

void install_skin(SkinServicesPtr skin)
{
    InstalledSkins& skins = installed();
    SkinServicesPtr previous;
    {
        std::lock_guard<std::mutex> guard(skins.lock);
        previous = std::exchange(skins.resources, std::move(skin));
    }
    // The previous skin is let go outside the lock: its destruction may take a while.
}

void install_common_skin(SkinServicesPtr skin)
{
    InstalledSkins& skins = installed();
    SkinServicesPtr previous;
    {
        std::lock_guard<std::mutex> guard(skins.lock);
        previous = std::exchange(skins.common, std::move(skin));
    }
}

void uninstall_skins()
{
    InstalledSkins& skins = installed();
    SkinServicesPtr resources;
    SkinServicesPtr common;
    {
        std::lock_guard<std::mutex> guard(skins.lock);
        // Both are cleared in one locked step, so no reader finds one cleared and the other still
        // set.
        resources = std::exchange(skins.resources, nullptr);
        common = std::exchange(skins.common, nullptr);
    }
}

SkinServicesPtr skin()
{
    InstalledSkins& skins = installed();
    std::lock_guard<std::mutex> guard(skins.lock);
    return skins.resources;
}

SkinServicesPtr common_skin()
{
    InstalledSkins& skins = installed();
    std::lock_guard<std::mutex> guard(skins.lock);
    return skins.common;
}

} // namespace velko::game::logic
