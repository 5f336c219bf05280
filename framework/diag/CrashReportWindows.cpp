/*
 * Keeps the state of the crash dialogs and runs them on screen. CrashReportWindows is a small
 * state machine: clicks and timer ticks go in, and the current window, its buttons and its text
 * come out, with no real window needed. ShowErrorWindow builds a DialogWindow whenever the state
 * changes and turns its messages back into calls on the model. Both halves share CrashCatcher's
 * static state, where closeRequested ends the loop. The upload is reached through the CrashUpload
 * hooks, so those must be filled before the user can press Continue.
 */
#include "framework/diag/CrashReportWindows.h"

#include "framework/base/StringHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "framework/diag/CrashCatcher.h"
#include "platform/host/Host.h"
#include "platform/win32/DialogWindow.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Time.h"

namespace Dovra {

namespace {

// Transfer results the windows tell apart (HTTPTransfer.h).
constexpr int ResultDone = 0;
// Idle and Pending both mean keep waiting; a value outside these four counts as a failed upload in
// PollTransfer.
constexpr int ResultIdle = 1;
constexpr int ResultPending = 2;
constexpr int ResultAborted = 5;

// Buttons in a row of the 400-pixel window: width (392 - 8n) / n, left edges 8 and width + 16.
std::vector<CrashReportWindows::Button> Row(const std::vector<std::pair<std::string, bool>>& list) {
    std::vector<CrashReportWindows::Button> row;
    const int n = static_cast<int>(list.size());
    // One button gives width 384 at x 8; two give (392 - 16) / 2 = 188 at x 8 and 204, so the last
    // right edge is 392 either way. The list must not be empty, since its size is the divisor.
    const int width = (392 - 8 * n) / n;
    for (int i = 0; i < n; ++i) {
        row.push_back({list[static_cast<size_t>(i)].first, 8 + i * (width + 8), 268, width, 24,
                       list[static_cast<size_t>(i)].second});
    }
    return row;
}

} // namespace

// Built on the first call, so code that fills the hooks during static initialisation finds a live
// object. The windows test each hook before use, because calling an empty std::function throws.
CrashUploadHooks& CrashUpload() {
    static CrashUploadHooks hooks;
    return hooks;
}

CrashReportWindows::CrashReportWindows(const std::string& title, const std::string& report,
                                       bool haveApp_)
    : haveApp(haveApp_) {
    CrashCatcher::errorTitle = title;
    CrashCatcher::errorText = report;
    // Done() reads this flag, so a true left by earlier windows would end ShowErrorWindow's loop
    // before its first window.
    CrashCatcher::closeRequested = false;
    ShowError();
}

void CrashReportWindows::ShowError() {
    window = Window::Error;
    std::vector<std::pair<std::string, bool>> list;
    // Read while the constructor runs, so both upload settings must be in CrashCatcher before the
    // model is made.
    if (CrashCatcher::allowReportUpload && !CrashCatcher::reportServer.empty()) {
        list.emplace_back("Send Report", haveApp);
    }
    // Added in either case, so Row gets at least one entry.
    list.emplace_back("Close Now", true);
    buttons = Row(list);
}

void CrashReportWindows::ShowDetails() {
    window = Window::Details;
    buttons = Row({{"Continue", haveApp}, {"Abort", true}});
}

void CrashReportWindows::ShowProgress() {
    window = Window::Progress;
    // Centred in the 240-pixel window: (240 - 96) / 2 = 72.
    buttons = {Button{"Abort", 72, 36, 96, 22, true}};
    msSinceTimer0 = 0;
    msSinceTimer1 = 0;
}

std::string CrashReportWindows::Caption() const {
    switch (window) {
    case Window::Error:
        return "Fatal Error!";
    case Window::Details:
        return "Error Details";
    case Window::Progress:
        return "Submitting Report";
    default:
        return std::string();
    }
}

std::string CrashReportWindows::Text() const {
    switch (window) {
    case Window::Error:
        return std::string(headlineText) + "\r\n\r\n" + CrashCatcher::errorText;
    case Window::Details: {
        std::string text = requestText;
        text += "\r\n\r\nSent with it: the report above";
        // This sentence tells the user what leaves the machine, so it has to change together with
        // what the upload attaches.
        text += CrashCatcher::attachDemo ? ", your description and the recording of this run "
                                           "(what was typed and clicked in it)."
                                         : " and your description.";
        return text;
    }
    case Window::Progress:
        return progressText;
    default:
        return std::string();
    }
}

bool CrashReportWindows::Done() const { return CrashCatcher::closeRequested; }

void CrashReportWindows::SetUserText(const std::string& text) {
    // Longer text is cut without notice. The words stay in the model until Continue passes them to
    // CrashCatcher, so Abort on the details window hands nothing on.
    userText = text.substr(0, MaxUserText);
}

// Looks the label up among the current window's buttons, so a label of another window or of a
// disabled button does nothing.
void CrashReportWindows::Click(const std::string& label) {
    for (const Button& b : buttons) {
        if (b.label != label || !b.enabled) {
            continue;
        }
        // The window decides what a label means: Abort on the details window ends the dialogs at
        // once, while on the progress window it asks the transfer to stop.
        if (window == Window::Error) {
            if (label == "Send Report") {
                ShowDetails();
            } else {
                CrashCatcher::closeRequested = true;
            }
        } else if (window == Window::Details) {
            if (label == "Continue") {
                // The text must be in CrashCatcher before start launches the upload thread.
                CrashCatcher::userText = userText;
                ShowProgress();
                if (CrashUpload().start) CrashUpload().start();
            } else {
                CrashCatcher::closeRequested = true;
            }
        } else if (window == Window::Progress) {
            if (CrashUpload().abort) CrashUpload().abort();
        }
        // Leaving at once is required: ShowDetails and ShowProgress replace the vector this loop
        // runs over, which invalidates its iterators and b.
        return;
    }
}

// During an upload, closing only asks for an abort; the poll that then sees ResultAborted ends the
// windows. In the other states no transfer has to be stopped, so the flag is set directly.
void CrashReportWindows::CloseWindow() {
    if (window == Window::Progress) {
        if (CrashUpload().abort) CrashUpload().abort();
    } else {
        CrashCatcher::closeRequested = true;
    }
}

// Acts once the transfer has ended: done and aborted close the windows alike, and a failure is put
// to the user. After Retry the state stays Progress, so the same timers go on to poll the new
// attempt.
void CrashReportWindows::PollTransfer(const std::function<bool()>& askRetry) {
    const int result = CrashUpload().result ? CrashUpload().result() : ResultIdle;
    if (result == ResultIdle || result == ResultPending) {
        return;
    }
    if (result == ResultDone || result == ResultAborted) {
        CrashCatcher::closeRequested = true;
        window = Window::Closed;
        return;
    }
    // The reset comes before the question and so happens for both answers; a retry starts from a
    // reset transfer. A missing askRetry counts as Cancel.
    if (CrashUpload().reset) CrashUpload().reset();
    if (askRetry && askRetry()) {
        if (CrashUpload().start) CrashUpload().start();
    } else {
        CrashCatcher::closeRequested = true;
        window = Window::Closed;
    }
}

// Steps one millisecond at a time so that both timers fire in order: 50 ms gives polls at 20 and
// 40 and leaves 10 in msSinceTimer0 for the next call. The state is tested before each step, so
// time left over once the upload has ended is ignored.
void CrashReportWindows::AdvanceMs(int ms, const std::function<bool()>& askRetry) {
    for (int i = 0; i < ms && window == Window::Progress && !Done(); ++i) {
        if (++msSinceTimer0 >= 20) {
            msSinceTimer0 = 0;
            OnPollTimer(askRetry);
        }
        if (++msSinceTimer1 >= 1000) {
            msSinceTimer1 = 0;
            OnSecondTimer();
        }
    }
}

void CrashReportWindows::OnPollTimer(const std::function<bool()>& askRetry) {
    // A tick that arrives after the windows are done must not poll or ask for a retry again.
    if (window == Window::Progress && !Done()) PollTransfer(askRetry);
}

void CrashReportWindows::OnSecondTimer() {
    ++progressTicks;
    progressText = "Please Wait";
    // The dots run from none to nine: tick 3 shows three, tick 10 shows none and the row starts
    // again.
    for (int k = 0; k < progressTicks % 10; ++k) progressText += " .";
}

namespace {

using win32::DialogWindow;

// Control ids of the windows: the top text, the report or user text, the buttons from 100 on.
constexpr int kTopText = 10;
constexpr int kBodyText = 11;
constexpr int kProgressText = 12;
// A button's id minus this is its index in the model's button list, so the other controls need ids
// below 100.
constexpr int kFirstButton = 100;

constexpr win32::DWORD kChild = 0x40000000 | 0x10000000; // WS_CHILD | WS_VISIBLE
constexpr win32::DWORD kBorder = 0x00800000;
constexpr win32::DWORD kVScroll = 0x00200000;
constexpr win32::DWORD kDisabled = 0x08000000;
constexpr win32::DWORD kMultiline = 0x0004;
constexpr win32::DWORD kReadOnly = 0x0800;
constexpr win32::DWORD kDefPush = 0x0001;

DialogWindow::Font Face(const char* face, int points, int weight) {
    DialogWindow::Font f;
    f.face = face;
    // A negative height asks Windows for the character height rather than the cell height. Adding
    // 36 rounds the division: 9 points give (864 + 36) / 72 = 12, so -12.
    f.height = -((points * 96 + 36) / 72); // -MulDiv(points, 96, 72)
    f.weight = weight;
    return f;
}

// The window the model shows now, made with the Part's controls, places and fonts.
std::unique_ptr<DialogWindow> MakeWindow(const CrashReportWindows& model) {
    const DialogWindow::Font arialBold = Face("Arial", 9, 700);
    std::unique_ptr<DialogWindow> w;
    // w is captured by reference and is still null here, so each case must create its window
    // before calling this.
    const auto buttons = [&](const DialogWindow::Font& font) {
        int id = kFirstButton;
        for (const CrashReportWindows::Button& b : model.Buttons()) {
            w->AddControl(DialogWindow::Kind::Button, id++,
                          kChild | kDefPush | (b.enabled ? 0 : kDisabled), 0,
                          win32::RECT{b.x, b.y, b.x + b.width, b.y + b.height}, Widen(b.label),
                          font);
        }
    };
    switch (model.Current()) {
    case CrashReportWindows::Window::Error:
        w = std::make_unique<DialogWindow>(u"Fatal Error!", 400, 300, 64, 64);
        w->AddControl(DialogWindow::Kind::Edit, kTopText, kChild | kReadOnly | kMultiline, 0,
                      win32::RECT{8, 8, 392, 92}, Widen(CrashReportWindows::headlineText),
                      arialBold);
        w->AddControl(DialogWindow::Kind::Edit, kBodyText,
                      kChild | kBorder | kVScroll | kReadOnly | kMultiline, 0,
                      win32::RECT{8, 92, 392, 260}, Widen(CrashCatcher::errorText),
                      Face("Courier New", 8, 400));
        buttons(arialBold);
        break;
    case CrashReportWindows::Window::Details:
        w = std::make_unique<DialogWindow>(u"Error Details", 400, 300, 80, 80);
        w->AddControl(DialogWindow::Kind::Edit, kTopText, kChild | kReadOnly | kMultiline, 0,
                      win32::RECT{8, 8, 392, 92}, Widen(model.Text()), arialBold);
        w->AddControl(DialogWindow::Kind::Edit, kBodyText, kChild | kBorder | kVScroll | kMultiline,
                      0, win32::RECT{8, 92, 392, 260}, u"", Face("Tahoma", 8, 400));
        buttons(arialBold);
        w->SetFocus(kBodyText);
        break;
    case CrashReportWindows::Window::Progress:
        w = std::make_unique<DialogWindow>(u"Submitting Report", 240, 64, 64, 64);
        w->AddControl(DialogWindow::Kind::Edit, kProgressText, kChild | kReadOnly, 0,
                      win32::RECT{24, 10, 248, 34}, Widen(model.ProgressText()),
                      Face("Tahoma", 10, 700));
        buttons(Face("Tahoma", 8, 400));
        // The message procedure in ShowErrorWindow goes by these ids: 0 polls the transfer, 1
        // refreshes the waiting text.
        w->SetTimer(0, 20);
        w->SetTimer(1, 1000);
        break;
    // Closed has no window, and the caller gets null.
    default:
        break;
    }
    return w;
}

} // namespace

void ShowErrorWindow(const std::string& title, const std::string& report, bool haveApp) {
    CrashReportWindows model(title, report, haveApp);
    const auto askRetry = [] {
        // A box of our own where there is a window system (it takes Enter and Escape without a
        // window manager), the host's otherwise.
        const std::u16string text = Widen(CrashReportWindows::connectFailedText);
        return win32::MessageBoxW(nullptr, text.c_str(), u"Connection Failed",
                                  win32::MB_RETRYCANCEL | win32::MB_ICONERROR) == win32::IDRETRY;
    };
    // The windows of the three states; a window replaced by the next is hidden, not destroyed.
    std::vector<std::unique_ptr<DialogWindow>> shown;
    DialogWindow* current = nullptr;
    // Differs from the model's first state, so the first pass through the loop builds the error
    // window.
    auto shownState = CrashReportWindows::Window::Closed;
    while (!model.Done()) {
        // Windows are built on a change of state alone; a retry keeps the state and therefore the
        // same progress window.
        if (model.Current() != shownState) {
            if (current) current->Show(false);
            shownState = model.Current();
            shown.push_back(MakeWindow(model));
            current = shown.back().get();
            if (!current) break;
            current->SetProcedure([&model, &current, &askRetry](win32::UINT message,
                                                                win32::WPARAM wParam,
                                                                win32::LPARAM) -> win32::LRESULT {
                if (message == win32::WM_CLOSE) {
                    model.CloseWindow();
                } else if (message == win32::WM_COMMAND && (wParam >> 16) == 0) {
                    // A high word of 0 is the code of a button click. Id 101 gives index 1; the
                    // text controls' ids give a negative index and are dropped.
                    const int index = static_cast<int>(wParam & 0xFFFF) - kFirstButton;
                    if (index < 0 || index >= static_cast<int>(model.Buttons().size())) return 0;
                    // A copy, not a reference: Click can replace the button list that holds this
                    // label.
                    const std::string label = model.Buttons()[static_cast<size_t>(index)].label;
                    // Has to happen before Click, which passes the model's text to CrashCatcher
                    // and starts the upload.
                    if (label == "Continue") {
                        // The text box's words go with the report.
                        if (const auto* box = current->Find(kBodyText)) {
                            model.SetUserText(Narrow(box->text));
                        }
                    }
                    model.Click(label);
                } else if (message == win32::WM_TIMER) {
                    if (wParam == 0) {
                        model.OnPollTimer(askRetry);
                    } else {
                        model.OnSecondTimer();
                        current->SetText(kProgressText, Widen(model.ProgressText()));
                    }
                }
                return 0;
            });
            current->Show(true);
        }
        current->PumpInput();
        // A message may have changed the state; going round at once ends the loop or shows the
        // next window instead of waiting on the old one.
        if (model.Done() || model.Current() != shownState) continue;
        // Tested ahead of Idle(), so running out of input does not cut off an upload in progress.
        if (shownState == CrashReportWindows::Window::Progress) {
            // The progress window waits for the transfer: its timers run on the host's time.
            host::TheHost().SleepMs(10);
            continue;
        }
        if (current->Idle()) {
            // No user is left to answer (the headless host's script ran out): the window is
            // closed as its close button would.
            model.CloseWindow();
            continue;
        }
        current->Wait(10);
    }
    for (auto& w : shown) {
        if (w) w->Show(false);
    }
}

} // namespace Dovra
