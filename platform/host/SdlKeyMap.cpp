#include "platform/host/SdlKeyMap.h"

namespace host {

namespace {

struct ScanEntry {
    SDL_Scancode scancode;
    uint32_t vk;
};

// Windows values written out: VK_BACK 0x08 ... VK_OEM_102 0xE2.
constexpr ScanEntry kScanTable[] = {
        {SDL_SCANCODE_BACKSPACE, 0x08},  {SDL_SCANCODE_TAB, 0x09},
        {SDL_SCANCODE_CLEAR, 0x0C},      {SDL_SCANCODE_RETURN, 0x0D},
        {SDL_SCANCODE_KP_ENTER, 0x0D},   {SDL_SCANCODE_LSHIFT, 0x10},
        {SDL_SCANCODE_RSHIFT, 0x10},     {SDL_SCANCODE_LCTRL, 0x11},
        {SDL_SCANCODE_RCTRL, 0x11},      {SDL_SCANCODE_LALT, 0x12},
        {SDL_SCANCODE_RALT, 0x12},       {SDL_SCANCODE_PAUSE, 0x13},
        {SDL_SCANCODE_CAPSLOCK, 0x14},   {SDL_SCANCODE_ESCAPE, 0x1B},
        {SDL_SCANCODE_SPACE, 0x20},      {SDL_SCANCODE_PAGEUP, 0x21},
        {SDL_SCANCODE_PAGEDOWN, 0x22},   {SDL_SCANCODE_END, 0x23},
        {SDL_SCANCODE_HOME, 0x24},       {SDL_SCANCODE_LEFT, 0x25},
        {SDL_SCANCODE_UP, 0x26},         {SDL_SCANCODE_RIGHT, 0x27},
        {SDL_SCANCODE_DOWN, 0x28},       {SDL_SCANCODE_SELECT, 0x29},
        {SDL_SCANCODE_EXECUTE, 0x2B},    {SDL_SCANCODE_PRINTSCREEN, 0x2C},
        {SDL_SCANCODE_INSERT, 0x2D},     {SDL_SCANCODE_DELETE, 0x2E},
        {SDL_SCANCODE_HELP, 0x2F},       {SDL_SCANCODE_0, 0x30},
        {SDL_SCANCODE_1, 0x31},          {SDL_SCANCODE_2, 0x32},
        {SDL_SCANCODE_3, 0x33},          {SDL_SCANCODE_4, 0x34},
        {SDL_SCANCODE_5, 0x35},          {SDL_SCANCODE_6, 0x36},
        {SDL_SCANCODE_7, 0x37},          {SDL_SCANCODE_8, 0x38},
        {SDL_SCANCODE_9, 0x39},          {SDL_SCANCODE_LGUI, 0x5B},
        {SDL_SCANCODE_RGUI, 0x5C},       {SDL_SCANCODE_APPLICATION, 0x5D},
        {SDL_SCANCODE_SLEEP, 0x5F},      {SDL_SCANCODE_KP_0, 0x60},
        {SDL_SCANCODE_KP_1, 0x61},       {SDL_SCANCODE_KP_2, 0x62},
        {SDL_SCANCODE_KP_3, 0x63},       {SDL_SCANCODE_KP_4, 0x64},
        {SDL_SCANCODE_KP_5, 0x65},       {SDL_SCANCODE_KP_6, 0x66},
        {SDL_SCANCODE_KP_7, 0x67},       {SDL_SCANCODE_KP_8, 0x68},
        {SDL_SCANCODE_KP_9, 0x69},       {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
        {SDL_SCANCODE_KP_PLUS, 0x6B},    {SDL_SCANCODE_KP_MINUS, 0x6D},
        {SDL_SCANCODE_KP_PERIOD, 0x6E},  {SDL_SCANCODE_KP_DECIMAL, 0x6E},
        {SDL_SCANCODE_KP_DIVIDE, 0x6F},  {SDL_SCANCODE_F1, 0x70},
        {SDL_SCANCODE_F2, 0x71},         {SDL_SCANCODE_F3, 0x72},
        {SDL_SCANCODE_F4, 0x73},         {SDL_SCANCODE_F5, 0x74},
        {SDL_SCANCODE_F6, 0x75},         {SDL_SCANCODE_F7, 0x76},
        {SDL_SCANCODE_F8, 0x77},         {SDL_SCANCODE_F9, 0x78},
        {SDL_SCANCODE_F10, 0x79},        {SDL_SCANCODE_F11, 0x7A},
        {SDL_SCANCODE_F12, 0x7B},        {SDL_SCANCODE_F13, 0x7C},
        {SDL_SCANCODE_F14, 0x7D},        {SDL_SCANCODE_F15, 0x7E},
        {SDL_SCANCODE_F16, 0x7F},        {SDL_SCANCODE_F17, 0x80},
        {SDL_SCANCODE_F18, 0x81},        {SDL_SCANCODE_F19, 0x82},
        {SDL_SCANCODE_F20, 0x83},        {SDL_SCANCODE_F21, 0x84},
        {SDL_SCANCODE_F22, 0x85},        {SDL_SCANCODE_F23, 0x86},
        {SDL_SCANCODE_F24, 0x87},        {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
        {SDL_SCANCODE_SCROLLLOCK, 0x91}, {SDL_SCANCODE_MUTE, 0xAD},
        {SDL_SCANCODE_VOLUMEDOWN, 0xAE}, {SDL_SCANCODE_VOLUMEUP, 0xAF},
        {SDL_SCANCODE_SEMICOLON, 0xBA},  {SDL_SCANCODE_EQUALS, 0xBB},
        {SDL_SCANCODE_COMMA, 0xBC},      {SDL_SCANCODE_MINUS, 0xBD},
        {SDL_SCANCODE_PERIOD, 0xBE},     {SDL_SCANCODE_SLASH, 0xBF},
        {SDL_SCANCODE_GRAVE, 0xC0},      {SDL_SCANCODE_LEFTBRACKET, 0xDB},
        {SDL_SCANCODE_BACKSLASH, 0xDC},  {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
        {SDL_SCANCODE_APOSTROPHE, 0xDE}, {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
        {SDL_SCANCODE_NONUSHASH, 0xDC},
};

} // namespace

uint32_t SdlKeyMap::ToVirtualKey(SDL_Scancode scancode, SDL_Keycode keycode) {
    if (keycode >= SDLK_a && keycode <= SDLK_z) {
        return 0x41 + static_cast<uint32_t>(keycode - SDLK_a);
    }
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        // A layout whose key here is not a Latin letter: the letter of its position.
        return 0x41 + static_cast<uint32_t>(scancode - SDL_SCANCODE_A);
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return 0x31 + static_cast<uint32_t>(scancode - SDL_SCANCODE_1);
    }
    for (const ScanEntry& e : kScanTable) {
        if (e.scancode == scancode) {
            return e.vk;
        }
    }
    return 0;
}

char16_t SdlKeyMap::ControlChar(uint32_t vk, bool ctrl, bool alt) {
    if (alt) {
        return 0;
    }
    if (ctrl) {
        if (vk >= 0x41 && vk <= 0x5A) {
            return static_cast<char16_t>(vk - 0x40); // Ctrl+A = 1 ... Ctrl+Z = 26
        }
        if (vk == 0xDB) return 0x1B; // Ctrl+[
        if (vk == 0xDC) return 0x1C; // Ctrl+backslash
        if (vk == 0xDD) return 0x1D; // Ctrl+]
    }
    switch (vk) {
    case 0x08:
        return ctrl ? 0x7F : 0x08;
    case 0x09:
        return ctrl ? 0 : 0x09;
    case 0x0D:
        return ctrl ? 0x0A : 0x0D;
    case 0x1B:
        return 0x1B;
    default:
        return 0;
    }
}

} // namespace host
