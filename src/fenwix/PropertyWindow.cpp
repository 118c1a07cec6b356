/*
 * Loads an outside property-window library the first time the window is shown or hidden, finds its
 * entry points by name, and hands it the stored common and language managers right after loading.
 * The Library record holds the path, the handle, the found functions, the managers, the language
 * and the shown state. The setters only fill that record, so they must run before the first show
 * or hide to reach the library. show and hide each run load, which does its work at most once,
 * then switch_to. The destructor has the library drop both managers before unloading it.
 */
#include "fenwix/PropertyWindow.h"

#include "platform/DynamicLibrary.h"
#include "platform/Folders.h"

namespace velko::fenwix {

namespace {

// The library's entry points, C linkage.
extern "C" {
using SetCommonManagerFn = void(properties::PropertyManager* manager);
using SetLanguageManagerFn = void(properties::PropertyManager* manager, const char* language);
using ShowHideFn = void();
using InitedFn = bool();
}

// Looks up the named symbol and casts it to the entry's function type; every caller checks the
// result for null before calling it.
template <class Fn>
Fn* entry(platform::LibraryHandle library, const char* name)
{
    return reinterpret_cast<Fn*>(platform::library_symbol(library, name));
}

} // namespace

// Each function pointer stays null until load finds it; load_attempted makes loading a one-time
// step even when it fails.
struct PropertyWindow::Library {
    std::string path;
    platform::LibraryHandle handle = nullptr;
    SetCommonManagerFn* set_common = nullptr;
    SetLanguageManagerFn* set_language = nullptr;
    ShowHideFn* show = nullptr;
    ShowHideFn* hide = nullptr;
    InitedFn* inited = nullptr;
    bool shown = false;
    bool load_attempted = false;
    properties::PropertyManager* common_manager = nullptr;
    properties::PropertyManager* language_manager = nullptr;
    std::string language;

    // Only a library that has both entry points and says it is ready; otherwise nothing changes.
    void switch_to(bool shown_now)
    {
        // A request that reaches no ready library leaves shown unchanged, so is_shown keeps the
        // last state actually applied.
        ShowHideFn* call = shown_now ? show : hide;
        if (call == nullptr || inited == nullptr || !inited())
            return;
        shown = shown_now;
        call();
    }
};

// The record is owned through a raw pointer and deleted in the destructor; copying is deleted so
// it is never shared.
PropertyWindow::PropertyWindow() : m_library(new Library) {}

PropertyWindow::~PropertyWindow()
{
    // Only a loaded library is told anything; the null manager goes with an empty language string.
    if (m_library->handle != nullptr) {
        // The managers die with the application: the library must not keep them.
        if (m_library->set_common != nullptr)
            m_library->set_common(nullptr);
        if (m_library->set_language != nullptr)
            m_library->set_language(nullptr, "");
        platform::unload_library(m_library->handle);
    }
    delete m_library;
}

void PropertyWindow::set_common_manager(properties::PropertyManager* manager)
{
    m_library->common_manager = manager;
}

void PropertyWindow::set_language_manager(properties::PropertyManager* manager, const std::string& language)
{
    m_library->language_manager = manager;
    m_library->language = language;
}

void PropertyWindow::set_library_path(const std::string& path)
{
    m_library->path = path;
}

void PropertyWindow::load()
{
    Library& library = *m_library;
    // Set before any early return, so a missing folder or a failed load is not retried on later
    // shows.
    if (library.load_attempted)
        return;
    library.load_attempted = true;
    // A copy, so the default path built below is never stored in the record.
    std::string path = library.path;
    if (path.empty()) {
        // An unknown program folder leaves nowhere to load from (never the root folder).
        const std::string folder = platform::program_folder();
        if (folder.empty())
            return;
        // With a program folder of "/opt/game" the library is looked for at
        // "/opt/game/libproperty_wnd.so".
        path = folder + "/libproperty_wnd.so";
    }
    // A developer tool: without it F9 does nothing, and says nothing.
    std::string error;
    // The error text is not used: a library that fails to load simply leaves the handle null.
    library.handle = platform::load_library(path, error);
    if (library.handle == nullptr)
        return;
    // Each manager is handed over as soon as its setter is found; a library lacking a setter still
    // loads and runs without that manager.
    library.set_common = entry<SetCommonManagerFn>(library.handle, "set_common_property_manager");
    if (library.set_common != nullptr)
        library.set_common(library.common_manager);
    library.set_language = entry<SetLanguageManagerFn>(library.handle, "set_language_property_manager");
    if (library.set_language != nullptr)
        library.set_language(library.language_manager, library.language.c_str());
    // These three are only resolved here; switch_to checks them again on every show or hide.
    library.show = entry<ShowHideFn>(library.handle, "show_property_wnd");
    library.hide = entry<ShowHideFn>(library.handle, "hide_property_wnd");
    library.inited = entry<InitedFn>(library.handle, "inited_property_wnd");
}

void PropertyWindow::show()
{
    load();
    m_library->switch_to(true);
}

void PropertyWindow::hide()
{
    load();
    m_library->switch_to(false);
}

bool PropertyWindow::is_shown() const
{
    return m_library->shown;
}

bool PropertyWindow::is_loaded() const
{
    // True once the file loaded, even when some entry points were not found.
    return m_library->handle != nullptr;
}

} // namespace velko::fenwix
