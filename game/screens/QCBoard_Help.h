#pragma once
// The help pages, built from the dialog "help" of "cfg\ui.xml" on the loading thread: every child
// whose name contains "page_" is a page (in document order), turned in with the main menu's book
// page turn; "prev_btn", "next_btn" and "close" move between them.
//
// Rules kept here:
// - Every showing starts at page 0; previous is disabled on the first page, next on the last.
// - Close turns the main menu page back in, except while a level is being played: then the
//   escape menu's page turns back in over the play board and no menu board stays visible.
// - A document without pages shows no page; the buttons are still set.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/widgets/QCDialog.h"

class QCButton;
class GameServices;

class QCBoard_Help : public QCDialog {
public:
    QCBoard_Help(EngineServices* engine, const XmlNode& root);
    ~QCBoard_Help() override;

    void OnBeforeShow() override;
    void OnBeforeHide() override;
    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;
    void OnButtonClicked(intptr_t buttonId) override;

    void HideAllPages();
    void ShowPage(int index);

    int CurrentPage() const { return currentPage; }
    const std::vector<QCCandyWidget*>& Pages() const { return pages; }

    GameServices* game;
    QCButton* previousButton = nullptr;
    QCButton* nextButton = nullptr;
    QCButton* closeButton = nullptr;

private:
    std::vector<QCCandyWidget*> pages;
    int currentPage = -1;
    bool turnBackward = false;
};
