/*
 * Runs modal dialogs from in-memory templates. DialogBoxIndirectParamA has ReadTemplate copy the
 * template into a Dialog and BuildWindow turn its items into controls of a DialogWindow, then
 * loops over the window's input until EndDialog marks the dialog ended. The Dialog's own address
 * is its handle, and the functions that take a handle look it up in the list of running dialogs,
 * so a handle works from just before WM_INITDIALOG until the loop is over. A failed lookup gives
 * null, zero, FALSE or no action.
 */
#include "platform/win32/Dialog.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/host/Host.h"
#include "platform/win32/DialogWindow.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Messages.h"

namespace win32 {

namespace {

// The 8-point face's base units: 4 horizontal dialog units are 6 pixels, 8 vertical ones 13.
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;

using Control = DialogWindow::Control;

// Lives on the stack of DialogBoxIndirectParamA and must stay in place while it runs, since its
// address is the HWND given to the procedure.
struct Dialog {
    DWORD style = 0;
    short cx = 0;
    short cy = 0;
    std::u16string title;
    std::u16string face = u"Tahoma";
    int points = 8;
    struct Item {
        DLGITEMTEMPLATE head;
        WORD atom = 0;
        std::u16string text;
    };
    std::vector<Item> items;
    std::unique_ptr<DialogWindow> window;
    DLGPROC procedure = nullptr;
    bool ended = false;
    INT_PTR result = 0;
};

// The dialogs running now, innermost last (a dialog may open another).
std::vector<Dialog*> running;
DialogDriver theDriver;

// Compares addresses and follows only pointers from the list, so a handle that is not listed gives
// null without being dereferenced.
Dialog* Find(HWND handle) {
    for (Dialog* d : running) {
        if (reinterpret_cast<HWND>(d) == handle) return d;
    }
    return nullptr;
}

Control* FindItem(HWND dialog, int id) {
    Dialog* d = Find(dialog);
    return d && d->window ? d->window->Find(id) : nullptr;
}

// Dialog units to pixels by the 8-point face's base units, rounded as MulDiv does.
int UnitsX(int units) { return (units * kBaseX * 2 + (units >= 0 ? 4 : -4)) / 8; }
// Half the divisor is added away from zero because the division truncates: 14 units give (14 * 26
// + 8) / 16 = 23, the rounding of 22.75.
int UnitsY(int units) { return (units * kBaseY * 2 + (units >= 0 ? 8 : -8)) / 16; }

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// A reader over the template's words that never passes the block's end.
class TemplateReader {
public:
    TemplateReader(const uint8_t* start, size_t size) : base(start), limit(size) {}
    // Copies instead of casting, as a field may lie on an address its type could not be read from.
    // A read that fails leaves the position where it was.
    bool Words(void* out, size_t bytes) {
        if (at + bytes > limit) return false;
        std::memcpy(out, base + at, bytes);
        at += bytes;
        return true;
    }
    bool Word(WORD& w) { return Words(&w, 2); }
    // An empty word, 0xFFFF with an atom, or a text ending in 0.
    bool NameOrAtom(std::u16string& name, WORD& atom) {
        WORD first = 0;
        if (!Word(first)) return false;
        atom = 0;
        if (first == 0xFFFF) return Word(atom);
        // The word already read is the first character, so it is stored before the next one is
        // fetched; an empty word skips the loop and leaves the name empty.
        while (first != 0) {
            name += static_cast<char16_t>(first);
            if (!Word(first)) return false;
        }
        return true;
    }
    bool Text(std::u16string& text) {
        WORD atom = 0;
        return NameOrAtom(text, atom);
    }
    // Rounds the offset from the block's start up to a multiple of 4: 54 becomes 56, and 56 stays.
    void AlignToDword() { at = (at + 3) & ~size_t(3); }
    bool Skip(size_t bytes) {
        if (at + bytes > limit) return false;
        at += bytes;
        return true;
    }

private:
    const uint8_t* base;
    size_t limit;
    size_t at = 0;
};

// The largest template the program builds lives in a 1 KB block; a template is read up to 64 KB.
constexpr size_t kTemplateLimit = 65536;

// Stops at the first part that does not fit and may leave the dialog half filled; the caller then
// drops it.
bool ReadTemplate(const DLGTEMPLATE* source, Dialog& dialog) {
    TemplateReader r(reinterpret_cast<const uint8_t*>(source), kTemplateLimit);
    DLGTEMPLATE head;
    if (!r.Words(&head, sizeof head)) return false;
    dialog.style = head.style;
    dialog.cx = head.cx;
    dialog.cy = head.cy;
    std::u16string menu;
    std::u16string className;
    WORD atom = 0;
    if (!r.NameOrAtom(menu, atom) || !r.NameOrAtom(className, atom) || !r.Text(dialog.title)) {
        return false;
    }
    // Without DS_SETFONT these fields are absent, and reading them would eat into the first item;
    // the defaults of Dialog stay in force.
    if (head.style & DS_SETFONT) {
        WORD points = 0;
        std::u16string face;
        if (!r.Word(points) || !r.Text(face)) return false;
        dialog.points = points;
        if (!face.empty()) dialog.face = face;
    }
    for (int i = 0; i < head.cdit; ++i) {
        r.AlignToDword();
        Dialog::Item item;
        if (!r.Words(&item.head, sizeof item.head)) return false;
        std::u16string name;
        WORD extra = 0;
        // Class, text and creation data must be read in this order to reach the next item; the
        // creation data is only stepped over.
        if (!r.NameOrAtom(name, item.atom) || !r.Text(item.text) || !r.Word(extra) ||
            !r.Skip(extra)) {
            return false;
        }
        dialog.items.push_back(std::move(item));
    }
    return true;
}

// The dialog's window from its template: the client area and the controls in pixels, the
// template's font for every control.
void BuildWindow(Dialog& dialog) {
    dialog.window =
            std::make_unique<DialogWindow>(dialog.title, UnitsX(dialog.cx), UnitsY(dialog.cy));
    DialogWindow::Font font;
    font.face = Narrow(dialog.face);
    // A negative height asks GDI for the character height without internal leading. 8 points give
    // -(768 + 36) / 72 = -11.
    font.height = -(dialog.points * 96 + 36) / 72;
    for (const Dialog::Item& item : dialog.items) {
        const DLGITEMTEMPLATE& h = item.head;
        // The far edges are converted, not the sizes, so neighbouring controls meet without gaps.
        // With x = 1 and cx = 1 the edges are 2 and 3, a width of 1, where UnitsX(1) alone would
        // give 2.
        const RECT rect{UnitsX(h.x), UnitsY(h.y), UnitsX(h.x + h.cx), UnitsY(h.y + h.cy)};
        DialogWindow::Kind kind = DialogWindow::Kind::Static;
        if (item.atom == kButtonAtom) kind = DialogWindow::Kind::Button;
        if (item.atom == kEditAtom) kind = DialogWindow::Kind::Edit;
        if (item.atom == kListBoxAtom) kind = DialogWindow::Kind::ListBox;
        DialogWindow::Control& c = dialog.window->AddControl(kind, h.id, h.style, h.dwExtendedStyle,
                                                             rect, item.text, font);
        c.atom = item.atom;
    }
}

} // namespace

INT_PTR DialogBoxIndirectParamA(HINSTANCE, const DLGTEMPLATE* dialogTemplate, HWND,
                                DLGPROC procedure, LPARAM initParam) {
    if (!dialogTemplate || !procedure) return -1;
    Dialog dialog;
    if (!ReadTemplate(dialogTemplate, dialog)) return -1;
    dialog.procedure = procedure;
    BuildWindow(dialog);
    // Listed before WM_INITDIALOG goes out, because the procedure fills its controls through
    // functions that must find the handle.
    running.push_back(&dialog);
    const HWND handle = reinterpret_cast<HWND>(&dialog);
    host::Log("dialog: " + Narrow(dialog.title));
    // The window knows no handles and sends WM_COMMAND with lParam 0; the control's handle is
    // filled in here from the id in the low word, and stays null when no control has that id.
    dialog.window->SetProcedure([&dialog, handle](UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COMMAND && lParam == 0) {
            lParam =
                    reinterpret_cast<LPARAM>(GetDlgItem(handle, static_cast<int>(wParam & 0xFFFF)));
        }
        return static_cast<LRESULT>(dialog.procedure(handle, message, wParam, lParam));
    });

    // Runs while the window is still hidden. A procedure that calls EndDialog here gets its result
    // returned without the dialog being shown.
    procedure(handle, WM_INITDIALOG, 0, initParam);
    if (!dialog.ended && theDriver) theDriver(handle);
    // The modal loop: the dialog's window takes the user's input until the dialog ends. A user
    // who gives no more (the headless host's script ran out) closes it.
    if (!dialog.ended) dialog.window->Show(true);
    while (!dialog.ended) {
        dialog.window->PumpInput([&dialog] { return dialog.ended; });
        if (dialog.ended) break;
        if (dialog.window->Idle()) {
            procedure(handle, WM_CLOSE, 0, 0);
            break;
        }
        // The wait is short so that PumpInput comes round again to run the timers when no input
        // arrives.
        dialog.window->Wait(10);
    }
    if (!dialog.ended) {
        dialog.ended = true;
        dialog.result = IDCANCEL;
    }
    dialog.window->Show(false);
    // Removing the last entry is right because dialogs nest: an inner one runs inside a call from
    // the outer one's procedure and returns first.
    running.pop_back();
    return dialog.result;
}

// Only sets the flag and the result; the modal loop sees them once the procedure has returned. A
// second call replaces the result.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    Dialog* d = Find(dialog);
    if (!d) return FALSE;
    d->ended = true;
    d->result = result;
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) { return reinterpret_cast<HWND>(FindItem(dialog, id)); }

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* d = Find(dialog);
    if (!d || !d->window) return 0;
    return d->window->SendItemMessage(id, message, wParam, lParam);
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int count) {
    if (!text || count <= 0) return 0;
    Control* c = FindItem(dialog, id);
    UINT n = 0;
    if (c) {
        for (char16_t ch : c->text) {
            // Keeps one place for the terminator: a count of 4 copies three characters and writes
            // the 0 at index 3.
            if (static_cast<int>(n) + 1 >= count) break;
            text[n++] = ch <= 0xFF ? static_cast<char>(ch) : '?';
        }
    }
    text[n] = 0;
    return n;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    Dialog* d = Find(dialog);
    if (!d || !d->window || !d->window->Find(id)) return FALSE;
    d->window->SetText(id, text ? text : u"");
    return TRUE;
}

BOOL GetDialogClientRect(HWND dialog, RECT* rect) {
    Dialog* d = Find(dialog);
    if (!d || !rect || !d->window) return FALSE;
    rect->left = 0;
    rect->top = 0;
    rect->right = d->window->ClientWidth();
    rect->bottom = d->window->ClientHeight();
    return TRUE;
}

BOOL MoveDialogItem(HWND dialog, int id, int x, int y, int width, int height) {
    Dialog* d = Find(dialog);
    if (!d || !d->window || !d->window->Find(id)) return FALSE;
    d->window->Move(id, RECT{x, y, x + width, y + height});
    return TRUE;
}

BOOL GetDialogItemRect(HWND dialog, int id, RECT* rect) {
    Control* c = FindItem(dialog, id);
    if (!c || !rect) return FALSE;
    *rect = c->rect;
    return TRUE;
}

DialogWindow* DialogWindowOf(HWND dialog) {
    Dialog* d = Find(dialog);
    return d ? d->window.get() : nullptr;
}

std::u16string DialogTitle(HWND dialog) {
    Dialog* d = Find(dialog);
    return d ? d->title : std::u16string();
}

WORD DialogItemAtom(HWND dialog, int id) {
    Control* c = FindItem(dialog, id);
    return c ? c->atom : 0;
}

// Calls the procedure directly, past the window's wrapper, and so looks up the control's handle
// itself. LBN_DBLCLK (2) for id 5 gives a wParam of 0x00020005.
void SendDialogCommand(HWND dialog, int id, WORD notification) {
    Dialog* d = Find(dialog);
    if (!d || d->ended) return;
    const WPARAM wParam = (static_cast<WPARAM>(notification) << 16) | (id & 0xFFFF);
    d->procedure(dialog, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The driver stays set for later dialogs until it is replaced; an empty function turns it off.
void SetDialogDriver(DialogDriver driver) { theDriver = std::move(driver); }

} // namespace win32
