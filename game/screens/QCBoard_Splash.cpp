/*
 * Shows a row of picture pages over black and then brings up the menus. Pages are collected while
 * the dialog loads, and acquiring the images takes the focus and shows the first one. Update
 * watches the current page and moves on once it has been seen and has gone invisible, whether by
 * itself or by a key. Releasing the images gives the cursor back and opens the menu boards.
 */
#include "game/screens/QCBoard_Splash.h"

#include "engine/base/EngineServices.h"
#include "engine/media/CursorManager.h"
#include "engine/media/QCTexture.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Graphics.h"
#include "game/base/GameServices.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Menu.h"

QCBoard_Splash::QCBoard_Splash(EngineServices* engine, const XmlNode& root)
    : QCDialog(nullptr, engine), game(dynamic_cast<GameServices*>(engine)) {
    LoadNamed(root, "splash");
    if (pages.empty()) {
        LogUiProblem("dialog 'splash': no page with a picture; the splash waits for a key");
    }
}

QCBoard_Splash::~QCBoard_Splash() = default;

void QCBoard_Splash::AddNamedChild(const std::string& childName, QCCandyWidget* child) {
    // Hidden before the texture test, so that children that never become pages stay hidden too.
    child->SetVisible(false);
    QCTexture* texture = child->GetNormalTexture();
    if (texture != nullptr && !texture->IsEmpty()) {
        pages.push_back(child);
    }
    QCCandyWidget::AddNamedChild(childName, child);
}

QCCandyWidget* QCBoard_Splash::CurrentPage() const {
    if (currentPage < 0 || currentPage >= static_cast<int>(pages.size())) {
        return nullptr;
    }
    return pages[static_cast<size_t>(currentPage)];
}

void QCBoard_Splash::Draw(Dovra::Graphics* g) {
    g->SetColor(Dovra::RgbaColor(0, 0, 0, 255));
    g->FillRectangle(0, 0, width, height);
}

void QCBoard_Splash::AcquireImages() {
    QCDialog::AcquireImages();
    if (engine->Cursors()) {
        engine->Cursors()->DisableDrawing();
    }
    if (engine->widgetManager) {
        engine->widgetManager->MoveFocusTo(this);
    }
    if (QCCandyWidget* page = CurrentPage()) {
        page->Show();
    }
}

void QCBoard_Splash::Update() {
    QCDialog::Update();
    if (!visible) {
        return;
    }
    QCCandyWidget* page = CurrentPage();
    if (page != nullptr && page->visible) {
        pageSeen = true;
    }
    // Being invisible ends a page only after it was seen visible; otherwise a page that is not yet
    // visible after Show would be skipped.
    if (pageSeen && (page == nullptr || !page->visible)) {
        NextPage();
    }
}

void QCBoard_Splash::OnKeyDown(int) {
    if (QCCandyWidget* page = CurrentPage()) {
        page->SetVisible(false);
    }
    // Set even if the page was never seen, so the next update moves on. Without pages this is the
    // only thing that ends the splash.
    pageSeen = true;
}

void QCBoard_Splash::NextPage() {
    // With 3 pages, index 2 gives 2 + 1 >= 3 and the splash ends; with none, 0 + 1 >= 0 ends it at
    // once.
    if (currentPage + 1 >= static_cast<int>(pages.size())) {
        Hide();
        return;
    }
    ++currentPage;
    pages[static_cast<size_t>(currentPage)]->Show();
    // The new page has to be seen in its own right before its end can count.
    pageSeen = false;
}

void QCBoard_Splash::ReleaseImages() {
    QCDialog::ReleaseImages();
    if (engine->Cursors()) {
        engine->Cursors()->EnableDrawing();
    }
    if (engine->widgetManager) {
        engine->widgetManager->MoveFocusTo(nullptr);
    }
    if (game->menuBoard != nullptr) {
        game->menuBoard->Show();
    }
    if (game->mainMenuBoard != nullptr) {
        game->mainMenuBoard->Show();
    }
}
