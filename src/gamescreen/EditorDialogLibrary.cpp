/*
 * Keeps one process-wide dialog maker and lets each EditorDialogLibrary build its dialog from it
 * lazily, on its first operation. When no maker is registered, or the maker returns null, a
 * do-nothing dialog takes its place. As a result, m_dialog is never null once load has run.
 */
#include "gamescreen/EditorDialogLibrary.h"

#include <utility>

namespace velko::game::gui {

namespace {

// Stands in while nothing is registered: it never gets ready, so show and hide do nothing.
class NullEditorDialog : public EditorDialog {
public:
    void init(EditorCallbacks*) override {}
    void show() override {}
    void hide() override {}
    bool inited() override { return false; }
};

EditorDialogMaker& registered_maker()
{
    // Built on first use, so registering works no matter when the first caller runs.
    static EditorDialogMaker maker;
    return maker;
}

} // namespace

EditorDialogMaker register_editor_dialog(EditorDialogMaker maker)
{
    return std::exchange(registered_maker(), std::move(maker));
}

EditorDialogLibrary::EditorDialogLibrary() = default;

EditorDialogLibrary::~EditorDialogLibrary() = default;

void EditorDialogLibrary::load()
{
    if (m_load_attempted)
        return;
    m_load_attempted = true;
    if (const EditorDialogMaker& maker = registered_maker())
        m_dialog = maker(m_host);
    if (!m_dialog)
        m_dialog = std::make_unique<NullEditorDialog>();
}

void EditorDialogLibrary::init(EditorCallbacks* callbacks)
{
    load();
    m_dialog->init(callbacks);
}

void EditorDialogLibrary::show()
{
    load();
    // While the dialog is not ready, shown is left as it was, so the null dialog is never counted
    // as shown.
    if (!m_dialog->inited())
        return;
    m_dialog->show();
    m_shown = true;
}

void EditorDialogLibrary::hide()
{
    load();
    if (!m_dialog->inited())
        return;
    m_dialog->hide();
    m_shown = false;
}

} // namespace velko::game::gui
