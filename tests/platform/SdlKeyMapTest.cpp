/*
 * Checks two stateless-looking lookups through tables of expected results: one turns an SDL
 * scancode and keycode into a Windows virtual-key code, the other turns such a code plus the Ctrl
 * and Alt state into a control character. Each test walks its own local table, and a mismatch
 * doesn't stop the rows after it.
 */
#include <gtest/gtest.h>

#include "platform/host/SdlKeyMap.h"

using host::SdlKeyMap;

// Left and right modifiers share one code, as do both Enter keys, but keypad 7 (0x67) stays apart
// from a top-row digit such as 1 (0x31). SDLK_a is lowercase 0x61, while the expected code is the
// uppercase 0x41.
TEST(SdlKeyMap, KeysBecomeWindowsVirtualKeyCodes) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        // 0 means the key yields no virtual-key code.
        uint32_t vk;
    };
    const Case cases[] = {
            {SDL_SCANCODE_A, SDLK_a, 0x41},
            {SDL_SCANCODE_Q, SDLK_a, 0x41}, // AZERTY: the letter follows the layout
            {SDL_SCANCODE_Z, SDLK_z, 0x5A},
            {SDL_SCANCODE_Q, 0x444, 0x51},          // a Cyrillic layout: the position's letter
            {SDL_SCANCODE_1, SDLK_AMPERSAND, 0x31}, // the top row is digits whatever it types
            {SDL_SCANCODE_0, SDLK_0, 0x30},
            {SDL_SCANCODE_RETURN, SDLK_RETURN, 0x0D},
            {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0x0D},
            {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0x1B},
            {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0x11},
            {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0x11},
            {SDL_SCANCODE_LALT, SDLK_LALT, 0x12},
            {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0x10},
            {SDL_SCANCODE_F1, SDLK_F1, 0x70},
            {SDL_SCANCODE_F4, SDLK_F4, 0x73},
            {SDL_SCANCODE_F12, SDLK_F12, 0x7B},
            {SDL_SCANCODE_LEFT, SDLK_LEFT, 0x25},
            {SDL_SCANCODE_DOWN, SDLK_DOWN, 0x28},
            {SDL_SCANCODE_DELETE, SDLK_DELETE, 0x2E},
            {SDL_SCANCODE_KP_7, SDLK_KP_7, 0x67},
            {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0x6B},
            {SDL_SCANCODE_EQUALS, SDLK_EQUALS, 0xBB},
            {SDL_SCANCODE_MINUS, SDLK_MINUS, 0xBD},
            {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0xC0},
            {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, 0xDE},
            {SDL_SCANCODE_TAB, SDLK_TAB, 0x09},
            {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0x08},
            {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0},
            {SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, 0},
    };
    for (const Case& c : cases) {
        // The scancode is cast so that a failure prints a number; Q has two rows, told apart by
        // the expected code.
        EXPECT_EQ(SdlKeyMap::ToVirtualKey(c.scancode, c.keycode), c.vk)
                << "scancode " << static_cast<int>(c.scancode);
    }
}

// Ctrl with a letter gives the code less 0x40, so C is 0x43 - 0x40 = 0x03. Ctrl turns Enter's 0x0D
// into 0x0A, and the rows with Alt held expect nothing, even with Ctrl.
TEST(SdlKeyMap, ControlCharactersAsWindowsTranslatesThem) {
    struct Case {
        uint32_t vk;
        bool ctrl;
        bool alt;
        // 0 means no control character, as for a plain A or F1.
        char16_t ch;
    };
    const Case cases[] = {
            {0x08, false, false, 0x08}, {0x09, false, false, 0x09}, {0x0D, false, false, 0x0D},
            {0x1B, false, false, 0x1B}, {0x41, true, false, 0x01},  {0x5A, true, false, 0x1A},
            {0x43, true, false, 0x03},  {0x0D, true, false, 0x0A},  {0x41, false, false, 0},
            {0x0D, false, true, 0},     {0x41, true, true, 0},      {0x70, false, false, 0},
    };
    for (const Case& c : cases) {
        // The code prints in decimal: 0x41 shows as 65.
        EXPECT_EQ(SdlKeyMap::ControlChar(c.vk, c.ctrl, c.alt), c.ch) << c.vk;
    }
}
