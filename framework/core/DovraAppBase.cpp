// Construction, Initialize, Run, Quit, the destructor, the single-instance rule and the command line.
//
// Order matters throughout: the second instance must stop before any window exists, Quit runs
// once and only on the main thread (other threads just raise quitRequested), and the destructor
// waits for the loading thread before it tears anything down.

#include "framework/core/DovraAppBase.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "framework/base/MersenneTwister.h"
#include "framework/base/PakInterface.h"
#include "framework/base/StringHelpers.h"
#include "framework/base/SystemInfo.h"
#include "framework/core/DSoundManager.h"
#include "framework/core/Dialog.h"
#include "framework/core/MusicInterface.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/D3DInterface.h"
#include "framework/render/DDInterface.h"
#include "framework/render/ImageLib.h"
#include "platform/win32/CRandom.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Module.h"
#include "platform/win32/Notify.h"
#include "platform/win32/Process.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Sync.h"
#include "platform/win32/SystemMetrics.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"

namespace Dovra {

DovraAppBase* AppInstance = nullptr;
DovraAppBase* CrashCatcherApp = nullptr;

namespace {

// Libraries loaded by the constructor and kept for the whole process.
win32::HMODULE VersionLibrary = nullptr;
win32::HMODULE DDrawLibrary = nullptr;
win32::HMODULE DSoundLibrary = nullptr;
win32::FARPROC GetLastInputInfoProc = nullptr;

// The two hand cursors, 32 x 32 monochrome. AND plane 1 = transparent, XOR plane 1 = white
// (where AND is 0). Drawn from a small outline so the planes stay readable here.
const char* const HandShape[32] = {
        "          XX                    ", "         X..X                   ",
        "         X..X                   ", "         X..X                   ",
        "         X..XXX                 ", "         X..X..XXX              ",
        "         X..X..X..XX            ", "         X..X..X..X.X           ",
        "      XX X..X..X..X..X          ", "     X..XX........X..X          ",
        "     X...X...........X          ", "      X..............X          ",
        "       X.............X          ", "       X............X           ",
        "        X...........X           ", "        X..........X            ",
        "         X.........X            ", "         X.........X            ",
        "         XXXXXXXXXXX            ",
};
const char* const DragShape[32] = {
        "                                ", "                                ",
        "                                ", "                                ",
        "                                ", "                                ",
        "           XX XX XX             ", "          X..X..X..XX           ",
        "          X........X.X          ", "         XX..........X          ",
        "        X.X..........X          ", "        X............X          ",
        "         X...........X          ", "          X.........X           ",
        "          X.........X           ", "           X........X           ",
        "           X........X           ", "           XXXXXXXXXX           ",
};

void BuildCursorPlanes(const char* const shape[32], uint8_t andPlane[128], uint8_t xorPlane[128]) {
    for (int i = 0; i < 128; ++i) {
        andPlane[i] = 0xFF;
        xorPlane[i] = 0x00;
    }
    for (int y = 0; y < 32; ++y) {
        const char* row = shape[y];
        if (!row) {
            continue;
        }
        for (int x = 0; x < 32 && row[x]; ++x) {
            int byte = y * 4 + x / 8;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            if (row[x] == 'X') {
                andPlane[byte] &= static_cast<uint8_t>(~bit); // black outline
            } else if (row[x] == '.') {
                andPlane[byte] &= static_cast<uint8_t>(~bit); // white inside
                xorPlane[byte] |= bit;
            }
        }
    }
}

win32::HCURSOR MakeCursor(const char* const shape[32], int hotX, int hotY) {
    uint8_t andPlane[128];
    uint8_t xorPlane[128];
    BuildCursorPlanes(shape, andPlane, xorPlane);
    return win32::CreateCursor(nullptr, hotX, hotY, 32, 32, andPlane, xorPlane);
}

// A path is relative when it is shorter than two characters, or has neither a drive colon as
// second character nor a separator as third; on this platform a leading '/' is absolute too.
bool IsRelativePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return false;
    }
    if (path.size() < 2) {
        return true;
    }
    return path[1] != ':' && (path.size() < 3 || path[2] != '\\');
}

} // namespace

namespace {

// Why the program cannot start from where it lies (its path does not fit); empty when it can. Found
// while the application object is built, told by Initialize.
std::string ProgramPathError;

} // namespace

[[noreturn]] void ExitNow(int code) {
    if (AppInstance) {
        AppInstance->RestoreDesktopMode();
        // Background threads poll this; give the cursor thread a moment so it is not inside the
        // application object while static objects go away.
        AppInstance->quitting = true;
        for (int i = 0; i < 50 && AppInstance->cursorThreadRunning; ++i) {
            win32::Sleep(10);
        }
        // A loading thread that has finished its work is collected, so no finished thread is
        // left unjoined at exit; one still loading is left to the exit.
        std::thread& loading = AppInstance->loadingThread;
        if (AppInstance->loadingDone && loading.joinable() &&
            loading.get_id() != std::this_thread::get_id()) {
            loading.join();
        }
    }
    std::fflush(nullptr);
    std::exit(code);
}

DovraAppBase::DovraAppBase() {
    // The settings' refusals are told as met by a running program until it closes.
    win32::SetSettingsClosing(false);
    // The one application object, also the registry that new images join.
    AppInstance = this;
    CurrentImageRegistry = this;
    AppFontHost = this;

    // The libraries the program needs; the display and sound libraries being there is what
    // "DirectX available" means.
    VersionLibrary = win32::LoadLibraryA("version.dll");
    DDrawLibrary = win32::LoadLibraryA("ddraw.dll");
    DSoundLibrary = win32::LoadLibraryA("dsound.dll");
    if (win32::HMODULE user32 = win32::LoadLibraryA("user32.dll")) {
        GetLastInputInfoProc = win32::GetProcAddress(user32, "GetLastInputInfo");
    }
    ImageLib::LoadJ2KCodec();

    // No single-instance mutex or notify message yet; one instance is the rule.
    instanceMutex = nullptr;
    notifyMessageId = 0;
    singleInstance = true;

    // The version and the working folder come from the executable itself.
    char modulePath[256] = {};
    const win32::DWORD length = win32::GetModuleFileNameA(nullptr, modulePath, sizeof modulePath);
    if (length >= sizeof modulePath) {
        // A path cut short names another folder, where another data.pak may lie: Initialize stops.
        ProgramPathError = "The program's path is too long (more than " +
                           std::to_string(sizeof modulePath - 1) +
                           " characters). Move the game to a folder with a shorter path.";
    } else {
        ProgramPathError.clear();
        std::string path = modulePath;
        productVersion = ReadVersionResource(path);
        workingDirectory = DirectoryPart(path, false);
    }

    // Members keep their declared defaults; the time stamps and tables are filled here.
    startTick = win32::GetTickCount();
    lastPresentTime = win32::timeGetTime();
    presentNotBefore = lastPresentTime;
    for (int i = 0; i < 512; ++i) {
        addClampTable[i] = static_cast<uint8_t>(i < 256 ? i : 255);
    }
    aspectRatio.SetReduced(4, 3);

    // The built-in texts of dialogs and of the update check (data may replace them).
    SetString("DIALOG_BUTTON_OK", u"OK");
    SetString("DIALOG_BUTTON_CANCEL", u"CANCEL");
    SetString("UPDATE_CHECK_TITLE", u"Update Check");
    SetString("UPDATE_CHECK_BODY",
              u"Checking if there are any updates available for this product ...");
    SetString("UP_TO_DATE_TITLE", u"Up to Date");
    SetString("UP_TO_DATE_BODY", u"There are no updates available for this product at this time.");
    SetString("NEW_VERSION_TITLE", u"New Version");
    SetString("NEW_VERSION_BODY",
              u"There is an update available for this product.  Would you like to visit the web "
              u"site to download it?");

    // The default demo file, relative to the data folder once that is known.
    demoFilePrefix = "dovraapp";
    demoPath = demoFilePrefix + ".dmo";

    widgetManager = new WidgetManager(this);
    resourceManager = new ResourceManager(this);

    // A tablet's display cannot flip in full screen: frames are copied instead.
    if (win32::GetSystemMetrics(win32::SM_TABLETPC) != 0) {
        isTabletPC = true;
        flipInFullScreen = false;
    }

    // Last: only a fully built application is described in a crash report.
    CrashCatcherApp = this;

    // A program whose path does not fit stops here, before a derived application changes into
    // the folder its cut-off path names or opens a file there.
    if (!ProgramPathError.empty()) {
        std::fprintf(stderr, "%s\n", ProgramPathError.c_str());
        std::fflush(stderr);
        ShowErrorBox(ProgramPathError);
        ExitNow(1);
    }
}

void DovraAppBase::Initialize() {
    // The thread that initialises is the main thread; a quit during construction ends here.
    mainThreadId = win32::GetCurrentThreadId();
    if (quitting) {
        return;
    }
    // Without the display or sound library the program cannot run.
    if (!DDrawLibrary || !DSoundLibrary) {
        std::u16string text = GetString("APP_REQUIRES_DIRECTX",
                                        u"This application requires DirectX to run. The DirectX "
                                        u"runtime can be obtained from your system vendor's "
                                        u"support site.");
        std::u16string caption = GetString("YOU_NEED_DIRECTX", u"You need DirectX");
        win32::MessageBoxW(nullptr, text.c_str(), caption.c_str(), win32::MB_ICONERROR);
        ExitNow(1);
    }

    OnInitStart();
    LoadSettings();

    // The data folder, and the demo file inside it.
    if (IsWindowsMajor6OrLater()) {
        SetDataFolderFromShell();
        if (IsRelativePath(demoPath)) {
            demoPath = GetDataFolder() + demoPath;
        }
    }

    // Command-line options; a screen saver may run beside another instance.
    if (!commandLineRead) {
        ReadCommandLine();
    }
    diagnostics->ApplyStartOptions();
    if (screenSaverMode) {
        singleInstance = false;
    }

    // Relative paths start at the executable's folder unless a subclass takes the change over.
    if (!InterceptDirectoryChange(workingDirectory) && !workingDirectory.empty()) {
        std::error_code ignored;
        std::filesystem::current_path(workingDirectory, ignored);
    }

    // The single-instance rule: the second instance stops here, before any window, having
    // written nothing the running copy or the player relies on.
    const std::u16string notifyName = u"Notify" + Widen(productName);
    notifyMessageId = win32::RegisterWindowMessageW(notifyName.c_str());
    instanceMutex =
            win32::CreateMutexW(nullptr, win32::TRUE, (Widen(productName) + u"Mutex").c_str());
    const bool lockHeldElsewhere = win32::GetLastError() == win32::ERROR_ALREADY_EXISTS;
    if (lockHeldElsewhere) {
        OnSecondInstance();
    } else if (instanceMutex == nullptr && singleInstance) {
        // Only a running copy stops a start. A lock that cannot be made (no place of the player's
        // own for it, which another user may have spoiled) keeps no one from playing: the copy
        // runs, the files it keeps guard themselves against a second copy, and the log says so.
        win32::OutputDebugStringA((productName +
                                   ": warning: the single-instance lock cannot be made, so a "
                                   "second copy cannot be refused; running without it (" +
                                   win32::NamedMutexFailure() + ")\n")
                                          .c_str());
    }
    if (instanceMutex != nullptr && !lockHeldElsewhere) {
        // The holder of the lock is the one a later start asks to come to the front, even when
        // a start that lost the lock to it registered the message first.
        win32::ClaimNotify(notifyName);
    }
    MarkRunInProgress();

    randomSeed = win32::GetTickCount();
    SeedRandom(randomSeed);

    // A demo to play must be readable, or the start ends here.
    if (playingDemo) {
        std::string error;
        if (!diagnostics->ReadDemoFile(error)) {
            playingDemo = false;
            ShowErrorBox(error);
            ExitNow(1);
        }
    }

    // The C run time's generator of this (the main) thread follows the run's seed too, so a demo,
    // which holds the seed, repeats every draw of both generators. A worker thread that draws
    // seeds its own from the run's seed and its job's number (WorkerThreadSeed).
    win32::srand(randomSeed);

    // Window classes and the invisible window, in their wide forms.
    unicodeWindows = true;
    RegisterWindowClasses();
    invisibleWindow =
            win32::CreateWindowExW(0, u"InvisWindow", windowTitle.c_str(), 0, 0, 0, 0, 0, nullptr,
                                   nullptr, win32::GetModuleHandleA(nullptr), nullptr);
    win32::SetWindowLongPtrW(invisibleWindow, win32::GWLP_USERDATA,
                             reinterpret_cast<win32::LONG_PTR>(this));

    // The two cursors of the program's own: a pointing hand and a dragging hand.
    handCursor = MakeCursor(HandShape, 11, 4);
    dragCursor = MakeCursor(DragShape, 15, 10);

    OnBeforeWindowSetup();
    widgetManager->SetScreenMapping(IntRect{0, 0, screenWidth, screenHeight},
                                    IntRect{0, 0, screenWidth, screenHeight});

    // A window that does not fit the desktop's work area becomes full screen.
    if (windowedMode && !desktopModeSwitched &&
        (screenWidth >= win32::GetSystemMetrics(win32::SM_CXFULLSCREEN) ||
         screenHeight >= win32::GetSystemMetrics(win32::SM_CYFULLSCREEN))) {
        windowedMode = false;
        fullScreenForced = true;
    }

    // Nothing sets desktopModeSwitched; the switch itself lives with the window code.

    CreateMainWindow();

    if (playingDemo) {
        diagnostics->DemoTakeDisplayCommand();
    }

    // Sound (silent with -nosound), then music, each at its saved level.
    if (!soundManager) {
        soundManager = new DSoundManager(noSound ? nullptr : mainWindow, useFmod);
    }

    SetEffectsLevel(effectsLevel);
    musicInterface = MakeMusicInterface(invisibleWindow);
    SetMusicLevel(musicLevel);

    // A screen saver hides the cursor.
    if (screenSaverMode) {
        SelectCursor(CURSOR_HIDDEN);
    }

    OnInitDone();
    initialized = true;
}

// The common application-data folder comes from the shell library (shfolder on older systems);
// without either, the data folder stays empty and files go relative to the working directory.
void DovraAppBase::SetDataFolderFromShell() {
    using FolderPathProc = win32::HRESULT (*)(win32::HWND, int, win32::HANDLE, win32::DWORD, char*);
    for (const char* name : {"shell32.dll", "shfolder.dll"}) {
        win32::HMODULE library = win32::LoadLibraryA(name);
        if (!library) {
            continue;
        }
        auto proc = reinterpret_cast<FolderPathProc>(
                win32::GetProcAddress(library, "SHGetFolderPathA"));
        if (!proc) {
            win32::FreeLibrary(library);
            continue;
        }
        char folder[260] = {};
        const win32::HRESULT found = proc(nullptr, win32::CSIDL_COMMON_APPDATA, nullptr, 0, folder);
        win32::FreeLibrary(library);
        if (found < 0 || folder[0] == '\0') {
            // A folder that cannot be had (no home folder, a folder on its way that may not be
            // used, a path that does not fit) is no reason to write at the root instead: the run
            // keeps no data folder, so nothing is cached or recorded there.
            std::string named;
            std::string why = win32::CheckDataHomeFolder(named);
            if (why.empty()) {
                why = named + ": its path is longer than " + std::to_string(win32::MAX_PATH - 1) +
                      " characters";
            }
            win32::OutputDebugStringA((productName +
                                       ": the application-data folder cannot be had (" + why +
                                       "); nothing is cached or recorded this run.\n")
                                              .c_str());
            SetDataFolder("");
            return;
        }
        SetDataFolder(StripTrailingSeparator(folder) + "\\" + companyFolder + "\\" + productName +
                      "\\");
        return;
    }
}

void DovraAppBase::RegisterWindowClasses() {
    win32::WNDCLASSW windowClass{};
    windowClass.style = win32::CS_DBLCLKS;
    windowClass.lpfnWndProc = &DovraAppBase::WindowProc;
    windowClass.hInstance = win32::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = u"MainWindow";
    win32::RegisterClassW(&windowClass);
    windowClass.style = 0;
    windowClass.lpszClassName = u"InvisWindow";
    win32::RegisterClassW(&windowClass);
}

void DovraAppBase::OnSecondInstance() {
    if (!singleInstance) {
        return;
    }
    if (notifyMessageId != 0) {
        win32::PostMessageA(win32::HWND_BROADCAST, notifyMessageId, 0, 0);
    }
    // The player who started it sees why nothing opened; the running game comes to the front.
    std::fprintf(stderr, "%s is already running on this display.\n", productName.c_str());
    std::fflush(stderr);
    ExitNow(0);
}

void DovraAppBase::OnInstanceNotify(uint32_t wparam, int32_t) {
    if (wparam != 0 || !mainWindow) {
        return;
    }
    win32::WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (win32::GetWindowPlacement(mainWindow, &placement) &&
        placement.showCmd == win32::SW_SHOWMINIMIZED) {
        win32::ShowWindow(mainWindow, win32::SW_RESTORE);
    }
    win32::SetForegroundWindow(mainWindow);
}

void DovraAppBase::ReadCommandLine() {
    std::string line = win32::GetCommandLineA();
    size_t pos = 0;
    if (!line.empty() && line[0] == '"') {
        size_t close = line.find('"', 1);
        if (close == std::string::npos) {
            commandLineRead = true;
            return;
        }
        pos = close + 1;
    }
    size_t blank = line.find(' ', pos);
    if (blank != std::string::npos) {
        ProcessArguments(line.substr(blank + 1));
    }
    commandLineRead = true;
}

void DovraAppBase::ProcessArguments(const std::string&) {}

void DovraAppBase::ApplyCommandOption(const std::string& name, const std::string& value) {
    if (name == "-play") {
        playingDemo = true;
        recordingDemo = false;
    } else if (name == "-record") {
        recordingDemo = true;
        playingDemo = false;
    } else if (name == "-demofile") {
        demoPath = value;
        if (IsRelativePath(demoPath)) {
            demoPath = GetDataFolder() + demoPath;
        }
    } else if (name == "-screensaver") {
        screenSaverMode = true;
    } else if (name == "-changedir") {
        workingDirectory = value;
    } else if (name == "-recnum" || name == "-playnum") {
        diagnostics->SelectNumberedDemo(name == "-recnum", std::atoi(value.c_str()));
    } else if (name == "-crash") {
        // The crash test belongs to the developer tools; the option is accepted and changes
        // nothing.
    } else {
        ShowErrorBox(GetString("INVALID_COMMANDLINE_PARAM", u"Invalid command line parameter: ") +
                     Widen(name));
        ExitNow(1);
    }
}

void DovraAppBase::Run() {
    if (quitting) {
        return;
    }

    StartCursorThread();
    if (autoStartLoading) {
        StartLoadingThread();
    }

    win32::ShowWindow(mainWindow, win32::SW_SHOW);
    win32::SetFocus(mainWindow);
    win32::timeBeginPeriod(1);

    uint32_t start = win32::timeGetTime();
    running = true;
    lastInputTime = start;
    lastTimerTick = start;

    // The main loop; afterwards the deferred deletes run and the loading thread is waited for.
    LoopUntilShutdown();
    ProcessDeferredDeletes();
    running = false;
    BlockUntilLoaded();

    // The run's statistics, for the debugger log.
    char line[128];
    uint32_t now = win32::timeGetTime();
    std::snprintf(line, sizeof line, "Seconds       = %g\r\n",
                  static_cast<double>(now - start) / 1000.0);
    win32::OutputDebugStringA(line);
    std::snprintf(line, sizeof line, "Sleep Count   = %d\r\n", sleepCount);
    win32::OutputDebugStringA(line);
    std::snprintf(line, sizeof line, "Update Count  = %d\r\n", updatesRun);
    win32::OutputDebugStringA(line);
    std::snprintf(line, sizeof line, "Draw Count    = %d\r\n", drawCount.load());
    win32::OutputDebugStringA(line);
    std::snprintf(line, sizeof line, "Draw Time     = %d\r\n", drawTimeTotal);
    win32::OutputDebugStringA(line);
    std::snprintf(line, sizeof line, "Screen Blt    = %d\r\n", lastPresentDuration);
    win32::OutputDebugStringA(line);
    if (drawTimeMicros + lastPresentMicros > 0) {
        std::snprintf(line, sizeof line, "Avg FPS       = %d\r\n",
                      static_cast<int>(static_cast<uint64_t>(drawCount.load()) * 1000000u /
                                       (drawTimeMicros + lastPresentMicros)));
        win32::OutputDebugStringA(line);
    }

    win32::timeEndPeriod(1);
    OnMainLoopEnd();
    // From here on the program closes: a settings refusal is told as settings it closes without.
    win32::SetSettingsClosing(true);
    SaveSettings();
}

void DovraAppBase::Quit() {
    // Off the main thread only the request is noted; the loop quits at its next timing step.
    if (mainThreadId != 0 && win32::GetCurrentThreadId() != mainThreadId) {
        quitRequested = true;
        return;
    }

    if (quitting) {
        return;
    }
    loopBreak = true;
    quitting = true;

    // A played demo gives back the levels the sound toggle silenced (a level that is 0 now); a
    // level the toggle never touched stays as it is.
    OnQuitStart();
    if (playingDemo) {
        if (GetMusicLevel() == 0.0) SetMusicLevel(savedMusicLevel);
        if (GetEffectsLevel() == 0.0) SetEffectsLevel(savedEffectsLevel);
    }

    // The cursor thread sees quitting and ends; nothing may touch the display after this.
    while (cursorThreadRunning) {
        win32::Sleep(10);
    }

    if (musicInterface) {
        musicInterface->StopAllMusic();
    }

    // The desktop gets its own mode back and the window goes out of sight before the settings are
    // written.
    if (!windowedNow && display && display->directDraw) {
        display->directDraw->RestoreDisplayMode();
    }

    if (mainWindow) {
        win32::ShowWindow(mainWindow, win32::SW_HIDE);
    }
    RestoreDesktopMode();

    // From here on the program closes: a settings refusal is told as settings it closes without.
    win32::SetSettingsClosing(true);
    if (settingsLoaded) {
        SaveSettings();
    }

    ImageLib::FreeJ2KCodec();
}

DovraAppBase::~DovraAppBase() {
    BlockUntilLoaded();
    Quit();

    // The hardware-acceleration questions: only when the 3D setting changed in this run.
    bool asked = false;
    if (hardware3DChanged && display) {
        int stored = 0;
        if (RegistryReadInteger("Is3D", stored) || Hardware3DAdvised()) {
            RegistryWriteBoolean("Is3D", Uses3DRendering());
        } else if (Uses3DRendering()) {
            asked = true;
            std::u16string text = GetString(
                    "HARDWARE_ACCEL_SWITCHED_ON",
                    u"Hardware Acceleration was switched on during this session.\r\n"
                    u"If this resulted in slower performance, it should be switched off.\r\n"
                    u"Would you like to keep Hardware Acceleration switched on?");
            std::u16string caption =
                    Widen(companyName) + u" " +
                    GetString("HARDWARE_ACCEL_CONFIRMATION", u"Hardware Acceleration Confirmation");
            int answer = win32::MessageBoxW(nullptr, text.c_str(), caption.c_str(),
                                            win32::MB_YESNO | win32::MB_ICONQUESTION);
            bool keep = answer == win32::IDYES;
            display->is3D = keep;
            if (keep) {
                RegistryWriteBoolean("Is3D", true);
            }
        }
    }
    if (!asked && display && D3DTargetLost && !screenSaverMode) {
        std::u16string text =
                GetString("HARDWARE_ACCEL_NOT_WORKING",
                          u"Hardware Acceleration may not have been working correctly during this "
                          u"session.\r\nIf you noticed graphics problems, you may want to turn off "
                          u"Hardware Acceleration.\r\nWould you like to keep Hardware Acceleration "
                          u"switched on?");
        std::u16string caption =
                Widen(companyName) + u" " +
                GetString("HARDWARE_ACCEL_CONFIRMATION", u"Hardware Acceleration Confirmation");
        int answer = win32::MessageBoxW(nullptr, text.c_str(), caption.c_str(),
                                        win32::MB_YESNO | win32::MB_ICONQUESTION);
        if (answer == win32::IDNO) {
            RegistryWriteBoolean("Is3D", false);
        }
    }

    // The dialogs, the widgets and the services, each before what it uses.
    for (Dialog* dialog : dialogList) {
        widgetManager->RemoveChild(dialog);
        delete dialog;
    }
    dialogList.clear();
    dialogMap.clear();
    // Widgets still queued for deletion (closed while no loop ran to delete them) go now.
    for (const DeferredDelete& pending : widgetsToDelete) {
        delete pending.widget;
    }
    widgetsToDelete.clear();

    if (invisibleWindow) {
        win32::SetWindowLongPtrW(invisibleWindow, win32::GWLP_USERDATA, 0);
        win32::DestroyWindow(invisibleWindow);
        invisibleWindow = nullptr;
    }
    delete widgetManager;
    widgetManager = nullptr;
    delete resourceManager;
    resourceManager = nullptr;
    diagnostics->DeleteDeveloperOverlays();

    // Images before the display they were made for.
    DeleteAllSharedImages();
    delete display;
    display = nullptr;
    delete musicInterface;
    musicInterface = nullptr;
    delete soundManager;
    soundManager = nullptr;

    // The windows leave this object behind before it goes.
    if (mainWindow) {
        win32::SetWindowLongPtrW(mainWindow, win32::GWLP_USERDATA, 0);
        win32::DestroyWindow(mainWindow);
        mainWindow = nullptr;
    }
    if (handCursor) {
        win32::DestroyCursor(handCursor);
    }
    if (dragCursor) {
        win32::DestroyCursor(dragCursor);
    }
    handCursor = dragCursor = nullptr;
    AppInstance = nullptr;
    if (CurrentImageRegistry == this) {
        CurrentImageRegistry = nullptr;
    }
    if (AppFontHost == this) {
        AppFontHost = nullptr;
    }
    if (CrashCatcherApp == this) {
        CrashCatcherApp = nullptr;
    }

    // A demo being recorded is written last, with everything it saw.
    diagnostics->WriteDemoFile();

    // The next instance may start.
    if (instanceMutex) {
        win32::CloseHandle(instanceMutex);
        instanceMutex = nullptr;
    }
    win32::FreeLibrary(DDrawLibrary);
    win32::FreeLibrary(DSoundLibrary);
    win32::FreeLibrary(VersionLibrary);
    DDrawLibrary = DSoundLibrary = VersionLibrary = nullptr;
    win32::SetSettingsClosing(false);
}

void DovraAppBase::InstallDiagnostics(std::unique_ptr<AppDiagnostics> replacement) {
    diagnostics = replacement ? std::move(replacement) : std::make_unique<AppDiagnostics>();
}

bool DovraAppBase::OnDeveloperKey(int key) { return diagnostics->OnDeveloperKey(key); }

uint32_t DovraAppBase::WorkerThreadSeed(uint32_t job) const {
    if (playingDemo && demoFileVersion < DemoVersionSeededThreads) {
        return 1;
    }
    return DerivedSeed(randomSeed, job);
}

void DovraAppBase::ReadResourceList() {
    if (!resourceManager->LoadManifest("properties\\resources.xml")) {
        ReportResourceFailure(true);
    }
}

void DovraAppBase::ReportResourceFailure(bool exit) {
    // Where the game's files were looked for, so a player can tell a missing or damaged archive.
    const PakInterface* archives = PakInterfacePointer().load();
    ShowErrorBox(resourceManager->ErrorText() +
                 (archives != nullptr ? "\nThe game's archives: " + archives->DescribeArchives()
                                      : std::string()));
    if (exit) {
        ExitNow(1);
    }
}

// ---- Empty hooks ------------------------------------------------------------------------------

void DovraAppBase::OnButtonDown(int id, int) { OnButtonPressed(id); }
void DovraAppBase::OnButtonPressed(int) {}
void DovraAppBase::OnButtonReleased(int) {}
void DovraAppBase::OnButtonHeld(int) {}
void DovraAppBase::OnButtonHoverStart(int) {}
void DovraAppBase::OnButtonHoverEnd(int) {}
void DovraAppBase::OnButtonHoverMove(int, int, int) {}
void DovraAppBase::OnLoadingFinished() {}
bool DovraAppBase::AppLoadAwaitingHandOver() { return false; }
void DovraAppBase::HandOverAppLoad() {}
void DovraAppBase::OnInitDone() {}
void DovraAppBase::OnQuitStart() {}
void DovraAppBase::OnMainLoopEnd() {}
void DovraAppBase::LoadInBackground() {}
void DovraAppBase::OnBeforeWindowSetup() {}
void DovraAppBase::AddCrashUploadFields(std::map<std::string, std::string>&) {}
void DovraAppBase::OnBeforeDisplayInit() {}
void DovraAppBase::OnAfterDisplayInit() {}
bool DovraAppBase::InterceptDirectoryChange(const std::string&) { return false; }
void DovraAppBase::OnModalDialogOpened() {}
void DovraAppBase::OnModalDialogClosed() {}
void DovraAppBase::OnFocusGained() {}
void DovraAppBase::OnFocusLost() {}
void DovraAppBase::OnFresh3DTestResult() {}
std::string DovraAppBase::GetCrashAttachmentPath() { return std::string(); }
bool DovraAppBase::SpareQuery(int, int) { return false; }
void DovraAppBase::OnInitStart() {}
bool DovraAppBase::MayRestoreWindow() { return !windowDisabled; }
void DovraAppBase::DrawAfterWidgets(Graphics*) {}

} // namespace Dovra
