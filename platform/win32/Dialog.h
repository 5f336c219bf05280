#pragma once
// Modal dialogs built from in-memory templates, with the three kinds of control the program's
// dialogs use: push buttons, edit boxes and list boxes.
//
// Rules of this implementation:
// - The template is read in the dialog manager's layout: the header (style, extended style, item
//   count, x, y, cx, cy), the menu, class and title (each an empty word, 0xFFFF and a word, or a
//   UTF-16 text ending in 0), with DS_SETFONT the point size and face; then the items, each on a
//   4-byte boundary: style, extended style, x, y, cx, cy, id, class (0xFFFF with the atoms 0x0080
//   button, 0x0081 edit, 0x0083 list box, or a name), text, and creation data (a size word and
//   that many bytes). The caller builds the template; a text or item running past 64 KB shows no
//   dialog (-1).
// - Main thread only, like the window procedure that opens the dialogs.
// - The dialog is a real window (DialogWindow.h): under SDL2 a window of its own beside the
//   program's, drawn with our GDI text, taking the keyboard and the mouse; on the headless host a
//   picture with the input a test queued for its caption (platform/host/DialogSurface.h). Its
//   modal loop runs until the procedure ends the dialog; a user who gives no more input (the
//   headless host's script ran out) closes it: WM_CLOSE, and IDCANCEL when that did not end it.
// - Dialog units become pixels by the 8-point face's base units (6 × 13): x × 6 / 4, y × 13 / 8.
// - A dialog driver (tests) is called once after WM_INITDIALOG with the dialog's handle and acts
//   on the model directly, before the window takes input.
// - Handles of dialogs and controls are valid while their dialog runs and are known only to the
//   functions below (SendDlgItemMessageW reaches the controls).
// - List box entries are UTF-16 texts with a pointer-sized item value; LB_ADDSTRING appends (the
//   programs' list boxes are not sorted). Edit boxes hold UTF-16 text.

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Types.h"

namespace win32 {

using INT_PTR = intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)

constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;

constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kListBoxAtom = 0x0083;

// Notifications (high word of WM_COMMAND's wParam).
constexpr WORD BN_CLICKED = 0;
constexpr WORD LBN_DBLCLK = 2;

// List box messages.
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr LRESULT LB_ERR = -1;
// Edit box messages.
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;

// Runs the dialog modally; the result is what EndDialog was given, -1 when the template cannot be
// read or there is no procedure.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner,
                                DLGPROC procedure, LPARAM initParam);
// Ends the running dialog after the current message; FALSE for an unknown handle.
BOOL EndDialog(HWND dialog, INT_PTR result);
// Null when the dialog has no control of that id.
HWND GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// Narrow text is the code page's characters (U+0000..U+00FF); at most count − 1 characters are
// copied and the text ends in 0. Returns the characters copied.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int count);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
// The client area of a dialog in pixels (dialog units by the 8-point font's base units).
BOOL GetDialogClientRect(HWND dialog, RECT* rect);

// Places a control (client pixels), as MoveWindow does for a dialog's child.
BOOL MoveDialogItem(HWND dialog, int id, int x, int y, int width, int height);
BOOL GetDialogItemRect(HWND dialog, int id, RECT* rect);
class DialogWindow;
// The window of a running dialog (for drivers that act as the user through its input).
DialogWindow* DialogWindowOf(HWND dialog);

// What a driver can see of a running dialog.
std::u16string DialogTitle(HWND dialog);
// The class atom of a control (0 for a named class).
WORD DialogItemAtom(HWND dialog, int id);
// Sends WM_COMMAND with the notification and the control's id to the dialog procedure, as a click
// or a double click would.
void SendDialogCommand(HWND dialog, int id, WORD notification);

// The user of dialogs: called once per dialog after its initialisation.
using DialogDriver = std::function<void(HWND dialog)>;
void SetDialogDriver(DialogDriver driver);

} // namespace win32
