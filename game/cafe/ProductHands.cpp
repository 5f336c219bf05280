/*
 * Reaches the boss's hands by a cast across from QCItem, null when that item has none.
 */
#include "game/cafe/ProductHands.h"

#include "engine/scene/QCItem.h"
#include "game/cafe/GameTables.h"

QIProductHands* BossHands() { return dynamic_cast<QIProductHands*>(BossInstance); }

QIProductHands* HandsOfBoss(const QCItem* walker) {
    if (walker == nullptr || walker != BossInstance) {
        return nullptr;
    }
    return BossHands();
}
