/*
 * Fills two score pages and turns them in through the main menu's book. AddNamedChild keeps the
 * page "hiscores_dlg" and its two halves; OnBeforeShow writes a table into each half and only then
 * starts the turn, so the rows are current before the page appears. Closing hands control back to
 * the main menu board.
 */
#include "game/screens/QCBoard_HiScores.h"

#include "engine/base/EngineServices.h"
#include "engine/media/SoundBank.h"
#include "engine/widgets/QCText.h"
#include "framework/core/WidgetManager.h"
#include "game/base/GameServices.h"
#include "game/player/HiScoreTable.h"
#include "game/screens/BoardChildren.h"
#include "game/screens/QCBoard_MainMenu.h"

namespace {

std::u16string DecimalText(int value) {
    // std::to_string yields ASCII digits, with a leading minus below zero, so widening each char
    // to one UTF-16 unit is enough.
    std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

QCBoard_HiScores::QCBoard_HiScores(EngineServices* engine, const XmlNode& root)
    : QCDialog(nullptr, engine), game(dynamic_cast<GameServices*>(engine)) {
    LoadNamed(root, "hiscores");
}

QCBoard_HiScores::~QCBoard_HiScores() = default;

void QCBoard_HiScores::AddNamedChild(const std::string& childName, QCCandyWidget* child) {
    QCDialog::AddNamedChild(childName, child);
    if (childName == "close") {
        closeButton = child;
    } else if (childName == "hiscores_dlg") {
        rightPage = child->FindChild("right_page");
        leftPage = child->FindChild("left_page");
        scorePage = child;
    }
}

void QCBoard_HiScores::FillPage(QCCandyWidget* page, char tableDigit, const HiScoreTable& table,
                                const std::u16string& playerName) {
    // Ten rows are read without a length check, so a table must hold at least ten entries.
    for (int row = 0; row < 10; ++row) {
        const HiScoreEntry& entry = table.entries[row];
        const std::u16string name = entry.Name();
        // Digit '1' and row 3 give the suffix "13", and so the labels "line13" and "score13".
        const std::string suffix = std::string(1, tableDigit) + std::to_string(row);
        if (auto* line = ChildAs<QCText>(page, "line" + suffix)) {
            line->SetDisabled(name != playerName);
            line->SetText(name);
        }
        if (auto* score = ChildAs<QCText>(page, "score" + suffix)) {
            // The name decides, not the score: a named entry with 0 points still shows "0".
            score->SetText(name.empty() ? std::u16string() : DecimalText(entry.score));
        }
    }
}

void QCBoard_HiScores::OnBeforeShow() {
    QCPref& prefs = game->prefs;
    const std::u16string player = prefs.GetProfile().Name();
    FillPage(rightPage, '1', prefs.GetScoreTable(true), player);
    FillPage(leftPage, '0', prefs.GetScoreTable(false), player);
    if (game->mainMenuBoard != nullptr && scorePage != nullptr) {
        game->mainMenuBoard->TurnPageTo(scorePage, false, BookTarget::HiScores);
    }
    engine->widgetManager->MoveFocusTo(this);
    engine->Sounds()->Play("window_open");
}

void QCBoard_HiScores::OnButtonClicked(intptr_t id) {
    if (IsButton(id, closeButton) && game->mainMenuBoard != nullptr) {
        // A null page stands for the main menu's own page, which also replaces the target None.
        game->mainMenuBoard->TurnPageTo(nullptr, true, BookTarget::None);
    }
}
