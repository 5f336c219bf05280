#pragma once
// The raw facts of a crash, as the fatal signal's handler collects them: fixed-size fields set
// aside at start-up, filled with async-signal-safe calls only (plain stores, memcpy, system
// calls) and handed whole through a pipe to the crash reporter, a fresh process that formats
// "crash.txt", shows the report windows and uploads (CrashReporter.h).
//
// Rules kept here:
// - Plain data only: no pointer in it is followed by the reporter, which has its own address
//   space; addresses are numbers to look up in the copied memory map.
// - Texts are NUL-terminated and cut to their field.
// - The same executable build writes and reads it: the magic and the size are checked.

#include <cstdint>

namespace Dovra {

struct CrashRecord {
    static constexpr uint32_t Magic = 0x54435252; // "RRCT"
    static constexpr size_t StackCopy = 64 * 1024;
    static constexpr size_t MapsCopy = 192 * 1024;

    uint32_t magic = Magic;
    uint32_t size = sizeof(CrashRecord);

    // The fault.
    int32_t signal = 0;
    int32_t code = 0;
    uint64_t faultAddress = 0;
    uint32_t threadId = 0;
    int32_t pid = 0;
    uint32_t exceptionCode = 0;
    bool haveContext = false;
    uint64_t registers[23] = {}; // the interrupted context's general registers (REG_R8 ..)

    // The interrupted thread's stack in two parts, each as far as it could be read: the innermost
    // from the first readable address at or above the stack pointer, and the outermost (the
    // stack's base, with the callers of a deep recursion) when the first does not reach it.
    struct StackPart {
        uint64_t start = 0;
        uint32_t bytes = 0;
        uint8_t data[StackCopy] = {};
    };
    StackPart stack[2];

    // /proc/self/maps at the fault: the modules and their load addresses.
    uint32_t mapsBytes = 0;
    char maps[MapsCopy] = {};
    char executable[1024] = {};

    // The application's facts (haveApp false without an application object).
    bool haveApp = false;
    char productName[256] = {};
    char productVersion[256] = {};
    uint32_t secondsLoaded = 0;
    bool windowed = true;
    uint32_t mainThreadId = 0;
    char uploadFields[4096] = {}; // the application's own upload fields: name \t value \n ...

    // The demo and the attachment (the demo was ended and written by the handler).
    bool attachDemo = false;
    char attachmentPath[1024] = {};

    // The catcher's configuration.
    bool showReportWindow = true;
    bool allowReportUpload = true;
    char reportServer[256] = {};
};

} // namespace Dovra
