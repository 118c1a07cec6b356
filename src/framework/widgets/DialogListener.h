#pragma once
// What a message dialog tells its owner (the application): the dialog's id and the button's
// (1000 Yes or OK, 1001 No or Cancel).
namespace Zest {

class DialogListener {
public:
    virtual ~DialogListener() = default;

    virtual void OnDialogButtonPressed(int dialogId, int buttonId) { (void)dialogId; (void)buttonId; }
    virtual void OnDialogButtonReleased(int dialogId, int buttonId) { (void)dialogId; (void)buttonId; }
};

} // namespace Zest
