#pragma once
// What the status bubble and the two bars share: their colours and how each finds its person.
//
// Rules kept here:
// - An object named `ownPrefix` + a suffix links to the scene item `personPrefix` + the same
//   suffix, when that item is a person (a status source); the object then takes the person's
//   position, so its parts sit relative to the person.
// - A person that is missing or is not a status source leaves the object unlinked; the debugger
//   log names the object, and an unlinked object shows nothing.

#include <cstdint>
#include <string>

class QCItem;
class QIStatSrc;

// Bar colours, 0xAARRGGBB.
namespace status_color {
constexpr uint32_t GREEN = 0xFF70F044u;
constexpr uint32_t YELLOW = 0xFFF9EF4Du;
constexpr uint32_t RED = 0xFFFB2626u;
constexpr uint32_t FREEZE = 0xFF47D6FFu;
} // namespace status_color

struct StatusLink {
    QCItem* person = nullptr;
    QIStatSrc* source = nullptr;
};

// The link of `self` when its name starts with ownPrefix; an empty link otherwise.
StatusLink LinkStatusPerson(QCItem& self, const std::string& ownPrefix,
                            const std::string& personPrefix);
