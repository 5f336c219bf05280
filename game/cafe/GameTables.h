#pragma once
// The game's tables that exist before the program starts: the level objects published under a
// name, and the animations a worker cooks with.

class QCItem;

// The level's objects named "boss" and "bonus"; set when a level loads, cleared when it unloads.
extern QCItem* BossInstance;
extern QCItem* BonusItemInstance;

constexpr int COOKING_ANIMATION_COUNT = 4;
extern const char* const CookingAnimations[COOKING_ANIMATION_COUNT];
