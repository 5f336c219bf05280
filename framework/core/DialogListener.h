#pragma once
// Receiver of framework-dialog button events.

namespace Dovra {

class DialogListener {
public:
    virtual ~DialogListener() = default;
    virtual void OnDialogButtonPressed(int dialogId, int buttonId) = 0;
    virtual void OnDialogButtonReleased(int dialogId, int buttonId) = 0;
};

} // namespace Dovra
