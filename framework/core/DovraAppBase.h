#pragma once
// The application object: one per process. It owns the main window, the widget manager, the
// display, the sound manager, the music interface, the resource manager, the string table and the
// dialogs, and drives start-up, the fixed-step main loop and shut-down.
//
// The class is spread over several sources by area:
//   DovraAppBase.cpp          construction, Initialize, Run, Quit, destructor, command line
//   DovraAppBaseLoop.cpp      main loop, timing, deferred deletes, loading and cursor threads
//   DovraAppBaseInput.cpp     window procedure and deferred input
//   DovraAppBaseWindow.cpp    main window, screen modes and cursors
//   DovraAppBaseSettings.cpp  registry settings
//   DovraAppBaseDialogs.cpp   dialog registry, message boxes, string table
//   DovraAppBaseServices.cpp  levels, mute, sounds, URL launch, clipboard, crash text
//   DovraAppBaseFonts.cpp     what the fonts ask of the application (FontHost)
//
// The diagnostics (demo stream, overlays, developer keys) are reached through `diagnostics`
// (AppDiagnostics.h), which the program installs at start-up. The display gets its settings as a
// value (CurrentDisplaySettings); memory images register with the application through
// LiveImageRegistry.
//
// Flags that another thread reads or writes are atomics; everything else belongs to the main thread.

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/base/Buffer.h"
#include "framework/base/Fraction.h"
#include "framework/base/IntRect.h"
#include "framework/core/AppDiagnostics.h"
#include "framework/core/ButtonListener.h"
#include "framework/core/CursorId.h"
#include "framework/core/DialogListener.h"
#include "framework/core/LoopState.h"
#include "framework/core/SharedImage.h"
#include "framework/render/DisplaySettings.h"
#include "framework/render/FontHost.h"
#include "framework/render/LiveImageRegistry.h"
#include "platform/win32/Types.h"

namespace Dovra {

class Widget;
class WidgetManager;
class Dialog;
class DDInterface;
class DDImage;
class Image;
class MemoryImage;
class Graphics;
class NativeDisplay;
class MusicInterface;
class DSoundManager;
class ResourceManager;

// One window message held for the main loop (the window procedure only queues input).
struct DeferredMessage {
    win32::HWND window = nullptr;
    uint32_t message = 0;
    uint32_t wparam = 0;
    int32_t lparam = 0;
};

// A widget whose deletion waits until the loop is back at the depth of the request.
struct DeferredDelete {
    int depth = 0;
    Widget* widget = nullptr;
};

class DovraAppBase;

// The first demo version whose recording seeded the C run time generator of each worker thread
// from the run's seed (WorkerThreadSeed); the threads of older recordings started theirs at 1.
constexpr uint32_t DemoVersionSeededThreads = 4;

// The application object; set first thing in the constructor, cleared by the destructor.
extern DovraAppBase* AppInstance;
// Read only by the crash handler; set last thing in the constructor.
extern DovraAppBase* CrashCatcherApp;

// Ends the process early: restores the desktop mode, then the C run time's exit. The application
// object is not deleted; static objects are.
[[noreturn]] void ExitNow(int code);

class DovraAppBase : public ButtonListener,
                     public DialogListener,
                     public LiveImageRegistry,
                     public FontHost {
public:
    DovraAppBase();
    ~DovraAppBase() override;

    DovraAppBase(const DovraAppBase&) = delete;
    DovraAppBase& operator=(const DovraAppBase&) = delete;

    // ---- Hooks (ButtonListener first) -------------------------------------------------------
    void OnButtonDown(int id, int clickCount) override;
    void OnButtonPressed(int id) override;
    void OnButtonReleased(int id) override;
    void OnButtonHeld(int id) override;
    void OnButtonHoverStart(int id) override;
    void OnButtonHoverEnd(int id) override;
    void OnButtonHoverMove(int id, int x, int y) override;

    virtual bool AdvanceClock(bool allowSleep);
    virtual void RunUpdate();
    virtual bool TryUpdate();
    virtual void RunFractionalUpdate(float fraction);
    virtual void CreateMainWindow();
    virtual void ApplyCursor();
    // Takes the pointer's place on the client area (the display's pixels) and chooses the
    // cursor again when it moved onto the letterbox bars or back onto the picture.
    void NotePointerPlace(int clientX, int clientY);
    virtual void ReapplyImageOptions();
    virtual void FreeImagesNativeData();
    virtual void FreeImagesExtraData();
    virtual void OnLoadingFinished();
    // A load the application runs on a thread of its own besides the resource load (the game's
    // levels), which reports its end through loadingDone: whether one was started and waits to
    // be taken over on the main thread, and taking it over. The base has none.
    virtual bool AppLoadAwaitingHandOver();
    virtual void HandOverAppLoad();
    virtual MusicInterface* MakeMusicInterface(win32::HWND window);
    virtual void OnInitDone();
    virtual void OnQuitStart();
    virtual void OnMainLoopEnd();
    virtual void LoadInBackground();
    virtual void SaveSettings();
    virtual void LoadSettings();
    // Marks the run as in progress ("InProgress" 1, cleared by SaveSettings). Initialize calls it
    // once this copy is past the single-instance rule (it holds the lock, or no lock could be
    // made); a screen saver and a demo's playback leave it alone. Not part of a demo: the mark is the real run's, never the replayed one's.
    void MarkRunInProgress();
    virtual Dialog* CreateDialog(int id, bool modal, const std::u16string& header,
                                 const std::u16string& lines, const std::u16string& footer,
                                 int buttonMode);
    virtual void OnBeforeWindowSetup();
    virtual void PreparePopup();
    virtual void FinishPopup();
    virtual int ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                               uint32_t flags);
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags);
    virtual void ShowErrorBox(const std::u16string& text);
    virtual void ShowErrorBox(const std::string& text);
    virtual void AppendScreenSaverLog(const std::string& text);
    virtual void DeleteWidgetLater(Widget* widget);
    virtual void OnUrlLaunchFailed(const std::string& url);
    virtual void OnUrlLaunched(const std::string& url);
    virtual bool LaunchUrl(const std::string& url, bool quitAfterOpen);
    virtual std::string ReadVersionResource(const std::string& path);

    // What the fonts ask of the application (DovraAppBaseFonts.cpp).
    win32::HWND FontWindow() override;
    void ShowFontError(const std::u16string& text) override;
    FontSheet AcquireFontSheet(const std::string& path, bool& loadedNow) override;
    virtual void OnCrash();
    virtual std::string DescribeForCrashReport();
    virtual void AddCrashUploadFields(std::map<std::string, std::string>& fields);
    virtual void Quit();
    virtual void ReadCommandLine();
    virtual void ProcessArguments(const std::string& text);
    virtual void ApplyCommandOption(const std::string& name, const std::string& value);
    virtual void OnInstanceNotify(uint32_t wparam, int32_t lparam);
    virtual void OnSecondInstance();
    virtual void Run();
    virtual void Initialize();
    virtual void OnBeforeDisplayInit();
    virtual void OnAfterDisplayInit();
    virtual bool InterceptDirectoryChange(const std::string& path);
    virtual void PlaySound(int soundId, int pan);
    virtual void PlaySound(int soundId);
    virtual double GetSystemVolume();
    virtual double GetMusicLevel();
    virtual double GetEffectsLevel();
    virtual bool IsSoundMuted();
    virtual void SetSystemVolume(double volume);
    virtual void SetMusicLevel(double level);
    virtual void SetEffectsLevel(double level);
    // Playback's S key: silences music and effects, or gives back the levels it silenced.
    void ToggleDemoSound();
    virtual void MuteSound(bool automatic);
    virtual void UnmuteSound(bool automatic);
    virtual double GetLoadingFraction();
    // Decodes the file (with its separate alpha image) into a new image on the display; null
    // when it cannot be read. The caller owns the image.
    virtual std::unique_ptr<DDImage> LoadImageFile(const std::string& path, bool rescanFlags);
    // The shared image of (file, variant), keys compared upper-cased; loads it on the first
    // acquisition ("!name" makes an empty image instead). `created` tells whether this call made
    // the entry. Waits while another thread loads the same key, so it must not be called with
    // DisplayLock held.
    virtual SharedImageHandle AcquireSharedImage(const std::string& file,
                                                 const std::string& variant, bool* created);
    virtual void ApplyScreenMode(bool windowed, bool is3D, bool force);
    virtual void ApplyScreenMode(bool windowed);
    virtual void ApplyScreenMode();
    virtual void SetVideoOnlyDrawing(bool on);
    virtual Dialog* ShowDialog(int id, bool modal, const std::u16string& header,
                               const std::u16string& lines, const std::u16string& footer,
                               int buttonMode);
    virtual Dialog* FindDialog(int id);
    virtual void RegisterDialog(Dialog* dialog);
    virtual void RegisterDialog(int id, Dialog* dialog);
    virtual bool CloseDialog(Dialog* dialog);
    virtual bool CloseDialog(int id);
    virtual bool CloseDialog(int id, bool removeWidget, bool deleteWidget);
    virtual int CountDialogs();
    virtual void OnModalDialogOpened();
    virtual void OnModalDialogClosed();
    virtual void OnFocusGained();
    virtual void OnFocusLost();
    virtual bool ConsumesSystemChar(uint32_t character);
    virtual bool OnDeveloperKey(int key);
    virtual bool PreviewKeyDown(int key, bool ctrl, bool alt);
    virtual void OnWindowCloseMessage();
    virtual void OnFresh3DTestResult();
    virtual std::string GetCrashAttachmentPath();
    virtual bool SpareQuery(int a, int b);
    virtual bool DrawFrame();
    virtual void PresentFrame(const IntRect* dirty);
    virtual void OnInitStart();
    virtual void LoopUntilShutdown();
    virtual bool DoLoopIteration(bool* updated);
    virtual bool StepUntilUpdated();
    virtual bool MayRestoreWindow();
    virtual void DrawAfterWidgets(Graphics* g);
    void OnDialogButtonPressed(int dialogId, int buttonId) override;
    void OnDialogButtonReleased(int dialogId, int buttonId) override;

    // ---- Non-virtual operations ---------------------------------------------------------------
    void ReadResourceList();
    void ReportResourceFailure(bool exit);
    void BlockUntilLoaded();
    void StartLoadingThread();
    // Takes over a finished application load at the start of a loop iteration, and while
    // recording notes it in the demo (loading finished) at the update it happened. A playback of a
    // demo that notes these leaves it to the replay of that command, so the level arrives at the
    // same update relative to the recorded input whatever the speed of the machine or playback.
    void TakeOverFinishedAppLoad();
    void StartCursorThread();
    void UpdateTimeAccumulator();
    uint32_t ResetFrameTimer(bool relax);
    // The loop's rest when nothing is due: up to `ms`, over as soon as a window message or an
    // input event waits. Returns the milliseconds it lasted.
    uint32_t RestUntilInput(uint32_t ms);
    void ProcessDeferredDeletes();
    void CheckIdleForScreenSaver(uint32_t now);

    // The seed of the C run time generator of a thread that does the run's job number `job` of
    // its kind (counted from 0, in the order the main thread starts them): DerivedSeed of the
    // run's seed and the number, so every run and every job draws its own numbers, and a demo's
    // playback, which has the recorded seed and starts the jobs in the recorded order, draws what
    // the recording drew. A playback of an older recording gives 1, where its threads started.
    uint32_t WorkerThreadSeed(uint32_t job) const;

    // Strings (dialogs, message boxes and string table).
    std::u16string GetString(const std::string& id, const std::u16string& fallback) const;
    void SetString(const std::string& id, const std::u16string& text);

    // Registry settings under HKCU "SOFTWARE\" + registryKey.
    bool RegistryWrite(const std::string& valueName, uint32_t type, const uint8_t* data,
                       uint32_t size);
    // The write itself, without the demo's record or replay; false when it was not stored.
    bool StoreRegistryValue(const std::string& valueName, uint32_t type, const uint8_t* data,
                            uint32_t size);
    void StoreRegistryString(const std::string& valueName, const std::string& text);
    void RegistryWriteInteger(const std::string& valueName, int value);
    void RegistryWriteBoolean(const std::string& valueName, bool value);
    bool RegistryReadRaw(const std::string& valueName, uint32_t* type, uint8_t* data,
                         uint32_t* size, win32::HKEY rootKey);
    bool RegistryReadValue(const std::string& valueName, uint32_t* type, uint8_t* data,
                           uint32_t* size);
    bool RegistryReadInteger(const std::string& valueName, int& value);
    bool RegistryReadBoolean(const std::string& valueName, bool& value);
    void RegistryEraseValue(const std::u16string& valueName);

    // Window, screen modes and cursors.
    int InitDisplay();
    // What the display is built with, and how it presents, from the current fields.
    DisplaySettings CurrentDisplaySettings();
    PresentOptions CurrentPresentOptions() const;
    void SetHardware3D(bool on, bool reinitialise);
    bool Uses3DRendering() override;
    bool Hardware3DPassed();
    bool Hardware3DAdvised();
    void RestoreDesktopMode();
    void SelectCursor(int id);
    void AssignCursorImage(int id, Image* image);
    void UseCustomCursors(bool on);

    // Deferred input.
    bool ProcessDeferredMessages(bool justOne);
    void RefreshFocusState();
    void ClearHeldKeys();

    // Clipboard.
    void WriteClipboardText(const std::string& text);
    std::string ReadClipboardText();

    // Live and shared images (cleanup of unreferenced shared ones runs every update).
    void AddLiveImage(MemoryImage* image) override;
    void RemoveLiveImage(MemoryImage* image) override;
    const NativeDisplay* LiveImageDisplay() const override;
    void FreeUnusedSharedImages();
    void DeleteAllSharedImages();
    // A new image holding the pixels of the rectangle of the image (an exact copy; parts outside
    // the image are transparent black), with its cel grid and animation. The caller owns it.
    std::unique_ptr<DDImage> CopyImageRect(Image* image, const IntRect& rect);
    std::unique_ptr<DDImage> CopyImage(Image* image);

    // Replaces the diagnostics (the program's own, at start-up); null restores none.
    void InstallDiagnostics(std::unique_ptr<AppDiagnostics> replacement);

    // ---- Members, in declaration order ------------------------------------------------------
    uint32_t randomSeed = 0;
    std::string companyName;
    std::string companyFolder;
    std::string productName = "Product";
    std::u16string windowTitle = u"DovraApp";
    std::string registryKey;
    std::string workingDirectory;
    int catchUpSuppressMs = 0;
    int preferredX = -1;
    int preferredY = -1;
    int screenWidth = 800;
    int screenHeight = 600;
    int colorDepth = 32;
    double musicLevel = 0.85;
    double effectsLevel = 0.85;
    double savedMusicLevel = 0.0;
    double savedEffectsLevel = 0.0;
    bool noSound = false;
    bool useFmod = false;
    bool commandLineRead = false;
    bool allowWideTextInput = true;
    win32::HANDLE instanceMutex = nullptr;
    bool singleInstance = true;
    uint32_t notifyMessageId = 0;
    uint8_t addClampTable[512] = {};
    WidgetManager* widgetManager = nullptr;
    std::map<int, Dialog*> dialogMap;
    std::list<Dialog*> dialogList;
    uint32_t mainThreadId = 0;
    bool crashed = false;
    std::atomic<bool> quitting{false};
    bool loopBreak = false;
    bool windowedMode = false;
    bool windowedNow = true;
    bool desktopModeSwitched = false;
    bool fullScreenForced = false;
    bool fellBackToWindowed = false;
    bool initialized = false;
    uint32_t startTick = 0;
    win32::HWND mainWindow = nullptr;
    win32::HWND invisibleWindow = nullptr;
    bool screenSaverMode = false;
    bool allowMonitorPowerOff = true;
    std::list<DeferredMessage> deferredMessages;
    // A system message box is up (set and cleared by whichever thread shows it).
    std::atomic<bool> inPopup{false};
    bool flipInFullScreen = true;
    bool isTabletPC = false;
    DDInterface* display = nullptr;
    bool videoOnlyDrawing = false;
    MusicInterface* musicInterface = nullptr;
    bool settingsLoaded = false;
    std::string productVersion;
    Image* cursorImages[CURSOR_COUNT] = {};
    bool urlLaunchPending = false;
    bool urlQuitAfterOpen = false;
    std::string pendingUrl;
    uint32_t urlLaunchTime = 0;
    uint32_t lastTimerTick = 0;
    uint32_t timerRunStart = 0;
    int muteCount = 0;
    int autoMuteCount = 0;
    bool fastForwardMuted = false;
    bool muteOnFocusLoss = true;
    std::set<MemoryImage*> liveImages;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<SharedImageEntry>> sharedImages;
    std::atomic<bool> sharedImagesDirty{false};
    int updateBatchCount = 0;
    int updateIntervalMs = 10;
    bool inPaint = false;
    bool lastDrawSkipped = false;
    bool updatedSinceDraw = true;
    double fractionAccumulator = 0.0;
    double timeAccumulator = 0.0;
    uint32_t lastAccumulateTick = 0;
    uint32_t lastInputTime = 0;
    int sleepCount = 0;
    // Rests of the loop that input ended before their time.
    int restsCutShort = 0;
    // Frames presented; the cursor thread reads the count while DrawFrame raises it.
    std::atomic<int> drawCount{0};
    int updatesRun = 0;
    LoopState loopState = LOOP_MESSAGES;
    int loopDepth = 0;
    double updateSpeed = 1.0;
    bool demoPaused = false;
    int fastForwardTarget = 0;
    bool demoRunToEnd = false;
    bool demoSingleStep = false;
    uint32_t lastPresentTime = 0;
    // The earliest time of the next present; the cursor thread reads it while DrawFrame sets it.
    std::atomic<uint32_t> presentNotBefore{0};
    SingleStepMode singleStepMode = SINGLE_STEP_OFF;
    int currentCursor = CURSOR_ARROW; // a CursorId, or any other value (the arrow)
    DSoundManager* soundManager = nullptr;
    win32::HCURSOR handCursor = nullptr;
    win32::HCURSOR dragCursor = nullptr;
    std::list<DeferredDelete> widgetsToDelete;
    bool mouseInside = false;
    // The pointer lies on the black bars around the display's picture (a picture letterboxed in
    // full screen, or in a window widened to the monitor's shape): the system arrow shows there,
    // where the software cursor cannot be drawn (NotePointerPlace).
    bool pointerOnBars = false;
    std::atomic<bool> running{false};
    bool appActive = true;
    bool appMinimized = false;
    bool windowIconic = false;
    bool windowDisabled = false;
    bool focusActive = false;
    int drawTimeTotal = 0;
    int lastPresentDuration = 0;
    // The same two in microseconds, for the average frame rate of the exit statistics.
    uint64_t drawTimeMicros = 0;
    uint64_t lastPresentMicros = 0;
    bool showFpsOverlay = false;
    int fpsOverlayMode = 0;
    bool autoStartLoading = true;
    std::atomic<bool> loadingStarted{false};
    std::atomic<bool> loadingDone{false};
    // The resource-loading thread; joined by BlockUntilLoaded, so none is left behind.
    std::thread loadingThread;
    bool loadingHandled = false;
    std::atomic<bool> loadingInProgress{false};
    std::atomic<bool> quitRequested{false};
    // A message box closed on another thread; the main thread settles its clock and input.
    std::atomic<bool> popupSettlePending{false};
    std::atomic<bool> cursorThreadRunning{false};
    // Held while the window and the display are rebuilt or switched (screen mode, 3D, video-only
    // drawing), and by the cursor thread for each of its moves, so that the cursor never works on a
    // window or display that is being replaced. Recursive: a switch can fall back to another.
    std::recursive_mutex screenChangeLock;
    bool customCursorsEnabled = false;
    bool forceDraw = false;
    bool lastRunEndedCleanly = true;
    bool unicodeWindows = false;
    int loadingTaskCount = 0;
    int loadingTasksDone = 0;
    bool recordingDemo = false;
    bool playingDemo = false;
    bool demoCloseSeen = false;
    std::string demoFilePrefix = "dovraapp";
    std::string demoPath = "dovraapp.dmo";
    Buffer demoStream;
    // The update of the last command written (recording) or of the last head read (playback), and
    // the head that playback has read but not yet consumed.
    int demoCommandUpdate = 0;
    bool demoNeedHead = true;
    bool demoHeadIsMouse = false;
    int demoHeadCode = 0;
    // The last mouse position written or replayed; the cursor thread reads it during playback.
    std::atomic<int> demoMouseX{0};
    std::atomic<int> demoMouseY{0};
    // Where the software cursor shows the replayed position: window pixels (playback).
    std::atomic<int> demoCursorX{0};
    std::atomic<int> demoCursorY{0};
    int demoLastUpdate = 0;
    bool demoLoadingDone = false;
    // The version of the demo being played: from 3 on its mouse positions are application
    // coordinates and the ends of application loads are in the stream, from 4 on its worker
    // threads' generators were seeded (DemoFile.h).
    uint32_t demoFileVersion = 0;
    // Playback: the stream's next application load hand-over is due, its thread not yet done; no
    // input is replayed and no update runs until it is taken over.
    bool demoAppLoadDue = false;
    std::vector<std::pair<std::string, uint32_t>> demoMarkers;
    bool developerKeysEnabled = false;
    bool allowMaximize = false;
    bool ctrlDown = false;
    bool altDown = false;
    int refreshRate = 100;
    bool refreshPacedUpdates = false;
    bool vsyncUnusable = false;
    int lateEventCount = 0;
    uint32_t lastLateTime = 0;
    int lateUpdateCount = 0;
    bool waitForVSync = false;
    bool sleepForVSync = true;
    bool hardware3DChanged = false;
    bool adopt3DWhenAdvised = true;
    bool run3DTest = true;
    // "Is3D" was found stored at start: the player's choice, kept over an advising verdict.
    bool stored3DChoice = false;
    int minVideoMemory3D = 6;
    int recVideoMemory3D = 14;
    bool widenToDisplayAspect = false;
    bool correctAspect = false;
    IntRect presentationRect{0, 0, 0, 0};
    Fraction aspectRatio;
    std::map<std::string, std::u16string> stringTable;
    ResourceManager* resourceManager = nullptr;
    std::unique_ptr<AppDiagnostics> diagnostics = std::make_unique<AppDiagnostics>();

    // ---- Window procedure and deferred input (DovraAppBaseInput.cpp) -------------------------
public:
    // The window procedure's work for a window whose user data holds this application.
    win32::LRESULT HandleWindowMessage(win32::HWND window, win32::UINT message,
                                       win32::WPARAM wparam, win32::LPARAM lparam);
    // Default processing: the notify message of the main window, else the system's.
    win32::LRESULT DefaultWindowMessage(win32::HWND window, win32::UINT message,
                                        win32::WPARAM wparam, win32::LPARAM lparam);
    // Screen-saver mode only: true when the message was handled (result in result).
    bool ScreenSaverMessageFilter(win32::LPARAM lparam, win32::LRESULT& result, win32::HWND window,
                                  win32::UINT message, win32::WPARAM wparam);
    // One queued entry handed to the widget manager and the application flags.
    void DispatchDeferredMessage(const DeferredMessage& entry);
    // The main window's timer: URL outcome and mouse-inside bookkeeping.
    void RunTimerStep();

    uint32_t lastMonitorPowerTick = 0;
    bool monitorPowerRequested = false;
    bool screenSaverCreated = false;
    bool screenSaverClosing = false;
    int screenSaverMoves = 0;
    int screenSaverCursorX = 0;
    int screenSaverCursorY = 0;

private:
    win32::LRESULT QueueWindowMessage(win32::HWND window, win32::UINT message, win32::WPARAM wparam,
                                      win32::LPARAM lparam);
    void HandlePlaybackKey(char16_t key);
    void DispatchMouseMessage(const DeferredMessage& entry);
    void ScreenSaverCloseCheck(win32::HWND window, win32::UINT message);
    // ---- End of window procedure and deferred input ------------------------------------------

protected:
    // Present bookkeeping of PresentFrame (recovery after a failed present).
    bool presentFailed = false;
    uint32_t lastRecoveryAttempt = 0;
    bool recoveryAttempted = false;
    // Time of the last idle check (DrawFrame) and the last fast-forward draw.
    uint32_t lastIdleCheck = 0;
    uint32_t lastFastForwardDraw = 0;

    // The window procedure of both window classes.
    static win32::LRESULT WindowProc(win32::HWND window, win32::UINT message, win32::WPARAM wparam,
                                     win32::LPARAM lparam);

private:
    void RegisterWindowClasses();
    void SetDataFolderFromShell();
    void HandleLoadingFinished();
    void LoadingThreadBody();
    void CursorThreadBody();
};

// The idle pause: while set, no update runs and nothing is drawn (the system screen saver may start).
extern std::atomic<bool> ScreenSaverPause;

} // namespace Dovra
