#pragma once
// The score tables, a page of the menu book built from the dialog "hiscores" of "cfg\ui.xml" on the
// loading thread: the career table on the left page (labels "line00".."line09" and
// "score00".."score09"), the survival table on the right page ("line10".."line19",
// "score10".."score19").
//
// Rules kept here:
// - The rows are filled again at every showing from the tables as they are then.
// - A row is enabled only when its name equals the current player's name exactly (every UTF-16
//   unit, letter case included); all other rows show in the labels' disabled colours.
// - An entry with an empty name shows neither name nor score; a missing label is not filled.

#include <cstdint>
#include <string>

#include "engine/widgets/QCDialog.h"

class GameServices;
struct HiScoreTable;

class QCBoard_HiScores : public QCDialog {
public:
    QCBoard_HiScores(EngineServices* engine, const XmlNode& root);
    ~QCBoard_HiScores() override;

    void OnBeforeShow() override;
    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;
    void OnButtonClicked(intptr_t buttonId) override;

    GameServices* game;
    QCCandyWidget* closeButton = nullptr;
    QCCandyWidget* rightPage = nullptr;
    QCCandyWidget* leftPage = nullptr;
    QCCandyWidget* scorePage = nullptr;

private:
    // Fills the rows of one page; `tableDigit` is the first digit of its label names.
    void FillPage(QCCandyWidget* page, char tableDigit, const HiScoreTable& table,
                  const std::u16string& playerName);
};
