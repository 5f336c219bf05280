#pragma once
// The scene's popup item (class key "item_bonus", published as the scene's "bonus" item): its
// parts named "cash" and "bonus" are a pool of floating texts shown over a client that paid or
// an item that gave a bonus.
//
// Rules kept here:
// - A popup takes the first part of its kind that is not shown, placed at the item's position +
//   the item's offset + the offset of the item's own first part of that name (the marker), with
//   the marker's scale point. While every part of a kind is shown, further popups of that kind are
//   skipped; the parts hide themselves through their effects.
// - A popup part is in use from the moment it is taken: it is shown at once, so popups of the
//   same frame use different parts.
// - Money reads "$+25" or "$-25" (event "on_cash" or "on_penalty"); an amount of 0, a missing
//   item, part or marker shows nothing.

#include <memory>
#include <string>

#include "engine/scene/QCItem.h"

enum class PopupKind : int { Money = 0, Bonus = 1 };

// The box a popup's text is drawn into, from the popup's place to the right and down.
constexpr int POPUP_TEXT_WIDTH = 204;
constexpr int POPUP_TEXT_HEIGHT = 30;

class QCItemBonus : public QCItem {
public:
    void Activate(bool on) override;
    void ShowPopup(PopupKind kind, QCItem* item, int amount, const std::u16string& text);
};

// The first part of that name that is not shown, or null when all are shown.
QCItemPart* FindHiddenPart(const QCItem& item, const std::string& partName);
// "$+25" / "$-25".
std::u16string MoneyPopupText(int amount);

std::unique_ptr<QCItem> CreateItemBonus();
