/*
 * Reaches the boss's hands through BossInstance, giving null for any other walker.
 */
#include "game/ProductHands.h"

#include "engine/QCItem.h"
#include "game/GameTables.h"

QIProductHands* BossHands() { return dynamic_cast<QIProductHands*>(BossInstance); }

QIProductHands* HandsOfBoss(const QCItem* walker) {
    if (walker == nullptr || walker != BossInstance) {
        return nullptr;
    }
    return BossHands();
}
