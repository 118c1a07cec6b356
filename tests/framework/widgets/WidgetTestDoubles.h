#pragma once
// Doubles of the widget tests: an application that records cursor kinds and button ids and runs
// scripted steps, a clipboard in memory, and a widget that records every call it gets.
#include <functional>
#include <string>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Clipboard.h"

namespace Zest::test {

using CallLog = std::vector<std::string>;

// A clipboard that holds its text in memory; closed, it behaves as one that cannot be opened.
class MemoryClipboard : public platform::Clipboard {
public:
    bool set_text(const std::string& text) override
    {
        if (!mOpen)
            return false;
        mText = text;
        return true;
    }
    std::string get_text() override { return mOpen ? mText : std::string(); }

    bool mOpen = true;
    std::string mText; // UTF-8
};

class TestApp : public ZestAppBase {
public:
    TestApp() { mClipboard = &mMemoryClipboard; }

    void ApplyCursor() override { mCursorKinds.push_back(GetCursorKind()); }
    void OnButtonPressed(int id) override { mPressed.push_back(id); }
    void OnButtonReleased(int id) override { mReleased.push_back(id); }
    // The scripted step runs inside the pass; without one a step does nothing.
    bool UpdateAppStep(bool* updated) override
    {
        ++mSteps;
        if (mExitLoop)
            return false;
        ++mUpdateAppDepth;
        if (mOnStep)
            mOnStep();
        ProcessSafeDeletes();
        --mUpdateAppDepth;
        if (updated != nullptr)
            *updated = true;
        return true;
    }

    WidgetManager& Manager() { return *mWidgetManager; }
    // Window and widget space one to one, the manager this size.
    void MapScreen(int width, int height)
    {
        mWidgetManager->SetCoordinateMapping(Rect(0, 0, width, height), Rect(0, 0, width, height));
    }

    MemoryClipboard mMemoryClipboard;
    std::vector<int> mCursorKinds;
    std::vector<int> mPressed;
    std::vector<int> mReleased;
    std::function<void()> mOnStep;
    int mSteps = 0;
};

// Records every callback as "name:Call(arguments)".
class RecordingWidget : public Widget {
public:
    RecordingWidget(std::string name, CallLog* log, int x = 0, int y = 0, int width = 0, int height = 0)
        : mName(std::move(name)), mLog(log)
    {
        mX = x;
        mY = y;
        mWidth = width;
        mHeight = height;
    }

    void Record(const std::string& call)
    {
        if (mLog != nullptr)
            mLog->push_back(mName + ":" + call);
    }
    static std::string Args(std::initializer_list<int> values)
    {
        std::string text = "(";
        for (int v : values)
            text += (text.size() > 1 ? "," : "") + std::to_string(v);
        return text + ")";
    }

    void Update() override
    {
        Widget::Update();
        Record("Update");
        if (mOnUpdate)
            mOnUpdate();
    }
    void UpdateFraction(float fraction) override
    {
        Widget::UpdateFraction(fraction);
        if (mOnUpdateFraction)
            mOnUpdateFraction();
    }
    void Draw(Graphics*) override { Record("Draw"); }
    void OnFocusGained() override { Widget::OnFocusGained(); Record("FocusGained"); }
    void OnFocusLost() override { Widget::OnFocusLost(); Record("FocusLost"); }
    void OnKeyChar(char16_t c) override { Record("Char" + Args({int(c)})); }
    void OnKeyDown(int key) override { Record("KeyDown" + Args({key})); Widget::OnKeyDown(key); }
    void OnKeyUp(int key) override { Record("KeyUp" + Args({key})); }
    void OnMouseEnter() override { Record("Enter"); }
    void OnMouseLeave() override { Record("Leave"); }
    void OnMouseMove(int x, int y) override { Record("Move" + Args({x, y})); }
    void OnMouseButtonDown(int x, int y, int button, int clicks) override
    {
        Record("Down" + Args({x, y, button, clicks}));
    }
    void OnMouseButtonUp(int x, int y, int button, int clicks) override
    {
        Record("Up" + Args({x, y, button, clicks}));
    }
    void OnMouseDrag(int x, int y) override { Record("Drag" + Args({x, y})); }
    void OnMouseWheel(int delta) override { Record("Wheel" + Args({delta})); }
    bool IsPointOpaque(int x, int y) override { return mOpaque ? mOpaque(x, y) : true; }

    std::string mName;
    CallLog* mLog;
    std::function<void()> mOnUpdate;
    std::function<void()> mOnUpdateFraction;
    std::function<bool(int, int)> mOpaque;
};

} // namespace Zest::test
