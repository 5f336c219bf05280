#pragma once
// The start-up sequence, built from the dialog "splash" of "cfg\ui.xml": pages shown one after the
// other over an opaque black screen, once, when loading has finished. Then the menu background
// and the main menu appear.
//
// Rules kept here:
// - Pages are the children whose normal texture names an image, in document order; every child
//   starts hidden and a child without such a texture is never shown.
// - A page ends when it becomes invisible: its own effect hides it, or any key does. The next page
//   is then shown (its show effect runs); after the last one the splash hides itself.
// - While the splash is up the custom cursor is not drawn and the splash has the keyboard focus;
//   hiding it draws the cursor again, clears the focus and shows the menus.
// - A splash without pages waits for a key and then ends as after its last page.

#include <vector>

#include "engine/widgets/QCDialog.h"

class GameServices;

class QCBoard_Splash : public QCDialog {
public:
    QCBoard_Splash(EngineServices* engine, const XmlNode& root);
    ~QCBoard_Splash() override;

    void Update() override;
    void Draw(Dovra::Graphics* g) override;
    void OnKeyDown(int key) override;
    void AcquireImages() override;
    void ReleaseImages() override;
    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;

    // The current page ended: the next one, or the end of the splash after the last.
    void NextPage();
    // The page shown now; null without pages.
    QCCandyWidget* CurrentPage() const;

    std::vector<QCCandyWidget*> pages;
    int currentPage = 0;
    bool pageSeen = false;
    GameServices* game;
};
