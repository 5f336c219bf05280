#pragma once
// The receiver of a button's events. Every operation takes the button's id first; the base does
// nothing except that a press with its click count also counts as a plain press.

namespace Dovra {

class ButtonListener {
public:
    virtual ~ButtonListener() = default;

    virtual void OnButtonDown(int id, int clickCount) {
        (void)clickCount;
        OnButtonPressed(id);
    }
    virtual void OnButtonPressed(int id) { (void)id; }
    // A click completed over the button.
    virtual void OnButtonReleased(int id) { (void)id; }
    // Once per update while the button is held under the mouse.
    virtual void OnButtonHeld(int id) { (void)id; }
    virtual void OnButtonHoverStart(int id) { (void)id; }
    virtual void OnButtonHoverEnd(int id) { (void)id; }
    virtual void OnButtonHoverMove(int id, int x, int y) {
        (void)id;
        (void)x;
        (void)y;
    }
};

} // namespace Dovra
