#include "platform/win32/Dialog.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/host/Host.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Messages.h"

namespace win32 {

namespace {

// The 8-point face's base units: 4 horizontal dialog units are 6 pixels, 8 vertical ones 13.
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;

struct Control {
    WORD atom = 0;
    int id = 0;
    DWORD style = 0;
    std::u16string text;
    // List boxes.
    std::vector<std::u16string> entries;
    std::vector<LPARAM> itemData;
    int selected = -1;
    int horizontalExtent = 0;
    // Edit boxes.
    int selStart = 0;
    int selEnd = 0;
};

struct Dialog {
    DWORD style = 0;
    short cx = 0;
    short cy = 0;
    std::u16string title;
    std::vector<std::unique_ptr<Control>> controls;
    DLGPROC procedure = nullptr;
    bool ended = false;
    INT_PTR result = 0;
};

// The dialogs running now, innermost last (a dialog may open another).
std::vector<Dialog*> running;
DialogDriver theDriver;

Dialog* Find(HWND handle) {
    for (Dialog* d : running) {
        if (reinterpret_cast<HWND>(d) == handle) return d;
    }
    return nullptr;
}

Control* FindItem(HWND dialog, int id) {
    Dialog* d = Find(dialog);
    if (!d) return nullptr;
    for (auto& c : d->controls) {
        if (c->id == id) return c.get();
    }
    return nullptr;
}

// A reader over the template's words that never passes the block's end.
class TemplateReader {
public:
    TemplateReader(const uint8_t* start, size_t size) : base(start), limit(size) {}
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
    if (head.style & DS_SETFONT) {
        WORD points = 0;
        std::u16string face;
        if (!r.Word(points) || !r.Text(face)) return false;
    }
    for (int i = 0; i < head.cdit; ++i) {
        r.AlignToDword();
        DLGITEMTEMPLATE item;
        if (!r.Words(&item, sizeof item)) return false;
        auto control = std::make_unique<Control>();
        control->id = item.id;
        control->style = item.style;
        std::u16string name;
        WORD extra = 0;
        if (!r.NameOrAtom(name, control->atom) || !r.Text(control->text) || !r.Word(extra) ||
            !r.Skip(extra)) {
            return false;
        }
        dialog.controls.push_back(std::move(control));
    }
    return true;
}

LRESULT ListBoxMessage(Control& c, UINT message, WPARAM wParam, LPARAM lParam) {
    const int count = static_cast<int>(c.entries.size());
    const auto index = static_cast<intptr_t>(wParam);
    const bool valid = index >= 0 && index < count;
    switch (message) {
    case LB_ADDSTRING:
        c.entries.emplace_back(lParam ? reinterpret_cast<const char16_t*>(lParam) : u"");
        c.itemData.push_back(0);
        return count;
    case LB_GETCOUNT:
        return count;
    case LB_SETCURSEL:
        if (!valid) {
            c.selected = -1;
            return LB_ERR;
        }
        c.selected = static_cast<int>(index);
        return index;
    case LB_GETCURSEL:
        return c.selected;
    case LB_SETITEMDATA:
        if (!valid) return LB_ERR;
        c.itemData[index] = lParam;
        return 0;
    case LB_GETITEMDATA:
        return valid ? c.itemData[index] : LB_ERR;
    case LB_GETTEXTLEN:
        return valid ? static_cast<LRESULT>(c.entries[index].size()) : LB_ERR;
    case LB_GETTEXT:
        if (!valid || !lParam) return LB_ERR;
        std::memcpy(reinterpret_cast<char16_t*>(lParam), c.entries[index].c_str(),
                    (c.entries[index].size() + 1) * sizeof(char16_t));
        return static_cast<LRESULT>(c.entries[index].size());
    case LB_SETHORIZONTALEXTENT:
        c.horizontalExtent = static_cast<int>(wParam);
        return 0;
    case LB_GETHORIZONTALEXTENT:
        return c.horizontalExtent;
    default:
        return 0;
    }
}

LRESULT EditMessage(Control& c, UINT message, WPARAM wParam, LPARAM lParam) {
    const int length = static_cast<int>(c.text.size());
    switch (message) {
    case EM_SETSEL: {
        // −1 as the start removes the selection; an end of −1 (or past the text) is its end.
        int start = static_cast<int>(static_cast<intptr_t>(wParam));
        int end = static_cast<int>(lParam);
        if (start < 0) {
            c.selStart = c.selEnd = length;
            return 0;
        }
        if (end < 0 || end > length) end = length;
        start = std::min(start, length);
        c.selStart = std::min(start, end);
        c.selEnd = std::max(start, end);
        return 0;
    }
    case EM_GETSEL:
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(c.selStart);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(c.selEnd);
        return static_cast<LRESULT>((c.selEnd << 16) | (c.selStart & 0xFFFF));
    default:
        return 0;
    }
}

} // namespace

INT_PTR DialogBoxIndirectParamA(HINSTANCE, const DLGTEMPLATE* dialogTemplate, HWND,
                                DLGPROC procedure, LPARAM initParam) {
    if (!dialogTemplate || !procedure) return -1;
    Dialog dialog;
    if (!ReadTemplate(dialogTemplate, dialog)) return -1;
    dialog.procedure = procedure;
    running.push_back(&dialog);
    const HWND handle = reinterpret_cast<HWND>(&dialog);
    std::string title;
    for (char16_t c : dialog.title) title += c < 0x80 ? static_cast<char>(c) : '?';
    host::Log("dialog: " + title);

    procedure(handle, WM_INITDIALOG, 0, initParam);
    if (!dialog.ended && theDriver) theDriver(handle);
    if (!dialog.ended) procedure(handle, WM_CLOSE, 0, 0);
    if (!dialog.ended) {
        dialog.ended = true;
        dialog.result = IDCANCEL;
    }
    running.pop_back();
    return dialog.result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    Dialog* d = Find(dialog);
    if (!d) return FALSE;
    d->ended = true;
    d->result = result;
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) { return reinterpret_cast<HWND>(FindItem(dialog, id)); }

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    Control* c = FindItem(dialog, id);
    if (!c) return 0;
    if (c->atom == kListBoxAtom) return ListBoxMessage(*c, message, wParam, lParam);
    if (c->atom == kEditAtom) return EditMessage(*c, message, wParam, lParam);
    return 0;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int count) {
    if (!text || count <= 0) return 0;
    Control* c = FindItem(dialog, id);
    UINT n = 0;
    if (c) {
        for (char16_t ch : c->text) {
            if (static_cast<int>(n) + 1 >= count) break;
            text[n++] = ch <= 0xFF ? static_cast<char>(ch) : '?';
        }
    }
    text[n] = 0;
    return n;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    Control* c = FindItem(dialog, id);
    if (!c) return FALSE;
    c->text = text ? text : u"";
    c->selStart = c->selEnd = static_cast<int>(c->text.size());
    return TRUE;
}

BOOL GetDialogClientRect(HWND dialog, RECT* rect) {
    Dialog* d = Find(dialog);
    if (!d || !rect) return FALSE;
    rect->left = 0;
    rect->top = 0;
    rect->right = d->cx * kBaseX / 4;
    rect->bottom = d->cy * kBaseY / 8;
    return TRUE;
}

std::u16string DialogTitle(HWND dialog) {
    Dialog* d = Find(dialog);
    return d ? d->title : std::u16string();
}

WORD DialogItemAtom(HWND dialog, int id) {
    Control* c = FindItem(dialog, id);
    return c ? c->atom : 0;
}

void SendDialogCommand(HWND dialog, int id, WORD notification) {
    Dialog* d = Find(dialog);
    if (!d || d->ended) return;
    const WPARAM wParam = (static_cast<WPARAM>(notification) << 16) | (id & 0xFFFF);
    d->procedure(dialog, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void SetDialogDriver(DialogDriver driver) { theDriver = std::move(driver); }

} // namespace win32
