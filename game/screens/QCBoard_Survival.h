#pragma once
// The survival café choice, a page of the menu book built from the dialog "survival_menu" of
// "cfg\ui.xml" on the loading thread. Cafés open with the player's career: café 2 after career day
// 15, café 3 after day 35. "play_button" starts the chosen café's endless survival level.
//
// Rules kept here:
// - The chosen café is kept between visits, but a café that is locked (after a career reset or a
//   change of player) falls back to café 1; a locked café's button and small photo are disabled.
// - The chosen café's own button stays hidden; the other cafés' buttons show.

#include <cstdint>
#include <string>

#include "engine/widgets/QCDialog.h"

class QCButton;
class GameServices;

class QCBoard_Survival : public QCDialog {
public:
    static constexpr int CAFES = 3;

    QCBoard_Survival(EngineServices* engine, const XmlNode& root);
    ~QCBoard_Survival() override;

    void OnBeforeShow() override;
    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;
    void OnButtonClicked(intptr_t buttonId) override;

    void UpdateCafeChoice();

    int SelectedCafe() const { return selectedCafe; }

    GameServices* game;
    QCButton* cancelButton = nullptr;
    QCButton* playButton = nullptr;
    // Index 0 is café 1.
    QCButton* cafeButtons[CAFES] = {};
    QCCandyWidget* cafeTexts[CAFES] = {};
    QCCandyWidget* cafeHeads[CAFES] = {};
    QCCandyWidget* cafeDescriptions[CAFES] = {};
    QCCandyWidget* cafePhotos[CAFES] = {};
    QCButton* smallPhotos[CAFES] = {};
    QCDialog* survivalPage = nullptr;

private:
    int selectedCafe = 1;
};
