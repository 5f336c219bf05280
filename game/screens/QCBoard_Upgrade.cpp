/*
 * Offers upgrades on trays and keeps one of them bought while the screen is open. Opening asks the
 * shop for its list, fills one tray per entry, selects the first and pauses the game. A click on
 * another tray returns the current entry before Select buys the new one. Closing leaves the
 * current entry bought, resumes the game and, outside survival, finishes the day.
 */
#include "game/screens/QCBoard_Upgrade.h"

#include <algorithm>

#include "engine/base/EngineServices.h"
#include "engine/base/LocTable.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCText.h"
#include "game/play/UpgradeRecord.h"
#include "game/play/UpgradeShop.h"

QCBoard_Upgrade::QCBoard_Upgrade(EngineServices* engine, const XmlNode& root,
                                 UpgradeShop* upgradeShop)
    : QCDialog(nullptr, engine), shop(upgradeShop) {
    // Only makes room; the list stays empty until the shop fills it on opening.
    offered.reserve(MAX_OFFERED);
    LoadNamed(root, "upgrade_menu");
}

void QCBoard_Upgrade::AddNamedChild(const std::string& childName, QCCandyWidget* child) {
    if (childName == "upgrade_dialog") {
        panel = child;
        acceptButton = child->FindChild("upgrade");
        description = dynamic_cast<QCText*>(child->FindChild("upgrade_description"));
        photo = dynamic_cast<QCText*>(child->FindChild("upgrade_photo"));
        medal = dynamic_cast<QCText*>(child->FindChild("upgrade_medal"));
    } else if (childName.rfind("upgrade_tray", 0) == 0) {
        // The three lists grow together, with null for a missing button or marker, so one index
        // means the same tray in each. Skipping a null would shift the later trays.
        trays.push_back(child);
        buttons.push_back(child->FindChild("button"));
        selectMarkers.push_back(child->FindChild("select"));
    }
    QCDialog::AddNamedChild(childName, child);
}

void QCBoard_Upgrade::OnBeforeShow() {
    // Forgets the entry of the last visit without returning it, since that one stays bought.
    current = nullptr;
    if (panel != nullptr) {
        panel->Show();
    }
    offeredCount = shop != nullptr ? shop->ListOfferedUpgrades(offered) : 0;
    // Only entries that have a tray can be shown and chosen.
    offeredCount = std::min(
            {offeredCount, static_cast<int>(offered.size()), static_cast<int>(trays.size())});
    EngineServices* app = engine != nullptr ? engine : GetServices();
    // The count is the smallest of the three sizes, so with 5 entries and 4 trays it is 4 and
    // index i is valid in the offers and in the tray lists.
    for (int i = 0; i < offeredCount; ++i) {
        const UpgradeRecord& entry = *offered[static_cast<size_t>(i)];
        if (auto* button = dynamic_cast<QCButton*>(buttons[static_cast<size_t>(i)])) {
            if (app != nullptr) {
                button->SetBackgroundImage(
                        app->Images()->Find("mn09_char_small_" + entry.object + "_" + entry.name));
            }
        }
        if (buttons[static_cast<size_t>(i)] != nullptr) {
            buttons[static_cast<size_t>(i)]->Show();
        }
        if (selectMarkers[static_cast<size_t>(i)] != nullptr) {
            selectMarkers[static_cast<size_t>(i)]->Hide();
        }
        trays[static_cast<size_t>(i)]->Show();
    }
    // Comes after the loop, which hides the markers; selecting earlier would have the first marker
    // hidden again.
    if (offeredCount > 0) {
        Select(0);
    }
    if (GameBoardInstance != nullptr) {
        GameBoardInstance->PauseGame();
    }
    if (parent != nullptr) {
        parent->RaiseChild(this);
    }
}

void QCBoard_Upgrade::OnBeforeHide() {
    if (panel != nullptr) {
        panel->Hide();
    }
    // Uses the count from opening, so it hides the same trays that were shown.
    for (int i = 0; i < offeredCount; ++i) {
        if (buttons[static_cast<size_t>(i)] != nullptr) {
            buttons[static_cast<size_t>(i)]->Hide();
        }
        trays[static_cast<size_t>(i)]->Hide();
    }
    if (GameBoardInstance != nullptr) {
        GameBoardInstance->ResumeGame();
        // The day is finished only after the game has resumed; in survival there is no day to
        // finish.
        if (!GameBoardInstance->survival && shop != nullptr) {
            shop->FinishDay();
        }
    }
}

void QCBoard_Upgrade::OnButtonClicked(intptr_t buttonId) {
    if (acceptButton != nullptr && buttonId == reinterpret_cast<intptr_t>(acceptButton)) {
        Hide();
        return;
    }
    for (int i = 0; i < offeredCount; ++i) {
        QCCandyWidget* button = buttons[static_cast<size_t>(i)];
        if (button == nullptr || buttonId != reinterpret_cast<intptr_t>(button)) {
            continue;
        }
        // The old entry is returned before the new one is bought. Going from tray 0 to tray 2 sets
        // entry 0 to level 0, hides marker 0, then sets entry 2 to level 1. Clicking tray 0 again
        // sets its entry to 0 and back to 1, so the order is what keeps it bought.
        if (shop != nullptr && current != nullptr) {
            shop->SetUpgradeLevel(*current, 0);
        }
        // `selected` is a valid index here: this loop runs only with something offered, and
        // opening has then selected entry 0.
        if (QCCandyWidget* marker = selectMarkers[static_cast<size_t>(selected)]) {
            marker->Hide();
        }
        Select(i);
        return;
    }
}

void QCBoard_Upgrade::Select(int i) {
    // Keeps the indexing of the offers and markers below within the entries on show.
    if (i < 0 || i >= offeredCount) {
        return;
    }
    // Both are kept because the next click needs them: the index to hide the marker, the entry to
    // return it to the shop.
    selected = i;
    current = offered[static_cast<size_t>(i)];
    if (shop != nullptr) {
        shop->SetUpgradeLevel(*current, 1);
    }
    // Without services the entry is still bought and marked; only its pictures and text are left
    // as they were.
    EngineServices* app = engine != nullptr ? engine : GetServices();
    if (app != nullptr) {
        if (photo != nullptr) {
            photo->SetBackgroundImage(app->Images()->Find("mn09_char_" + current->object));
        }
        if (description != nullptr) {
            description->SetText(
                    app->Texts()->Get("mn09_desc_" + current->object + "_" + current->name));
        }
        if (medal != nullptr) {
            ImageRef image = app->Images()->Find("mn09_medal_" + current->name);
            if (image.IsEmpty()) {
                medal->Hide();
            } else {
                medal->SetBackgroundImage(image);
                // Shown explicitly, because an entry chosen earlier without a medal image may have
                // hidden it.
                medal->Show();
            }
        }
    }
    if (QCCandyWidget* marker = selectMarkers[static_cast<size_t>(i)]) {
        marker->Show();
    }
}
