#include "framework/diag/CrashReportWindows.h"

#include "framework/base/StringHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "framework/diag/CrashCatcher.h"
#include "platform/host/Host.h"
#include "platform/win32/Time.h"

namespace Dovra {

namespace {

// Transfer results the windows tell apart (HTTPTransfer.h).
constexpr int ResultDone = 0;
constexpr int ResultIdle = 1;
constexpr int ResultPending = 2;
constexpr int ResultAborted = 5;

// Buttons in a row of the 400-pixel window: width (392 - 8n) / n, left edges 8 and width + 16.
std::vector<CrashReportWindows::Button> Row(const std::vector<std::pair<std::string, bool>>& list) {
    std::vector<CrashReportWindows::Button> row;
    const int n = static_cast<int>(list.size());
    const int width = (392 - 8 * n) / n;
    for (int i = 0; i < n; ++i) {
        row.push_back({list[static_cast<size_t>(i)].first, 8 + i * (width + 8), 268, width, 24,
                       list[static_cast<size_t>(i)].second});
    }
    return row;
}

} // namespace

CrashUploadHooks& CrashUpload() {
    static CrashUploadHooks hooks;
    return hooks;
}

CrashReportWindows::CrashReportWindows(const std::string& title, const std::string& report,
                                       bool haveApp_)
    : haveApp(haveApp_) {
    CrashCatcher::errorTitle = title;
    CrashCatcher::errorText = report;
    CrashCatcher::closeRequested = false;
    ShowError();
}

void CrashReportWindows::ShowError() {
    window = Window::Error;
    std::vector<std::pair<std::string, bool>> list;
    if (CrashCatcher::allowReportUpload && !CrashCatcher::reportServer.empty()) {
        list.emplace_back("Send Report", haveApp);
    }
    list.emplace_back("Close Now", true);
    buttons = Row(list);
}

void CrashReportWindows::ShowDetails() {
    window = Window::Details;
    buttons = Row({{"Continue", haveApp}, {"Abort", true}});
}

void CrashReportWindows::ShowProgress() {
    window = Window::Progress;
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
    userText = text.substr(0, MaxUserText);
}

void CrashReportWindows::Click(const std::string& label) {
    for (const Button& b : buttons) {
        if (b.label != label || !b.enabled) {
            continue;
        }
        if (window == Window::Error) {
            if (label == "Send Report") {
                ShowDetails();
            } else {
                CrashCatcher::closeRequested = true;
            }
        } else if (window == Window::Details) {
            if (label == "Continue") {
                CrashCatcher::userText = userText;
                ShowProgress();
                if (CrashUpload().start) CrashUpload().start();
            } else {
                CrashCatcher::closeRequested = true;
            }
        } else if (window == Window::Progress) {
            if (CrashUpload().abort) CrashUpload().abort();
        }
        return;
    }
}

void CrashReportWindows::CloseWindow() {
    if (window == Window::Progress) {
        if (CrashUpload().abort) CrashUpload().abort();
    } else {
        CrashCatcher::closeRequested = true;
    }
}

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
    if (CrashUpload().reset) CrashUpload().reset();
    if (askRetry && askRetry()) {
        if (CrashUpload().start) CrashUpload().start();
    } else {
        CrashCatcher::closeRequested = true;
        window = Window::Closed;
    }
}

void CrashReportWindows::AdvanceMs(int ms, const std::function<bool()>& askRetry) {
    for (int i = 0; i < ms && window == Window::Progress && !Done(); ++i) {
        if (++msSinceTimer0 >= 20) {
            msSinceTimer0 = 0;
            PollTransfer(askRetry);
        }
        if (++msSinceTimer1 >= 1000) {
            msSinceTimer1 = 0;
            ++progressTicks;
            progressText = "Please Wait";
            for (int k = 0; k < progressTicks % 10; ++k) progressText += " .";
        }
    }
}

namespace {

int AskHost(const std::string& caption, const std::string& text,
            const std::vector<std::string>& labels) {
    host::MessageBoxRequest request;
    request.caption = Widen(caption);
    request.text = Widen(text);
    for (const std::string& label : labels) request.buttons.push_back(Widen(label));
    request.error = true;
    return host::TheHost().ShowMessageBox(request);
}

} // namespace

void ShowErrorWindow(const std::string& title, const std::string& report) {
    CrashReportWindows windows(title, report, CrashCatcherApp != nullptr);
    const auto askRetry = [] {
        return AskHost("Connection Failed", CrashReportWindows::connectFailedText,
                       {"Retry", "Cancel"}) == 0;
    };
    while (!windows.Done()) {
        if (windows.Current() == CrashReportWindows::Window::Progress) {
            // The progress window waits for the transfer; time passes in 20 ms steps.
            win32::Sleep(20);
            windows.AdvanceMs(20, askRetry);
            continue;
        }
        // A message box offers the enabled buttons; closing it counts as closing the window.
        std::vector<std::string> labels;
        for (const CrashReportWindows::Button& b : windows.Buttons()) {
            if (b.enabled) labels.push_back(b.label);
        }
        const int answer = AskHost(windows.Caption(), windows.Text(), labels);
        if (answer < 0 || answer >= static_cast<int>(labels.size())) {
            windows.CloseWindow();
        } else {
            windows.Click(labels[static_cast<size_t>(answer)]);
        }
    }
}

} // namespace Dovra
