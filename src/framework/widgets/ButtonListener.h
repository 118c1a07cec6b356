#pragma once
// What a button tells its owner. Every call carries the button's id; all do nothing here.
namespace Zest {

class ButtonListener {
public:
    virtual ~ButtonListener() = default;

    // A press with its click count (2 for a double click); reaches the one-argument form.
    virtual void OnButtonPressed(int id, int clickCount) { (void)clickCount; OnButtonPressed(id); }
    virtual void OnButtonPressed(int id) { (void)id; }
    // Released over the button while the application has the focus.
    virtual void OnButtonReleased(int id) { (void)id; }
    // Every update while held down with the mouse over it.
    virtual void OnButtonHeld(int id) { (void)id; }
    virtual void OnButtonHoverStart(int id) { (void)id; }
    virtual void OnButtonHoverEnd(int id) { (void)id; }
    virtual void OnButtonMouseMove(int id, int x, int y) { (void)id; (void)x; (void)y; }
};

} // namespace Zest
