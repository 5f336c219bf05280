/*
 * Holds the level object pointers, null until set, and the cooking animation names.
 */
#include "game/cafe/GameTables.h"

QCItem* BossInstance = nullptr;
QCItem* BonusItemInstance = nullptr;

const char* const CookingAnimations[COOKING_ANIMATION_COUNT] = {
        "cooking_idle", "cooking_process_01", "cooking_process_02", "cooking_process_03"};
