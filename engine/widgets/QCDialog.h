#pragma once
// The engine's container widget, built from an "element" of "cfg\ui.xml" with type "qcdialog":
// boards, panels and the root input blocker are dialogs.
//
// Rules kept here:
// - Load reads "modal", the shared attributes and the "normal" background texture (slot 0), then
//   every direct child "element" in document order whose "type" is exactly one of the widget
//   keys and which has a "name": the widget is made with this dialog as parent, loaded, sent
//   "oncreate" and added by name. Anything else is skipped and logged ("UI: ..." in the debugger
//   log), so a damaged document loads what it can. Dialogs nest no deeper than MAX_DEPTH.
// - Buttons made here report to this dialog and carry their own address as id; OnButtonClicked
//   passes a click up to the parent dialog until one handles it.
// - A modal dialog pushes its modal layer when its images are acquired (it and its parent chain
//   became visible) and pops it when they are released (hidden).
// - Draw tints with the product of its own and every ancestor's alpha.
// - It takes every mouse event that reaches it, so nothing below it reacts to a click on it
//   (the input blocker relies on this).

#include <cstdint>
#include <string>

#include "engine/media/ImageRegistry.h"
#include "engine/widgets/QCCandyWidget.h"
#include "framework/core/ButtonListener.h"

class EngineServices;

class QCDialog : public QCCandyWidget, public Dovra::ButtonListener {
public:
    // How deep dialogs may nest inside one document.
    static constexpr int MAX_DEPTH = 32;

    QCDialog(QCCandyWidget* parent, EngineServices* engine);
    ~QCDialog() override;

    void Draw(Dovra::Graphics* g) override;
    void AcquireImages() override;
    void ReleaseImages() override;
    virtual void Load(const XmlNode& element);
    // The default hands the click to the parent dialog; boards override it.
    virtual void OnButtonClicked(intptr_t buttonId);
    virtual void SetModal(bool modal);
    virtual void SetBackgroundTexture(const ImageRef& image, const Dovra::IntRect& source);

    // Loads the first "element" child of `root` named `dialogName` with type "qcdialog"; false
    // (and an empty dialog) when there is none.
    bool LoadNamed(const XmlNode& root, const std::string& dialogName);

    void OnButtonReleased(int id) override { OnButtonClicked(id); }
    void OnMouseButtonDown(int, int, int, int clicks) override {
        clicksTaken += clicks > 0 ? 1 : 0;
    }

    // Nesting depth of this dialog in its document (0 for a board).
    int Depth() const { return depth; }

    bool modal = false;
    bool modalLayerPushed = false;
    EngineServices* engine;
    // The "name" this dialog was loaded with.
    std::string name;
    int clicksTaken = 0;

protected:
    // Builds the widget of one child element; null (after logging why) when it is skipped.
    QCCandyWidget* CreateChild(const XmlNode& element, std::string& childName);

private:
    int depth = 0;
};

// A dialog that can hide itself when clicked ("clickhide").
class QCTutorialDialog : public QCDialog {
public:
    QCTutorialDialog(QCCandyWidget* parent, EngineServices* engine) : QCDialog(parent, engine) {}
    void Load(const XmlNode& element) override;
    void OnMouseUpAt(int x, int y) override;

    bool clickHide = false;
};

// Writes one line "UI: <text>" to the debugger log.
void LogUiProblem(const std::string& text);
