#pragma once
// The bridge from the game desktop to the places editor's parameter dialog. The dialog is served in
// the process: the first call of any operation takes one dialog from the process-wide registration
// (a dialog that is never ready when none is registered), and the bridge keeps it for its life.
//
//     register_editor_dialog([] { return std::make_unique<MyDialog>(); });
//     EditorDialogLibrary library;
//     library.init(&callbacks);   // the dialog gets the block
//     library.show();             // shown once the dialog says it is ready
//
// Main thread only.
#include <functional>
#include <memory>

namespace velko::game::gui {

struct EditorCallbacks;

// What the bridge asks of a dialog.
class EditorDialog {
public:
    virtual ~EditorDialog() = default;
    // The block stays valid while the editor lives.
    virtual void init(EditorCallbacks* callbacks) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // True once the dialog can show and hide itself.
    virtual bool inited() = 0;
};

using EditorDialogMaker = std::function<std::unique_ptr<EditorDialog>()>;

// Installs the maker for the bridges that load from now on (an empty one: the dialog that is never
// ready) and returns the one it replaces.
EditorDialogMaker register_editor_dialog(EditorDialogMaker maker);

class EditorDialogLibrary {
public:
    EditorDialogLibrary();
    ~EditorDialogLibrary();
    EditorDialogLibrary(const EditorDialogLibrary&) = delete;
    EditorDialogLibrary& operator=(const EditorDialogLibrary&) = delete;

    // Only the first call takes a dialog from the registration.
    void load();
    // load, then hands the dialog the block.
    void init(EditorCallbacks* callbacks);
    // load; when the dialog is ready, shows (hides) it and sets (clears) shown.
    void show();
    void hide();

    bool shown() const { return m_shown; }
    bool load_attempted() const { return m_load_attempted; }
    // Null until loaded.
    EditorDialog* dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<EditorDialog> m_dialog;
    bool m_shown = false;
    bool m_load_attempted = false;
};

} // namespace velko::game::gui
