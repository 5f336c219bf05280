#include "game/QCEngine3.h"

#include "framework/base/StringHelpers.h"

QCEngine3* EngineGameInstance = nullptr;

QCEngine3::QCEngine3() {
    productName = "Tovina Cafe";
    windowTitle.clear();
    productVersion = "1.0";
    registryKey = "Qeldar Games\\Tovina Cafe";
}

QCEngine3::~QCEngine3() = default;

void QCEngine3::Initialize() {
    adopt3DWhenAdvised = true;
    // Updates are paced by the display's refresh rate, with fractional updates in between.
    refreshPacedUpdates = true;
    // The text table and the player profile come with the game's own start-up; until then the
    // window is titled after the product.
    if (windowTitle.empty()) {
        windowTitle = Dovra::Widen(productName);
    }
    QCEngine::Initialize();
}

void QCEngine3::OnLoadingFinished() { QCEngine::OnLoadingFinished(); }

void QCEngine3::LoadInBackground() { QCEngine::LoadInBackground(); }
