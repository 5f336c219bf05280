#pragma once
// The crash report windows: the error window with the report, the details window where the user
// may say what happened, and the progress window of the upload. They are kept as a model (what
// each window shows, its buttons and where they lie, what every user action and timer does) and
// shown as real windows by ShowErrorWindow.
//
// Rules kept here:
// - The report is sent only after two clicks of the user ("Send Report", then "Continue"), and
//   "Send Report" exists only while uploads are allowed and a report server is configured.
//   Without an application object the forward buttons are shown disabled.
// - The progress window polls the transfer every 20 ms; a failed upload (any result but Idle,
//   Pending, Done and Aborted) resets the transfer and asks "Connection Failed" with Retry and
//   Cancel; Retry starts the upload again.
// - The user's text is cut to 8,191 characters.
// - The details window names what goes with the report: the report text, the user's text and,
//   when one is attached, the recording of the run (which holds what was typed in it).

#include <functional>
#include <string>
#include <vector>

namespace Dovra {

// What the windows need of the upload (CrashReportUpload.h wires them to the report upload).
struct CrashUploadHooks {
    std::function<void()> start; // starts the upload thread
    std::function<int()> result; // TransferResult of the transfer
    std::function<void()> reset;
    std::function<void()> abort;
};

// The upload the windows drive; empty hooks mean no upload can start.
CrashUploadHooks& CrashUpload();

class CrashReportWindows {
public:
    enum class Window { Error, Details, Progress, Closed };
    struct Button {
        std::string label;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool enabled = true;
    };

    static constexpr const char* headlineText = "An unexpected error has occured!";
    static constexpr const char* requestText =
            "Please help out by providing as much information as you can about this crash.";
    static constexpr const char* connectFailedText = "Failed to connect to server.";
    static constexpr size_t MaxUserText = 8191;

    // Opens the error window with the title and report (kept in CrashCatcher's state).
    CrashReportWindows(const std::string& title, const std::string& report, bool haveApp);

    Window Current() const { return window; }
    std::string Caption() const;
    // The text the current window shows above its buttons.
    std::string Text() const;
    const std::vector<Button>& Buttons() const { return buttons; }
    const std::string& ProgressText() const { return progressText; }
    bool Done() const;

    // The user's actions. Clicking goes by the button's label.
    void Click(const std::string& label);
    void CloseWindow();
    void SetUserText(const std::string& text);

    // Time passing on the progress window: timer 0 every 20 ms, timer 1 every second. askRetry
    // answers the "Connection Failed" box (true: Retry).
    void AdvanceMs(int ms, const std::function<bool()>& askRetry);
    // The progress window's two timers.
    void OnPollTimer(const std::function<bool()>& askRetry);
    void OnSecondTimer();

private:
    void ShowError();
    void ShowDetails();
    void ShowProgress();
    void PollTransfer(const std::function<bool()>& askRetry);

    Window window = Window::Error;
    std::vector<Button> buttons;
    std::string userText;
    std::string progressText = "Please Wait";
    int progressTicks = 0;
    int msSinceTimer0 = 0;
    int msSinceTimer1 = 0;
    bool haveApp;
};

// Shows the windows as real windows (win32::DialogWindow: a window of its own under SDL2, a
// picture with scripted input on the headless host) until the user is done: the error window
// with the report, the details window whose text box becomes the user's text, the progress
// window with "Please Wait" and Abort; buttons that cannot be used are drawn disabled. Called by
// the crash reporter.
void ShowErrorWindow(const std::string& title, const std::string& report, bool haveApp);

} // namespace Dovra
