#include "engine/QCEngine.h"

#include <ctime>
#include <filesystem>
#include <memory>

#include "framework/base/PakInterface.h"
#include "framework/base/StringHelpers.h"
#include "framework/core/ResourceManager.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "platform/win32/CRandom.h"
#include "platform/win32/Module.h"

QCEngine* EngineInstance = nullptr;

Dovra::Font* FONT_ARIAL10 = nullptr;
Dovra::Font* FONT_ARIAL6 = nullptr;
Dovra::Font* FONT_ARIAL8 = nullptr;
Dovra::Font* FONT_DEFAULT = nullptr;
Dovra::SharedImageHandle* GFX_GAME_GROUND = nullptr;

QCEngine* GetEngine() { return EngineInstance; }

QCEngine::QCEngine() {
    InstallDiagnostics(std::make_unique<Dovra::DeveloperDiagnostics>(*this));

    // Every relative path of the program (archives, configuration) starts at the executable's
    // folder.
    char exe[260] = {};
    win32::GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string folder = Dovra::DirectoryPart(exe, false);
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::current_path(folder, ignored);
    }

    // The archives come before any file is read; a later archive's entry replaces an earlier
    // one's. A missing archive is no error: its files are then read from the disk.
    pakInterface = new Dovra::PakInterface();
    pakInterface->MountArchive("loc.pak");
    pakInterface->MountArchive("data.pak");
    pakInterface->MountArchive("mod.pak");

    productName = "Vorlan1";
    windowTitle.clear();
    productVersion = "1.0";
    registryKey = "Qeldar Games\\Vorlan1";
    EngineInstance = this;
    screenWidth = 800;
    screenHeight = 600;
}

QCEngine::~QCEngine() {
    // The ground image's handle goes before the shared images it refers to.
    delete GFX_GAME_GROUND;
    GFX_GAME_GROUND = nullptr;
    // The archive reader goes last among the engine's services.
    delete pakInterface;
    pakInterface = nullptr;
    if (EngineInstance == this) {
        EngineInstance = nullptr;
    }
}

void QCEngine::Initialize() {
    DovraAppBase::Initialize();
    if (quitting) {
        return;
    }
    win32::srand(static_cast<unsigned>(std::time(nullptr)));
    ReadResourceList();
    if (!resourceManager->LoadGroup("Init")) {
        quitRequested = true;
        ReportResourceFailure(true);
        return;
    }
    ExtractInitResources();
}

bool QCEngine::ExtractInitResources() {
    try {
        FONT_ARIAL10 = resourceManager->FontOrThrow("FONT_ARIAL10");
        FONT_ARIAL6 = resourceManager->FontOrThrow("FONT_ARIAL6");
        FONT_ARIAL8 = resourceManager->FontOrThrow("FONT_ARIAL8");
        FONT_DEFAULT = resourceManager->FontOrThrow("FONT_DEFAULT");
        GFX_GAME_GROUND =
                new Dovra::SharedImageHandle(resourceManager->ImageOrThrow("GFX_GAME_GROUND"));
    } catch (const Dovra::ResourceManagerException&) {
        return false;
    }
    return true;
}

void QCEngine::OnLoadingFinished() { DovraAppBase::OnLoadingFinished(); }

void QCEngine::LoadInBackground() { DovraAppBase::LoadInBackground(); }

void QCEngine::OnFocusGained() { DovraAppBase::OnFocusGained(); }

void QCEngine::OnFocusLost() { DovraAppBase::OnFocusLost(); }

bool QCEngine::DoLoopIteration(bool* updated) {
    // The play board's per-iteration work runs here once it exists; then the framework's step,
    // whose result is returned unchanged.
    return DovraAppBase::DoLoopIteration(updated);
}

void QCEngine::DrawAfterWidgets(Dovra::Graphics* g) { DovraAppBase::DrawAfterWidgets(g); }

void QCEngine::OnLevelLoadingStarted() {}
void QCEngine::OnLevelLoadingFinished() {}
