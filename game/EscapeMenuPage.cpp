/*
 * Looks up the escape menu and its page by name, passing null through when either is absent.
 */
#include "game/EscapeMenuPage.h"

#include "engine/QCDialog.h"
#include "framework/core/WidgetContainer.h"

QCDialog* FindEscapeMenu(const Dovra::WidgetContainer& topLevel) {
    for (Dovra::Widget* widget : topLevel.Children()) {
        // Widgets that are not dialogs cast to null and are skipped.
        auto* dialog = dynamic_cast<QCDialog*>(widget);
        if (dialog != nullptr && dialog->name == "escape_menu") {
            return dialog;
        }
    }
    return nullptr;
}

QCCandyWidget* EscapeMenuPage(const QCDialog* escapeMenu) {
    return escapeMenu != nullptr ? escapeMenu->FindChild("escape_dlg") : nullptr;
}
