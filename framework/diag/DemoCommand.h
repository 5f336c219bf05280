#pragma once
// The commands of the demo stream and their codes.
//
// Rules of the stream (the whole layout is in DemoFile.h):
// - A command is a head and a payload. The head is the update delta (4 bits, unsigned), the mouse
//   flag (1 bit) and the code: 1 bit (a mouse sub-code) when the flag is set, else 5 bits.
// - Fields are packed least significant bit first and never aligned; signed fields are two's
//   complement in their width and sign-extended when read.
// - Values that come from the platform keep their Windows values (virtual-key codes, UTF-16
//   character units, click codes), so a file means the same thing on every machine.
// - Mouse positions are application coordinates (what the widgets saw), the position command's
//   12 bits signed; files before version 3 hold a windowed recording's client pixels, unsigned.
// - Loading finished is written once for the end of resource loading and, from version 3, again
//   for every application load (a level) at the point the main thread took it over.

#include <cstdint>

namespace Dovra {

// Codes with the mouse flag set.
enum DemoMouseCode : int {
    DEMO_MOUSE_MOVE = 0,   // dx 6 bits signed, dy 6 bits signed
    DEMO_MOUSE_BUTTON = 1, // down 1 bit, click code 3 bits signed
};

// Codes with the mouse flag clear.
enum DemoCode : int {
    DEMO_MOUSE_POSITION = 0, // x 12 bits, y 12 bits (signed from version 3)
    DEMO_ACTIVATION = 1,     // 1 bit
    DEMO_MINIMISED = 2,      // 8 bits
    DEMO_KEY_DOWN = 3,       // 8 bits virtual-key code
    DEMO_KEY_UP = 4,         // 8 bits virtual-key code
    DEMO_CHARACTER = 5,      // wide flag 1 bit, then 16 (wide) or 8 bits
    DEMO_CLOSE = 6,
    DEMO_MOUSE_ENTERED = 7,
    DEMO_MOUSE_LEFT = 8,
    DEMO_LOADING_DONE = 9,
    DEMO_REGISTRY_READ = 11,  // found 1 bit [type u32, size u32, bytes]
    DEMO_REGISTRY_WRITE = 12, // 1 bit
    DEMO_FILE_READ = 15,      // found 1 bit [length u32, bytes]
    DEMO_HTTP_RESULT = 17,    // transfer id u32, result 8 bits, content text
    DEMO_DATA = 18,           // byte count u32, bytes
    DEMO_WHEEL = 21,          // 8 bits signed: notches
    DEMO_DISPLAY = 23,        // windowed 8 bits, refresh rate 8 bits
    DEMO_NOTHING = 31,        // filler of a long gap; also the last command of a crashed run
};

// Widths of the head and of the fields that are not whole bytes.
constexpr int DemoDeltaBits = 4;
constexpr int DemoMaxDelta = 15;
constexpr int DemoCodeBits = 5;
constexpr int DemoMouseCodeBits = 1;
constexpr int DemoHeadMinBits = DemoDeltaBits + 1 + DemoMouseCodeBits;
constexpr int DemoMoveBits = 6;
constexpr int DemoMoveLimit = 32; // |dx| and |dy| below this travel as a relative move
constexpr int DemoClickBits = 3;
constexpr int DemoPositionBits = 12;
constexpr uint32_t DemoPositionMask = 0xFFF;
// The first file version whose mouse positions are application coordinates (signed), whose seed
// also seeds the C run time's generator and whose stream notes the end of application loads.
constexpr uint32_t DemoVersionAppCoordinates = 3;

// A position as the 12-bit field carries it: its low 12 bits, sign-extended when signed.
inline int DemoWrapPosition(int value, bool isSigned) {
    const int low = static_cast<int>(static_cast<uint32_t>(value) & DemoPositionMask);
    return isSigned && low >= 0x800 ? low - 0x1000 : low;
}

// The head's update delta for a gap of updates since the last command: a filler command (code 31)
// for every DemoMaxDelta updates that one delta cannot hold, then the delta of what is left.
// put(value, bits) writes one field; it must not allocate where the caller may not (the crash
// handler writes the tail of a crashed run through it).
template <typename PutBits>
void PutDemoDelta(int gap, PutBits&& put) {
    while (gap > DemoMaxDelta) {
        put(static_cast<uint32_t>(DemoMaxDelta), DemoDeltaBits);
        put(0u, 1);
        put(static_cast<uint32_t>(DEMO_NOTHING), DemoCodeBits);
        gap -= DemoMaxDelta;
    }
    put(static_cast<uint32_t>(gap < 0 ? 0 : gap), DemoDeltaBits);
}

} // namespace Dovra
