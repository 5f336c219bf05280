/*
 * Shows floating texts over items from a fixed pool of parts. Activation hides the whole pool;
 * each popup then takes a hidden part, moves it to the marker of the target item, sets its text
 * and starts its effect with an event. ShowBonusPopup reaches the pool through BonusItemInstance
 * and does nothing while that is null or another kind of item.
 */
#include "game/cafe/QCItemBonus.h"

#include <cstdio>

#include "engine/scene/QCItemPart.h"
#include "game/base/BoardLinks.h"
#include "game/cafe/GameTables.h"

namespace {

constexpr int IDLE_TEXT_WIDTH = 100;

// Widens byte by byte, which is right for ASCII text only.
std::u16string Widen(const char* text) {
    std::u16string wide;
    for (const char* c = text; *c != '\0'; ++c) wide += static_cast<char16_t>(*c);
    return wide;
}

} // namespace

QCItemPart* FindHiddenPart(const QCItem& item, const std::string& partName) {
    for (const auto& part : item.parts) {
        if (part->name == partName && !part->IsShown()) {
            return part.get();
        }
    }
    return nullptr;
}

std::u16string MoneyPopupText(int amount) {
    char buffer[32];
    // 25 gives "$+25" through the forced sign; -25 gives "$-25" from the number's own minus, as
    // the '-' flag only aligns.
    std::snprintf(buffer, sizeof buffer, amount > 0 ? "$%+i" : "$%-i", amount);
    return Widen(buffer);
}

void QCItemBonus::Activate(bool on) {
    QCItem::Activate(on);
    if (!on) {
        return;
    }
    for (auto& part : parts) {
        part->PlayAnim("idle", false);
        part->SetText(u"$", IDLE_TEXT_WIDTH, POPUP_TEXT_HEIGHT);
        part->SetVisible(false);
    }
}

void QCItemBonus::ShowPopup(PopupKind kind, QCItem* item, int amount, const std::u16string& text) {
    if (amount == 0 || item == nullptr) {
        return;
    }
    const char* partName = kind == PopupKind::Money   ? "cash"
                           : kind == PopupKind::Bonus ? "bonus"
                                                      : nullptr;
    if (partName == nullptr) {
        return;
    }
    QCItemPart* popup = FindHiddenPart(*this, partName);
    QCItemPart* marker = item->FindPart(partName, 0);
    if (popup == nullptr || marker == nullptr) {
        return;
    }
    // Adds up to the marker's place: posX 300, offsX 10 and a marker offsX of -20 give 290.
    popup->offsX = item->posX + item->offsX + marker->offsX;
    popup->offsY = item->posY + item->offsY + marker->offsY;
    popup->scalePoint = marker->scalePoint;
    popup->SetText(kind == PopupKind::Money ? MoneyPopupText(amount) : text, POPUP_TEXT_WIDTH,
                   POPUP_TEXT_HEIGHT);
    popup->Show(true);
    popup->SetVisible(true);
    // The sign matters for money only: a bonus of -5 still sends "on_bonus".
    popup->SendEvent(kind == PopupKind::Bonus ? "on_bonus" : amount > 0 ? "on_cash" : "on_penalty");
}

std::unique_ptr<QCItem> CreateItemBonus() { return std::make_unique<QCItemBonus>(); }

void ShowBonusPopup(QCItem* item, int amount, const std::u16string& text) {
    if (auto* popups = dynamic_cast<QCItemBonus*>(BonusItemInstance)) {
        popups->ShowPopup(PopupKind::Bonus, item, amount, text);
    }
}
