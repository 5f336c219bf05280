#include "engine/app/QCEngine.h"

#include <filesystem>

#include "engine/app/InitResources.h"
#include "engine/base/LocTable.h"
#include "engine/base/TextVarStore.h"
#include "engine/base/XmlAccess.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/effects/EffectDefinitions.h"
#include "engine/effects/ParticleRegistry.h"
#include "engine/media/CursorManager.h"
#include "engine/media/ImageRegistry.h"
#include "engine/media/MusicManager.h"
#include "engine/media/QCFont.h"
#include "engine/media/SoundBank.h"
#include "engine/media/SquallDevice.h"
#include "engine/widgets/QCDialog.h"
#include "framework/base/PakInterface.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/StartupFailure.h"
#include "framework/core/WidgetManager.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "platform/win32/Threads.h"

QCEngine* EngineInstance = nullptr;
SquallDevice* SquallDeviceInstance = nullptr;
QCDialog* InputBlocker = nullptr;

QCEngine* GetEngine() { return EngineInstance; }
EngineServices* GetServices() { return EngineInstance; }

QCEngine::QCEngine(win32::HINSTANCE) {
    InstallDiagnostics(std::make_unique<Dovra::DeveloperDiagnostics>(*this));
    win32::CoInitialize(nullptr);

    // Every relative path of the program (archives, configuration) starts at the executable's
    // folder, which the framework found (a program whose path does not fit never gets here).
    if (!workingDirectory.empty()) {
        std::error_code ignored;
        std::filesystem::current_path(workingDirectory, ignored);
    }

    // The archives come before any file is read; a later archive's entry replaces an earlier
    // one's. A missing archive is no error: its files are then read from the disk.
    pakInterface = std::make_unique<Dovra::PakInterface>();
    pakInterface->MountArchive("loc.pak");
    pakInterface->MountArchive("data.pak");
    pakInterface->MountArchive("mod.pak", true);

    productName = "Vorlan1";
    windowTitle.clear();
    productVersion = "1.0";
    registryKey = "Qeldar Games\\Vorlan1";
    EngineInstance = this;
    screenWidth = 800;
    screenHeight = 600;

    cursorManager = std::make_unique<CursorManager>();
    SquallDeviceInstance = new SquallDevice();
    soundBank = std::make_unique<SoundBank>();
    musicManager = std::make_unique<MusicManager>();
    imageRegistry = std::make_unique<ImageRegistry>(this);
    fonts = std::make_unique<QCFont>(this);
    locTable = std::make_unique<LocTable>();
    textVariables = std::make_unique<TextVarStore>();
    particleSystems = std::make_unique<ParticleRegistry>();

    // The blocker starts hidden, like every engine widget, so it lets input through until shown.
    InputBlocker = new QCDialog(nullptr, this);
    InputBlocker->SetBounds(0, 0, 800, 600);
    widgetManager->AddChild(InputBlocker);

    // From here until the load is handed over, a document or image that cannot be read ends the
    // start (EndStartOnFailure).
    Dovra::StartupFailure::Take();
    Dovra::StartupFailure::Arm(true);
}

bool QCEngine::EndStartOnFailure() {
    const std::string failure = Dovra::StartupFailure::Take();
    if (failure.empty()) {
        return false;
    }
    Dovra::StartupFailure::Arm(false);
    quitRequested = true;
    ShowErrorBox(failure);
    Dovra::ExitNow(1);
    return true;
}

// The services themselves are dropped by the engine application's destructor, in its order.
EngineServices::~EngineServices() = default;

QCEngine::~QCEngine() {
    // The widget manager deletes every top-level widget (boards, dialogs, the input blocker)
    // while the services they use still exist.
    widgetManager->RemoveAllChildren(true, false);
    InputBlocker = nullptr;
    // The Init slots name the resource manager's fonts and image, which go with the framework.
    ClearInitResources();

    cursorManager.reset();
    textVariables.reset();
    locTable.reset();
    soundBank.reset();
    musicManager.reset();
    delete SquallDeviceInstance;
    SquallDeviceInstance = nullptr;
    particleSystems.reset();
    imageRegistry.reset();
    fonts.reset();
    FreeEffectDefinitions();
    // The archive reader goes last; it also clears the shared archive-reader slot.
    pakInterface.reset();
    if (EngineInstance == this) {
        EngineInstance = nullptr;
    }
}

void QCEngine::Initialize() {
    DovraAppBase::Initialize();
    if (quitting) {
        return;
    }
    ReadResourceList();
    if (!resourceManager->LoadGroup("Init")) {
        quitRequested = true;
        ReportResourceFailure(true);
        return;
    }
    ExtractInitResources(resourceManager);
    LoadEffectDefinitions();
    if (EndStartOnFailure()) {
        return;
    }
    SquallDeviceInstance->Init(invisibleWindow);
}

void QCEngine::LoadInBackground() {
    // This thread reads XML, so it initialises for it first.
    win32::CoInitialize(nullptr);

    std::unique_ptr<XmlDocument> config = XmlOpenFile("cfg\\cfg.xml");
    XmlNode configRoot = config ? config->selectSingleNode(u"root") : XmlNode();
    musicManager->Load(configRoot);
    soundBank->Load(configRoot);
    configRoot = XmlNode();
    config.reset();

    // Textures first: cursors name their images by registry id.
    std::unique_ptr<XmlDocument> ui = XmlOpenFile("cfg\\ui.xml");
    XmlNode uiRoot = ui ? ui->selectSingleNode(u"root") : XmlNode();
    imageRegistry->Load(uiRoot);
    fonts->Load(uiRoot);
    cursorManager->Load(uiRoot);
    cursorManager->SetMode("normal");
    cursorManager->DisableDrawing();
}

void QCEngine::OnLoadingFinished() {
    if (EndStartOnFailure()) {
        return;
    }
    Dovra::StartupFailure::Arm(false);
    DovraAppBase::OnLoadingFinished();
    cursorManager->EnableDrawing();
}

void QCEngine::OnFocusGained() {
    DovraAppBase::OnFocusGained();
    if (SquallDeviceInstance != nullptr) {
        SquallDeviceInstance->SetPaused(false);
    }
}

void QCEngine::OnFocusLost() {
    DovraAppBase::OnFocusLost();
    if (SquallDeviceInstance != nullptr) {
        SquallDeviceInstance->SetPaused(true);
    }
}

// A level built on the level-loading thread is handed over on the main thread, at the start of a
// loop step after that thread reported it done (DovraAppBase::TakeOverFinishedAppLoad).
bool QCEngine::AppLoadAwaitingHandOver() {
    return GameBoardInstance != nullptr && GameBoardInstance->IsLoading();
}

void QCEngine::HandOverAppLoad() { GameBoardInstance->OnLevelLoaded(); }

void QCEngine::DrawAfterWidgets(Dovra::Graphics* g) {
    DovraAppBase::DrawAfterWidgets(g);
    if (cursorManager) {
        cursorManager->Draw(g);
    }
}

void QCEngine::OnLevelLoadingStarted() {}
void QCEngine::OnLevelLoadingFinished() {}

void ShowInputBlocker() {
    QCEngine* engine = GetEngine();
    if (InputBlocker == nullptr || engine == nullptr) {
        return;
    }
    engine->widgetManager->RaiseChild(InputBlocker);
    InputBlocker->SetVisible(true);
}

void HideInputBlocker() {
    if (InputBlocker != nullptr) {
        InputBlocker->SetVisible(false);
    }
}

Dovra::Font* FindFont(const std::string& name) {
    QCEngine* engine = GetEngine();
    return engine != nullptr && engine->fonts ? engine->fonts->Find(name) : nullptr;
}
