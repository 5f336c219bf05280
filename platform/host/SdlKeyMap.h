#pragma once
// SDL keys to Windows virtual-key codes, the codes the program and its demo files use. Letters
// follow the keyboard layout (as Windows' VK_A..VK_Z do); every other key its position.
#include <SDL.h>

#include <cstdint>

namespace host {

class SdlKeyMap {
public:
    // 0 for a key Windows has no code for.
    static uint32_t ToVirtualKey(SDL_Scancode scancode, SDL_Keycode keycode);

    // The character Windows' message translation makes of a key with no text of its own
    // (Backspace, Tab, Enter, Escape, Ctrl+letter); 0 when the key gives none.
    static char16_t ControlChar(uint32_t vk, bool ctrl, bool alt);
};

} // namespace host
