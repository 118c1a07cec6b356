#pragma once
// The bridge from the game desktop to the places editor's parameter dialog. The dialog is served in
// the process: the first call of any operation takes one dialog from the process-wide registration
// (a dialog that is never ready when none is registered, or when the maker gives none), and the
// bridge keeps it for its life. The maker gets the control the dialog's own controls go on (the
// editor control; null without an editor).
//
//     register_editor_dialog([](fenwix::Control* host) { return std::make_unique<MyDialog>(host); });
//     EditorDialogLibrary library;
//     library.set_host(editor);
//     library.init(&callbacks);   // the dialog gets the block
//     library.show();             // shown once the dialog says it is ready
//
// Main thread only.
#include <functional>
#include <memory>

namespace velko::fenwix {
class Control;
} // namespace velko::fenwix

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

using EditorDialogMaker = std::function<std::unique_ptr<EditorDialog>(fenwix::Control* host)>;

// Installs the maker for the bridges that load from now on (an empty one: the dialog that is never
// ready) and returns the one it replaces.
EditorDialogMaker register_editor_dialog(EditorDialogMaker maker);

class EditorDialogLibrary {
public:
    EditorDialogLibrary();
    ~EditorDialogLibrary();
    EditorDialogLibrary(const EditorDialogLibrary&) = delete;
    EditorDialogLibrary& operator=(const EditorDialogLibrary&) = delete;

    // The control a dialog taken from now on puts its controls on; it must outlive the bridge's
    // dialog or be set before the first load only.
    void set_host(fenwix::Control* host) { m_host = host; }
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
    fenwix::Control* m_host = nullptr;
    std::unique_ptr<EditorDialog> m_dialog;
    bool m_shown = false;
    bool m_load_attempted = false;
};

} // namespace velko::game::gui
