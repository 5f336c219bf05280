#pragma once
// The two hands of the café's boss as the clients, the pick-up objects and the status bubbles see
// them: a first and a second hand, each a product mask (game/clients/Products.h), "wash" or empty.
// The boss implements it; tests give a fake boss.

#include <string>

class QCItem;

class QIProductHands {
public:
    virtual const std::string& GetFirstItem() const = 0;
    virtual const std::string& GetSecondItem() const = 0;
    virtual void SetFirstItem(const std::string& product) = 0;
    virtual void SetSecondItem(const std::string& product) = 0;

protected:
    ~QIProductHands() = default;
};

// The hands of the scene's boss (BossInstance), or null when the level has no boss or its boss
// has no hands.
QIProductHands* BossHands();
// The hands of a walker that is the scene's boss, or null for any other walker.
QIProductHands* HandsOfBoss(const QCItem* walker);
