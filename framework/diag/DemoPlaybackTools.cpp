/*
 * Runs two modal dialogs that let the user choose where playback should fast-forward to. Each Show
 * function gives RunDialog a template builder and a dialog procedure; RunDialog fills a zeroed
 * memory block with the template, publishes the application through toolApp and stays in the
 * dialog until the procedure ends it. The procedures reach the application only through that
 * pointer, so they must not run outside RunDialog. The choice comes back in app.fastForwardTarget,
 * not in the dialog's result, which is 0 whether the user chose something or just closed the
 * window.
 */
#include "framework/diag/DemoPlaybackTools.h"

#include <algorithm>
#include <cstring>

#include "framework/base/StringHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "platform/gdi/Gdi.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Registry.h"

namespace Dovra {

namespace {

// The list and the edit field can share an id because they are never in the same dialog.
constexpr int kListId = 100;
constexpr int kEditId = 100;
constexpr int kOkId = 1;
constexpr int kTextUnits = 50; // terminator included

// The application whose dialog is running (main thread only).
DovraAppBase* toolApp = nullptr;

class TemplateWriter {
public:
    // Appends fields to the caller's block at a running position. The dialog manager finds the
    // fields by their order alone, so the sequence of calls in Header and Item is the format.
    explicit TemplateWriter(uint8_t* block) : base(block) {}
    void Dword(uint32_t v) { Put(&v, 4); }
    void Word(uint16_t v) { Put(&v, 2); }
    void Short(int16_t v) { Put(&v, 2); }
    // A text from the code page as UTF-16, at most kTextUnits units with its terminator.
    void Text(const char* text) {
        char16_t wide[kTextUnits] = {};
        const int length = static_cast<int>(std::strlen(text));
        // The length passed in excludes the terminator, so none is converted; one unit is held
        // back for the one added below. "Ok" becomes 2 units plus the terminator, 6 bytes.
        int units =
                win32::MultiByteToWideChar(win32::CP_ACP, 0, text, length, wide, kTextUnits - 1);
        if (units < 0) units = 0;
        wide[units] = 0;
        Put(wide, (units + 1) * sizeof(char16_t));
    }
    // Only moves the position; the skipped bytes stay zero because the block was allocated zeroed.
    void Align() { at = AlignToDword(at); }
    // Must come first and once, and items must equal the number of Item calls that follow, since
    // the dialog manager reads that many.
    void Header(uint32_t style, uint16_t items, int16_t cx, int16_t cy, const char* title) {
        Dword(style);
        Dword(0);
        Word(items);
        Short(10);
        Short(10);
        Short(cx);
        Short(cy);
        Word(0); // no menu
        Word(0); // the default class
        Text(title);
        // Point size and face name are present only because kDialogStyle contains DS_SETFONT;
        // without that style they would be read as the start of the first item.
        Word(8);
        Text("Tahoma");
    }
    void Item(uint32_t style, uint32_t exStyle, int16_t x, int16_t y, int16_t cx, int16_t cy,
              uint16_t id, uint16_t atom, const char* text) {
        // Texts have varying lengths, so the previous entry can end off a 4-byte boundary, where
        // an item may not start.
        Align();
        Dword(style);
        Dword(exStyle);
        Short(x);
        Short(y);
        Short(cx);
        Short(cy);
        Word(id);
        // Says that the class follows as a predefined atom instead of a name.
        Word(0xFFFF);
        Word(atom);
        Text(text);
        Word(0); // no creation data
    }
    size_t Used() const { return at; }

private:
    void Put(const void* bytes, size_t n) {
        // A field that does not fit is left out whole and the position stays, so neither the block
        // nor Used() goes past kDialogTemplateBytes.
        if (at + n > kDialogTemplateBytes) return;
        std::memcpy(base + at, bytes, n);
        at += n;
    }
    uint8_t* base;
    size_t at = 0;
};

constexpr uint32_t kDialogStyle = win32::WS_POPUP | win32::WS_CAPTION | win32::WS_SYSMENU |
                                  win32::DS_MODALFRAME | win32::DS_SETFONT;

// The settings key, opened for reading and writing; null when it does not open.
win32::HKEY OpenSettingsKey(DovraAppBase& app) {
    const std::string key = "SOFTWARE\\" + StripTrailingSeparator(app.registryKey);
    win32::HKEY handle = nullptr;
    // Opens an existing key but does not create one. With null the callers skip the stored text; a
    // returned handle is theirs to close.
    if (win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, key.c_str(), 0,
                             win32::KEY_READ | win32::KEY_SET_VALUE | win32::KEY_CREATE_SUB_KEY,
                             &handle) != 0) {
        return nullptr;
    }
    return handle;
}

// Fills the list when the dialog opens and sets the target on a double click. Returning 1 marks a
// message as handled, 0 leaves it to the dialog manager.
win32::INT_PTR MarkerListDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                    win32::LPARAM) {
    DovraAppBase& app = *toolApp;
    switch (message) {
    case win32::WM_INITDIALOG: {
        // The list box fills the client area less 10 pixels on every side.
        win32::RECT client{};
        if (win32::GetDialogClientRect(dialog, &client)) {
            win32::MoveDialogItem(dialog, kListId, 10, 10, client.right - 20, client.bottom - 20);
        }
        // The list's font measures the entries, so the list scrolls as wide as the widest.
        gdi::HDC dc = gdi::CreateCompatibleDC(nullptr);
        // The negative height asks for a character height in pixels: 8 points at 96 dots per inch
        // are 8 × 96 / 72 = 10.67, rounded to 11.
        gdi::HFONT font =
                gdi::CreateFontA(-11, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
        gdi::HGDIOBJ previous =
                dc && font ? gdi::SelectObject(dc, reinterpret_cast<gdi::HGDIOBJ>(font)) : nullptr;
        gdi::TEXTMETRICA metrics;
        // Added to each entry's width as a margin. It stays 0 without a device context, and the
        // entries are then listed without being measured.
        const int averageWidth =
                dc && gdi::GetTextMetricsA(dc, &metrics) ? metrics.tmAveCharWidth : 0;
        int widest = 0;
        for (const auto& [name, update] : app.demoMarkers) {
            // A marker at the current update counts as passed.
            if (static_cast<int>(update) <= app.updatesRun) continue;
            const std::u16string text = MarkerEntryText(
                    name, app.demoLastUpdate - static_cast<int>(update), app.updateIntervalMs);
            gdi::SIZE size{};
            if (dc &&
                gdi::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()),
                                           &size) &&
                size.cx + averageWidth > widest) {
                widest = size.cx + averageWidth;
            }
            // The list box does not work out its scroll width itself. The value sent only grows,
            // so after the last entry it is that of the widest.
            win32::SendDlgItemMessageW(dialog, kListId, win32::LB_SETHORIZONTALEXTENT,
                                       static_cast<win32::WPARAM>(widest), 0);
            const win32::LRESULT index =
                    win32::SendDlgItemMessageW(dialog, kListId, win32::LB_ADDSTRING, 0,
                                               reinterpret_cast<win32::LPARAM>(text.c_str()));
            // The update travels with the entry, so a double click gets it straight from the list
            // instead of having to match the index to demoMarkers, from which passed markers were
            // skipped.
            win32::SendDlgItemMessageW(dialog, kListId, win32::LB_SETITEMDATA,
                                       static_cast<win32::WPARAM>(index), update);
        }
        // The font has to be out of the device context before it is deleted, so the earlier object
        // goes back in first.
        if (previous) gdi::SelectObject(dc, previous);
        if (font) gdi::DeleteObject(reinterpret_cast<gdi::HGDIOBJ>(font));
        if (dc) gdi::DeleteDC(dc);
        return 1;
    }
    case win32::WM_COMMAND:
        // The high word of wParam carries the notification code; a single click or a change of
        // selection does nothing here.
        if ((wParam >> 16) == win32::LBN_DBLCLK) {
            const win32::LRESULT selected =
                    win32::SendDlgItemMessageW(dialog, kListId, win32::LB_GETCURSEL, 0, 0);
            if (selected != win32::LB_ERR) {
                const auto update = static_cast<int>(
                        win32::SendDlgItemMessageW(dialog, kListId, win32::LB_GETITEMDATA,
                                                   static_cast<win32::WPARAM>(selected), 0));
                // Compared with the update count at the moment of the click, not the one the list
                // was filled with.
                if (update > app.updatesRun) {
                    app.fastForwardTarget = update;
                    win32::EndDialog(dialog, 0);
                }
            }
        }
        return 1;
    case win32::WM_CLOSE:
        win32::EndDialog(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

// Offers the last confirmed text when it opens; on Ok it stores the new text and turns it into a
// target. The registry is a convenience only: when the key does not open, the jump still works.
win32::INT_PTR JumpToTimeDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                    win32::LPARAM) {
    DovraAppBase& app = *toolApp;
    switch (message) {
    case win32::WM_INITDIALOG:
        if (win32::HKEY key = OpenSettingsKey(app)) {
            char text[1001] = {};
            win32::DWORD type = 0;
            win32::DWORD size = 1000;
            if (win32::RegQueryValueExA(key, "DemoJumpTime", nullptr, &type,
                                        reinterpret_cast<win32::BYTE*>(text), &size) == 0) {
                // A registry string need not be stored with its terminator, so one is set after
                // the bytes received; the array's extra byte makes room for it at the full 1000.
                text[std::min<win32::DWORD>(size, 1000)] = 0;
                win32::SetDlgItemTextW(dialog, kEditId, Widen(std::string(text)).c_str());
                // Selects the whole text, so typing replaces it.
                win32::SendDlgItemMessageW(dialog, kEditId, win32::EM_SETSEL, 0, -1);
            }
            win32::RegCloseKey(key);
        }
        return 1;
    case win32::WM_COMMAND:
        // A button click has notification code 0. The edit field reports its changes through the
        // same message with other codes, and without this test the first typed character would
        // close the dialog.
        if ((wParam >> 16) != 0) return 0;
        // Any other command with code 0, such as Cancel, skips this block and only closes the
        // dialog, leaving target and stored text as they were.
        if ((wParam & 0xFFFF) == kOkId) {
            char text[501] = {};
            win32::GetDlgItemTextA(dialog, kEditId, text, 500);
            if (win32::HKEY key = OpenSettingsKey(app)) {
                // The size of a REG_SZ value includes the terminator, hence the + 1.
                win32::RegSetValueExA(key, "DemoJumpTime", 0, win32::REG_SZ,
                                      reinterpret_cast<const win32::BYTE*>(text),
                                      static_cast<win32::DWORD>(std::strlen(text) + 1));
                win32::RegCloseKey(key);
            }
            // Guards the division below.
            if (app.updateIntervalMs > 0) {
                // A time longer than the demo gives a target behind the playback: no jump.
                const int64_t total = ParseJumpTime(text);
                // With a last update of 60000, 10 ms per update and "1:30" typed, total is 90 and
                // the target 60000 - 91 × 1000 / 10 = 50900. The 64-bit total keeps the product
                // from overflowing for very long times.
                const int64_t target =
                        app.demoLastUpdate - (total + 1) * 1000 / app.updateIntervalMs;
                app.fastForwardTarget = static_cast<int>(std::max<int64_t>(target, -1));
            }
        }
        win32::EndDialog(dialog, 0);
        return 1;
    case win32::WM_CLOSE:
        win32::EndDialog(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

using Builder = size_t (*)(uint8_t*);

int RunDialog(DovraAppBase& app, Builder build, win32::DLGPROC procedure) {
    // GHND gives a zeroed, movable block, so it must be locked to get an address and stay locked
    // while the dialog reads it.
    win32::HGLOBAL block = win32::GlobalAlloc(win32::GHND, kDialogTemplateBytes);
    auto* bytes = block ? static_cast<uint8_t*>(win32::GlobalLock(block)) : nullptr;
    if (!bytes) {
        if (block) win32::GlobalFree(block);
        return -1;
    }
    build(bytes);
    // The previous pointer is kept and put back, so a dialog started while another is open does
    // not leave the outer one without its application.
    DovraAppBase* outer = toolApp;
    toolApp = &app;
    // Returns only after EndDialog or a failure to create the dialog, so toolApp and the template
    // are valid for every message the procedure gets.
    const auto result = win32::DialogBoxIndirectParamA(
            nullptr, reinterpret_cast<const win32::DLGTEMPLATE*>(bytes), app.mainWindow, procedure,
            0);
    toolApp = outer;
    win32::GlobalUnlock(block);
    win32::GlobalFree(block);
    return static_cast<int>(result);
}

} // namespace

// 5 becomes 8 and 8 stays 8.
size_t AlignToDword(size_t position) { return (position + 3) & ~size_t(3); }

size_t BuildMarkerListTemplate(uint8_t* block) {
    TemplateWriter w(block);
    w.Header(kDialogStyle, 1, 200, 200, "Marker List");
    // LBS_NOTIFY makes the list box report double clicks, on which the choice depends. The
    // position and size given here are replaced when the dialog opens.
    w.Item(win32::WS_CHILD | win32::WS_VISIBLE | win32::WS_VSCROLL | win32::WS_HSCROLL |
                   win32::LBS_NOTIFY,
           win32::WS_EX_CLIENTEDGE, 5, 5, 190, 195, kListId, win32::kListBoxAtom, "");
    return w.Used();
}

size_t BuildJumpToTimeTemplate(uint8_t* block) {
    TemplateWriter w(block);
    w.Header(kDialogStyle, 3, 200, 50, "Jump To Time");
    w.Item(win32::WS_CHILD | win32::WS_VISIBLE, win32::WS_EX_CLIENTEDGE, 5, 5, 190, 15, kEditId,
           win32::kEditAtom, "");
    // As the default button, Ok also answers the Enter key.
    w.Item(win32::WS_CHILD | win32::WS_VISIBLE | win32::BS_DEFPUSHBUTTON, 0, 30, 25, 60, 15, kOkId,
           win32::kButtonAtom, "Ok");
    w.Item(win32::WS_CHILD | win32::WS_VISIBLE, 0, 100, 25, 60, 15, 2, win32::kButtonAtom,
           "Cancel");
    return w.Used();
}

// Each further piece multiplies what came before by 60: "1:02:03" goes 1, 62, 3723. A lone number
// is therefore seconds, and "90" equals "1:30". An empty piece is skipped without multiplying, so
// "1::30" also gives 90.
int ParseJumpTime(const std::string& text) {
    int total = 0;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(':', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) {
            int value = 0;
            // Stops at the first character that is not a digit, and takes no further digit once
            // the value has reached 100000000, so a piece stays at or below 999999999 and fits an
            // int.
            for (size_t i = at; i < end && text[i] >= '0' && text[i] <= '9' && value < 100000000;
                 ++i) {
                value = value * 10 + (text[i] - '0');
            }
            // Kept within int: a time beyond what a demo can hold saturates.
            total = total > 30000000 ? 2000000000 : std::min(total * 60 + value, 2000000000);
        }
        at = end + 1;
    }
    return total;
}

std::u16string MarkerEntryText(const std::string& name, int updatesLeft, int updateIntervalMs) {
    // 372500 updates of 10 ms are 3725 s, shown as (01:02:05). Parts of a second are dropped, and
    // the hours are not wrapped at 24.
    const int ms = updatesLeft * updateIntervalMs;
    const int s = ms / 1000;
    return FormatWideText(u"%s (%02d:%02d:%02d)", Widen(name).c_str(), s / 3600, (s / 60) % 60,
                          s % 60);
}

int ShowDemoMarkerList(DovraAppBase& app) {
    return RunDialog(app, BuildMarkerListTemplate, MarkerListDialogProc);
}

int ShowDemoJumpToTime(DovraAppBase& app) {
    return RunDialog(app, BuildJumpToTimeTemplate, JumpToTimeDialogProc);
}

} // namespace Dovra
