#pragma once
// What the menu boards share when they capture their children by name and match button clicks:
// a child looked up in a page that may be missing, cast to the kind the board needs (null when it
// is missing or of another kind), and the test that a click came from a captured button.

#include <cstdint>
#include <string>

#include "engine/widgets/QCCandyWidget.h"

// The child `name` of `page` as a T, or null (no page, no such child, another kind of widget).
template <typename T>
T* ChildAs(const QCCandyWidget* page, const std::string& name) {
    return page != nullptr ? dynamic_cast<T*>(page->FindChild(name)) : nullptr;
}

// True when the button exists and the click came from it (dialog buttons carry their address as
// their id).
inline bool IsButton(intptr_t id, const void* button) {
    return button != nullptr && id == reinterpret_cast<intptr_t>(button);
}

// Visibility and enabling of a child that may be missing.
inline void SetVisibleIf(QCCandyWidget* widget, bool visible) {
    if (widget != nullptr) {
        widget->SetVisible(visible);
    }
}
inline void SetDisabledIf(QCCandyWidget* widget, bool disabled) {
    if (widget != nullptr) {
        widget->SetDisabled(disabled);
    }
}
