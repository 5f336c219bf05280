#pragma once
// Finding the escape menu from the menu boards: it is a top-level dialog of the widget manager
// named "escape_menu" (built and owned by the play board), and its book page is its child
// "escape_dlg". Help closes back to that page while a level is played.

class QCDialog;
class QCCandyWidget;
namespace Dovra {
class WidgetContainer;
} // namespace Dovra

// The top-level dialog named "escape_menu", or null.
QCDialog* FindEscapeMenu(const Dovra::WidgetContainer& topLevel);
// Its page "escape_dlg", or null (also for a null menu).
QCCandyWidget* EscapeMenuPage(const QCDialog* escapeMenu);
