#include "platform/win32/MessageBox.h"

#include <vector>

#include "platform/host/Host.h"

namespace win32 {

namespace {

struct Button {
    const char16_t* label;
    int id;
};

std::vector<Button> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{u"OK", IDOK}, {u"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{u"Abort", IDABORT}, {u"Retry", IDRETRY}, {u"Ignore", IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{u"Yes", IDYES}, {u"No", IDNO}, {u"Cancel", IDCANCEL}};
    case MB_YESNO:
        return {{u"Yes", IDYES}, {u"No", IDNO}};
    case MB_RETRYCANCEL:
        return {{u"Retry", IDRETRY}, {u"Cancel", IDCANCEL}};
    default:
        return {{u"OK", IDOK}};
    }
}

std::u16string FromBytes(LPCSTR text) {
    std::u16string out;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    }
    return out;
}

} // namespace

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    std::vector<Button> buttons = ButtonsOf(type);
    host::MessageBoxRequest request;
    request.caption =
            caption != nullptr ? caption : u"Error"; // Windows' caption when none is given
    request.text = text != nullptr ? text : u"";
    for (const Button& button : buttons) {
        request.buttons.push_back(button.label);
    }
    request.error = (type & MB_ICONMASK) == MB_ICONERROR;
    int answer = host::TheHost().ShowMessageBox(request);
    if (answer < 0 || answer >= static_cast<int>(buttons.size())) {
        // A box closed without a choice: Cancel where there is one, else the first button.
        for (const Button& button : buttons) {
            if (button.id == IDCANCEL) {
                return IDCANCEL;
            }
        }
        return buttons.front().id;
    }
    return buttons[static_cast<size_t>(answer)].id;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::u16string wideText = FromBytes(text);
    std::u16string wideCaption = FromBytes(caption);
    return MessageBoxW(owner, wideText.c_str(), caption != nullptr ? wideCaption.c_str() : nullptr,
                       type);
}

} // namespace win32
