// The playback's developer dialogs: Jump To Time and Marker List. Each is a small modal box of framework
// widgets laid out in dialog units of the 8-point face, run in a loop of its own: updates wait while it
// is open, and its input is live, not part of the replay.
#include "framework/app/ZestAppBase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/Encoding.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/SysFont.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

namespace Zest {

namespace {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdControl = 100;
// "DemoJumpTime": read up to this many bytes, stored up to this many characters.
constexpr std::uint32_t kJumpTimeReadBytes = 1000;
constexpr std::size_t kJumpTimeStoredChars = 500;

// A box with a title bar over its client area. Its controls sit beside it on the manager, in front of
// it, placed in screen coordinates from the client area's origin.
class DeveloperDialog : public Widget, public ButtonListener, public EditListener, public ListListener {
public:
    enum Answer { kOpen, kOk, kCancel };

    DeveloperDialog(ZestAppBase& app, const std::u16string& title, int widthUnits, int heightUnits)
        : mTitle(title), mFont(&app, "Tahoma", 8, 0, false, false, false)
    {
        // Dialog units: a quarter of the average character width, an eighth of the height.
        const int letters = mFont.GetStringWidth(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        const int average = (letters / 26 + 1) / 2;
        mUnitX = average > 0 ? average : 6;
        mUnitY = mFont.GetHeight() > 0 ? mFont.GetHeight() : 13;
        mTitleHeight = mUnitY + 8;
        const int width = UnitsX(widthUnits) + 2 * kBorder;
        const int height = UnitsY(heightUnits) + mTitleHeight + 2 * kBorder;
        Resize((app.mWidth - width) / 2, (app.mHeight - height) / 2, width, height);
    }

    ~DeveloperDialog() override
    {
        for (Widget* control : mControls)
            delete control;
    }

    int UnitsX(int units) const { return units * mUnitX / 4; }
    int UnitsY(int units) const { return units * mUnitY / 8; }
    int ClientX() const { return mX + kBorder; }
    int ClientY() const { return mY + kBorder + mTitleHeight; }
    int ClientWidth() const { return mWidth - 2 * kBorder; }
    int ClientHeight() const { return mHeight - 2 * kBorder - mTitleHeight; }
    SysFont* GetFont() { return &mFont; }

    // Owned from now on; placed in dialog units of the client area.
    template <class Control>
    Control* AddControl(Control* control, int x, int y, int width, int height)
    {
        control->Resize(ClientX() + UnitsX(x), ClientY() + UnitsY(y), UnitsX(width), UnitsY(height));
        mControls.push_back(control);
        return control;
    }
    void AddOwned(Widget* control) { mControls.push_back(control); }

    ButtonWidget* AddButton(int id, const std::u16string& label, int x, int y, int width, int height)
    {
        ButtonWidget* button = AddControl(new ButtonWidget(id, this), x, y, width, height);
        button->mLabel = label;
        button->SetFont(&mFont);
        return button;
    }

    void AddedToManager(WidgetManager* manager) override
    {
        Widget::AddedToManager(manager);
        for (Widget* control : mControls)
            manager->AddWidget(control);
    }

    void RemovedFromManager(WidgetManager* manager) override
    {
        Widget::RemovedFromManager(manager);
        for (Widget* control : mControls)
            manager->RemoveWidget(control);
    }

    void OnOrderChanged() override
    {
        if (mWidgetManager == nullptr)
            return;
        Widget* previous = this;
        for (Widget* control : mControls) {
            mWidgetManager->PutInFront(control, previous);
            previous = control;
        }
    }

    void Draw(Graphics* g) override
    {
        g->SetColor(Color(64, 64, 64));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
        g->SetColor(Color(10, 36, 106));
        g->FillRect(1, 1, mWidth - 2, mTitleHeight + kBorder - 1);
        g->SetColor(Color(212, 208, 200));
        g->FillRect(1, mTitleHeight + kBorder, mWidth - 2, mHeight - mTitleHeight - kBorder - 1);
        g->SetFont(&mFont);
        g->SetColor(Color(255, 255, 255));
        g->DrawString(mTitle, kBorder + 4, kBorder + (mTitleHeight + mFont.GetAscent()) / 2 - 1);
    }

    // Enter answers with the default button, Escape cancels, as in a system dialog.
    void OnKeyDown(int key) override
    {
        if (key == static_cast<int>(platform::VK_ESCAPE))
            mAnswer = kCancel;
        else if (key == static_cast<int>(platform::VK_RETURN))
            mAnswer = kOk;
        Widget::OnKeyDown(key);
    }

    void OnButtonReleased(int id) override { mAnswer = id == kIdOk ? kOk : kCancel; }

    void OnEditEnter(int, const std::u16string&) override { mAnswer = kOk; }
    bool AcceptKey(int, int key) override
    {
        if (key != static_cast<int>(platform::VK_ESCAPE))
            return true;
        mAnswer = kCancel;
        return false;
    }

    void OnListClicked(int, int line, int clickCount) override
    {
        if (clickCount < 2 || line < 0)
            return;
        mChosenLine = line;
        mAnswer = kOk;
    }

    Answer mAnswer = kOpen;
    int mChosenLine = -1;

private:
    static constexpr int kBorder = 3;

    std::u16string mTitle;
    SysFont mFont;
    int mUnitX = 6;
    int mUnitY = 13;
    int mTitleHeight = 21;
    std::vector<Widget*> mControls;
};

bool IsInputMessage(std::uint32_t message)
{
    using namespace platform;
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP ||
           message == WM_CHAR || message == WM_MOUSEWHEEL || (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP);
}

// Until the dialog is answered, a close arrives or the program ends. Only input acts meanwhile; every
// other message waits, in order, for the loop behind the dialog (a close also cancels the dialog). The
// demo counts as not playing while it is open, so the window procedure takes typed text as text rather
// than as playback keys, a paste reads the real clipboard and nothing is taken from the recording.
void RunDialog(ZestAppBase& app, DeveloperDialog& dialog, Widget* focus)
{
    WidgetManager& manager = *app.mWidgetManager;
    manager.AddWidget(&dialog);
    manager.PushModalWidget(&dialog);
    manager.SetFocus(focus);
    dialog.MarkDirty();

    const bool playing = app.mPlayingDemo;
    const bool active = app.mActive;
    const bool focused = manager.mHasFocus;
    app.mPlayingDemo = false;
    // Whatever focus the replay is at, the user at the dialog has it.
    manager.mHasFocus = true;
    std::list<DeferredMessage> waiting;
    while (dialog.mAnswer == DeveloperDialog::kOpen && !app.mShutdown) {
        platform::pump_messages([&app] { return app.mShutdown; });
        for (auto it = app.mDeferredMessages.begin(); it != app.mDeferredMessages.end();) {
            if (IsInputMessage(it->message)) {
                ++it;
                continue;
            }
            if (it->message == platform::WM_CLOSE)
                dialog.mAnswer = DeveloperDialog::kCancel;
            // One timer tick stands for a run of them, as in the queue itself.
            if (it->message == platform::WM_TIMER && !waiting.empty() && waiting.back().message == platform::WM_TIMER)
                it = app.mDeferredMessages.erase(it);
            else
                waiting.splice(waiting.end(), app.mDeferredMessages, it++);
        }
        app.ProcessDeferredMessages(false);
        if (dialog.mAnswer != DeveloperDialog::kOpen)
            break;
        app.DrawFrame();
        platform::sleep_ms(static_cast<std::uint32_t>(std::max(app.mFrameTime, 1)));
    }
    app.mDeferredMessages.splice(app.mDeferredMessages.begin(), waiting);
    app.mPlayingDemo = playing;
    // The live activation is not the replay's.
    app.mActive = active;
    manager.mHasFocus = focused;

    manager.PopModalWidget(&dialog);
    manager.RemoveWidget(&dialog);
    manager.MarkAllDirty();
    // The time the dialog was open is not owed to the replay.
    app.ResetTiming();
}

// "h:m:s" as seconds: each number multiplies what came before by 60 ("1:30" is 90). A part that is
// not a number counts 0, as the C library reads it.
int ColonSeparatedSeconds(const std::string& text)
{
    int seconds = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        const std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        seconds = seconds * 60 + static_cast<int>(std::strtol(part.c_str(), nullptr, 10));
        if (colon == std::string::npos)
            return seconds;
        start = colon + 1;
    }
}

// Milliseconds as "hh:mm:ss".
std::string ClockText(std::int64_t milliseconds)
{
    const std::int64_t seconds = std::max<std::int64_t>(milliseconds, 0) / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

} // namespace

void ZestAppBase::ShowJumpToTime()
{
    if (!mPlayingDemo)
        return;
    DeveloperDialog dialog(*this, u"Jump To Time", 200, 50);
    EditWidget* edit = dialog.AddControl(new EditWidget(kIdControl, &dialog), 5, 5, 190, 15);
    edit->SetFont(dialog.GetFont());
    dialog.AddButton(kIdOk, u"Ok", 30, 25, 60, 15);
    dialog.AddButton(kIdCancel, u"Cancel", 100, 25, 60, 15);

    // A developer's own value, so neither recorded nor replayed.
    std::vector<std::uint8_t> stored(kJumpTimeReadBytes);
    std::uint32_t type = 0;
    std::uint32_t size = kJumpTimeReadBytes;
    std::string previous;
    if (RegistryReadDirect("DemoJumpTime", type, stored.data(), size) && type == kRegString) {
        previous.assign(reinterpret_cast<const char*>(stored.data()), std::min(size, kJumpTimeReadBytes));
        previous = previous.substr(0, previous.find('\0'));
    }
    edit->SetText(velko::cp1251_to_utf16(previous));

    RunDialog(*this, dialog, edit);
    if (dialog.mAnswer != DeveloperDialog::kOk)
        return;

    std::string text = velko::utf16_to_cp1251(edit->mString.substr(0, kJumpTimeStoredChars));
    const int seconds = ColonSeparatedSeconds(text);
    text.push_back('\0');
    RegistryWriteDirect("DemoJumpTime", kRegString, reinterpret_cast<const std::uint8_t*>(text.data()),
                        static_cast<std::uint32_t>(text.size()));
    // The time entered is the remaining time the demo-time overlay shows.
    mFastForwardToUpdateNum = mDemoLength - (seconds + 1) * 1000 / std::max(mFrameTime, 1);
}

void ZestAppBase::ShowMarkerList()
{
    if (!mPlayingDemo)
        return;
    DeveloperDialog dialog(*this, u"Marker List", 200, 200);
    constexpr int kInset = 10;
    constexpr int kScrollbarWidth = 16;
    ListWidget* list = new ListWidget(kIdControl, dialog.GetFont(), &dialog);
    ScrollbarWidget* scrollbar = new ScrollbarWidget(kIdControl, list);
    list->mScrollbar = scrollbar;
    const int listWidth = dialog.ClientWidth() - 2 * kInset - kScrollbarWidth;
    const int listHeight = dialog.ClientHeight() - 2 * kInset;
    list->Resize(dialog.ClientX() + kInset, dialog.ClientY() + kInset, listWidth, listHeight);
    scrollbar->PlaceBar(dialog.ClientX() + kInset + listWidth, dialog.ClientY() + kInset, kScrollbarWidth, listHeight);
    dialog.AddOwned(list);
    dialog.AddOwned(scrollbar);

    // Only the markers still ahead, in their order.
    std::vector<std::int32_t> lineUpdates;
    for (const auto& [name, update] : mDemoMarkerList) {
        if (update <= mUpdateCount)
            continue;
        const std::string remaining = ClockText(std::int64_t(mDemoLength - update) * mFrameTime);
        list->AddLine(velko::cp1251_to_utf16(name) + u" (" + velko::cp1251_to_utf16(remaining) + u")", false);
        lineUpdates.push_back(update);
    }

    RunDialog(*this, dialog, &dialog);
    if (dialog.mAnswer != DeveloperDialog::kOk || dialog.mChosenLine < 0 ||
        dialog.mChosenLine >= static_cast<int>(lineUpdates.size()))
        return;
    mFastForwardToUpdateNum = lineUpdates[static_cast<std::size_t>(dialog.mChosenLine)];
}

} // namespace Zest
