#include "platform/win32/MessageBox.h"

#include <vector>

#include "platform/host/Host.h"
#include "platform/host/TextCodec.h"
#include "platform/win32/MessageBoxWindow.h"

namespace win32 {

namespace {

std::u16string FromBytes(LPCSTR text) {
    std::u16string out;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    }
    return out;
}

// The host's own box: the headless host's scripted answers, or where no window of ours can be
// made (another thread than the window's, no window system).
int AskHost(const std::u16string& caption, const std::u16string& text, UINT type) {
    const std::vector<MessageBoxButton> buttons = MessageBoxButtons(type);
    host::MessageBoxRequest request;
    request.caption = caption;
    request.text = text;
    for (const MessageBoxButton& button : buttons) {
        request.buttons.push_back(button.label);
    }
    request.error = (type & MB_ICONMASK) == MB_ICONERROR;
    request.defaultButton = MessageBoxDefaultIndex(type);
    const int escape = MessageBoxEscapeId(type);
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].id == escape) request.escapeButton = static_cast<int>(i);
    }
    int answer = host::TheHost().ShowMessageBox(request);
    if (answer < 0 || answer >= static_cast<int>(buttons.size())) {
        // A box closed without a choice: Cancel where there is one, else the first button.
        return escape != 0 ? escape : buttons.front().id;
    }
    return buttons[static_cast<size_t>(answer)].id;
}

} // namespace

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    const std::u16string theCaption =
            caption != nullptr ? caption : u"Error"; // Windows' caption when none is given
    const std::u16string theText = text != nullptr ? text : u"";
    host::Host& host = host::TheHost();
    if (!host.IsHeadless() && host.OnWindowThread()) {
        MessageBoxWindow box(theCaption, theText, type);
        if (box.OnScreen()) {
            host::Log("message box \"" + host::TextCodec::ToUtf8(theCaption) +
                      "\": " + host::TextCodec::ToUtf8(theText));
            return box.Run();
        }
    }
    return AskHost(theCaption, theText, type);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::u16string wideText = FromBytes(text);
    std::u16string wideCaption = FromBytes(caption);
    return MessageBoxW(owner, wideText.c_str(), caption != nullptr ? wideCaption.c_str() : nullptr,
                       type);
}

} // namespace win32
