#pragma once
// The developers' property window: an outside library loaded on the first show (by default
// "libproperty_wnd.so" in the program's folder, and nowhere else), handed the two property managers
// and the language code, and shown or hidden through its entry points. Without the library, or
// with one that lacks an entry point, show and hide do nothing; a failed load is not retried.
#include <string>

namespace velko::properties {
class PropertyManager;
}

namespace velko::fenwix {

class PropertyWindow {
public:
    PropertyWindow();
    // Tells a loaded library to let go of the managers, then unloads it.
    ~PropertyWindow();
    PropertyWindow(const PropertyWindow&) = delete;
    PropertyWindow& operator=(const PropertyWindow&) = delete;

    // For the next load: a library already loaded is not told again.
    void set_common_manager(properties::PropertyManager* manager);
    void set_language_manager(properties::PropertyManager* manager, const std::string& language);
    // The library file; before the first show (tests load their own).
    void set_library_path(const std::string& path);

    void show();
    void hide();
    bool is_shown() const;
    bool is_loaded() const;

private:
    struct Library;
    void load();

    Library* m_library;  // owned
};

} // namespace velko::fenwix
