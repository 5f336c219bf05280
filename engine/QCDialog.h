#pragma once
// A dialog of the engine: a widget built from an "element" of "cfg\ui.xml" with type "qcdialog".
// It starts hidden, as every engine widget does, and takes every mouse event that reaches it, so
// that nothing below it reacts while it is shown (which is what the input blocker relies on).
// So far it reads its name, bounds and visibility; its textures, children and effects come with
// the engine's widget base.

#include <string>

#include "engine/XmlAccess.h"
#include "framework/core/Widget.h"

class QCEngine;

class QCDialog : public Dovra::Widget {
public:
    QCDialog(Dovra::Widget* parent, QCEngine* engine);

    // Loads the first "element" child of `root` named `dialogName` with type "qcdialog"; nothing
    // when there is none (the dialog stays empty). True when the element was found.
    bool LoadNamed(const XmlNode& root, const std::string& dialogName);
    // Reads the element's attributes: "x", "y", "width", "height", "visible".
    virtual void Load(const XmlNode& element);

    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    // Swallows the mouse: the handlers of the widgets below never run for a click on the dialog.
    void OnMouseButtonDown(int, int, int, int clicks) override {
        clicksTaken += clicks > 0 ? 1 : 0;
    }

    QCEngine* engine;
    Dovra::Widget* parentWidget;
    std::string name;
    int clicksTaken = 0;
};
