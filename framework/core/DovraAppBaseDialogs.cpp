// Dialog registry, system message boxes and the string table.
//
// Every system message box goes through PreparePopup/FinishPopup so that full screen shows it on
// the desktop surface and the frame timer does not count the time the box was up.

#include "framework/core/DovraAppBase.h"

#include <cstdio>
#include <ctime>

#include "framework/base/StringHelpers.h"
#include "framework/core/Dialog.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/DDInterface.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"

namespace Dovra {

namespace {
// True once this process has opened the log successfully; it decides between starting the file
// afresh and appending to it.
bool ScreenSaverLogStarted = false;
}

// Returns a copy. The fallback is used only when the id is absent: an id stored with empty text
// gives back that empty text.
std::u16string DovraAppBase::GetString(const std::string& id,
                                       const std::u16string& fallback) const {
    auto it = stringTable.find(id);
    return it != stringTable.end() ? it->second : fallback;
}

void DovraAppBase::SetString(const std::string& id, const std::u16string& text) {
    stringTable[id] = text;
}

Dialog* DovraAppBase::CreateDialog(int id, bool modal, const std::u16string& header,
                                   const std::u16string& lines, const std::u16string& footer,
                                   int buttonMode) {
    return new Dialog(nullptr, nullptr, id, modal, header, lines, footer, buttonMode);
}

Dialog* DovraAppBase::ShowDialog(int id, bool modal, const std::u16string& header,
                                 const std::u16string& lines, const std::u16string& footer,
                                 int buttonMode) {
    // The old dialog under this id leaves the registry before its replacement is constructed.
    // RegisterDialog closes by id too, but only after the new object exists.
    CloseDialog(id);
    Dialog* dialog = CreateDialog(id, modal, header, lines, footer, buttonMode);
    RegisterDialog(id, dialog);
    return dialog;
}

Dialog* DovraAppBase::FindDialog(int id) {
    auto it = dialogMap.find(id);
    return it != dialogMap.end() ? it->second : nullptr;
}

void DovraAppBase::RegisterDialog(Dialog* dialog) { RegisterDialog(dialog->id, dialog); }

void DovraAppBase::RegisterDialog(int id, Dialog* dialog) {
    // The object already registered under this id stays as it is: closing it first would delete
    // the dialog that the registry goes on naming.
    if (FindDialog(id) == dialog) {
        return;
    }
    CloseDialog(id);
    // Zero width means the dialog has not been laid out yet, so it gets half the screen width,
    // centred, with its top a fifth of the way down. On an 800x600 screen that is w = 400, x =
    // 200, y = 120. Bounds set beforehand are kept.
    if (dialog->width == 0) {
        int w = screenWidth / 2;
        int h = dialog->GetPreferredHeight(w);
        dialog->SetBounds((screenWidth - w) / 2, screenHeight / 5, w, h);
    }
    // The map finds a dialog by id and the list keeps the order of registration. Both must hold
    // the same dialogs, so CloseDialog takes an entry out of both.
    dialogMap[id] = dialog;
    dialogList.push_back(dialog);
    widgetManager->AddChild(dialog);
    if (dialog->IsModal()) {
        widgetManager->PushModalLayer(dialog);
        OnModalDialogOpened();
    }
}

bool DovraAppBase::CloseDialog(Dialog* dialog) { return CloseDialog(dialog->id); }

bool DovraAppBase::CloseDialog(int id) { return CloseDialog(id, true, true); }

// Returns false when the id is not registered. deleteWidget implies removal from the widget
// manager, whatever removeWidget says. With both flags false the dialog leaves the registry and
// any modal layer but stays a child widget.
bool DovraAppBase::CloseDialog(int id, bool removeWidget, bool deleteWidget) {
    auto it = dialogMap.find(id);
    if (it == dialogMap.end()) {
        return false;
    }
    Dialog* dialog = it->second;
    // A dialog closed without an answer ends with result 0; a result set earlier is kept.
    if (dialog->result == Dialog::ResultUnset) {
        dialog->result = 0;
    }
    // The registry is updated before OnModalDialogClosed runs, so a lookup or count made from that
    // hook no longer includes this dialog. The pointer was copied out first because erasing
    // invalidates the iterator.
    dialogList.remove(dialog);
    dialogMap.erase(it);
    if (removeWidget || deleteWidget) {
        widgetManager->RemoveChild(dialog);
    }
    if (dialog->IsModal()) {
        OnModalDialogClosed();
        widgetManager->PopModalLayer(dialog);
    }
    // Deletion comes last because the steps above still use the dialog. Without it, the caller
    // needs its own pointer, as the registry has dropped this one.
    if (deleteWidget) {
        DeleteWidgetLater(dialog);
    }
    return true;
}

int DovraAppBase::CountDialogs() { return static_cast<int>(dialogMap.size()); }

// Folds dialog and button into one application button id: for dialog 5, button 1000 arrives as
// 2005 and button 1001 as 3005. Other buttons are ignored here.
void DovraAppBase::OnDialogButtonPressed(int dialogId, int buttonId) {
    if (buttonId == 1000) {
        OnButtonPressed(dialogId + 2000);
    } else if (buttonId == 1001) {
        OnButtonPressed(dialogId + 3000);
    }
}

// The offsets must match those in OnDialogButtonPressed, so that a press and its release reach the
// application under the same id.
void DovraAppBase::OnDialogButtonReleased(int dialogId, int buttonId) {
    if (buttonId == 1000) {
        OnButtonReleased(dialogId + 2000);
    } else if (buttonId == 1001) {
        OnButtonReleased(dialogId + 3000);
    }
}

void DovraAppBase::PreparePopup() {
    // In windowed mode, or without DirectDraw, nothing is flipped and inPopup is left as it was.
    if (!windowedNow && display && display->directDraw) {
        display->directDraw->FlipToGDISurface();
        inPopup = true;
    }
}

void DovraAppBase::FinishPopup() {
    // A box shown by another thread (a start-up file that the loading thread cannot read): the
    // clock, the held keys and the mouse belong to the main thread, which settles them at its next
    // timing step.
    inPopup = false;
    // While mainThreadId is zero the comparison is skipped and the calling thread settles
    // everything itself.
    if (mainThreadId != 0 && win32::GetCurrentThreadId() != mainThreadId) {
        popupSettlePending = true;
        return;
    }
    ResetFrameTimer(false);
    ClearHeldKeys();
    // A button held when the box opened may be let go over the box, and that release would not
    // reach this window. Dropping the buttons and the capture keeps them from seeming stuck down.
    if (widgetManager->downButtons != 0 || widgetManager->actualButtons != 0) {
        widgetManager->ReleaseMouseButtons();
        win32::ReleaseCapture();
    }
}

int DovraAppBase::ShowMessageBox(const std::u16string& text, const std::u16string& caption,
                                 uint32_t flags) {
    // Nobody is asked anything in screen saver mode: the text is logged without its caption and
    // the answer is IDOK whatever the flags, so a yes/no question gets neither IDYES nor IDNO.
    if (screenSaverMode) {
        AppendScreenSaverLog(Narrow(text));
        return win32::IDOK;
    }
    PreparePopup();
    int answer = win32::MessageBoxW(mainWindow, text.c_str(), caption.c_str(), flags);
    FinishPopup();
    return answer;
}

int DovraAppBase::ShowMessageBox(const std::string& text, const std::string& caption,
                                 uint32_t flags) {
    if (screenSaverMode) {
        AppendScreenSaverLog(text);
        return win32::IDOK;
    }
    PreparePopup();
    int answer = win32::MessageBoxA(mainWindow, text.c_str(), caption.c_str(), flags);
    FinishPopup();
    return answer;
}

void DovraAppBase::ShowErrorBox(const std::u16string& text) {
    if (screenSaverMode) {
        AppendScreenSaverLog(Narrow(text));
        return;
    }
    PreparePopup();
    // While quitting no box appears, yet FinishPopup still runs and settles the timer and input
    // state.
    if (!quitting) {
        std::u16string caption = GetString("FATAL_ERROR", u"FATAL ERROR");
        win32::MessageBoxW(mainWindow, text.c_str(), caption.c_str(), win32::MB_ICONERROR);
    }
    FinishPopup();
}

void DovraAppBase::ShowErrorBox(const std::string& text) {
    if (screenSaverMode) {
        AppendScreenSaverLog(text);
        return;
    }
    PreparePopup();
    if (!quitting) {
        std::string caption = Narrow(GetString("FATAL_ERROR", u"FATAL ERROR"));
        win32::MessageBoxA(mainWindow, text.c_str(), caption.c_str(), win32::MB_ICONERROR);
    }
    FinishPopup();
}

void DovraAppBase::AppendScreenSaverLog(const std::string& text) {
    // The first successful open truncates the file left by an earlier run; later ones append.
    std::FILE* file = std::fopen("ScrError.txt", ScreenSaverLogStarted ? "a+" : "w");
    if (!file) {
        return;
    }
    // Set only after the open succeeds, so a failed first attempt leaves the next call to start
    // the file afresh.
    ScreenSaverLogStarted = true;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A line reads like "text 09:05:07 123456", ending in the system tick count in milliseconds.
    std::fprintf(file, "%s %02d:%02d:%02d %u\n", text.c_str(), local.tm_hour, local.tm_min,
                 local.tm_sec, static_cast<unsigned>(win32::GetTickCount()));
    std::fclose(file);
}

} // namespace Dovra
