#pragma once
// Stack walks and symbol look-up for crash reports, over the unwinder, dladdr and the ELF files of
// the loaded modules.
//
// Rules kept here:
// - Everything here may run inside a signal handler on an alternate stack, after the process has
//   faulted. It never trusts memory it did not check: memory is read only through
//   ReadProcessMemory, which lets the kernel copy it (through the probe pipe) and fails where it
//   cannot be read, and module files are read with open/pread into buffers on the stack.
// - The probe goes to the kernel by direct system calls, so a memory checker that watches the
//   C library's calls never takes a stack's guard areas for a fault of the program.
// - SymInitialize must run once before a fault (the crash catcher calls it at installation), so
//   the unwinder's library is loaded and the probe pipe is open when the handler needs them.
// - A "section" is the index of the ELF section (in the module file's section table) that holds
//   the address, and its offset the distance from that section's start; an address that belongs
//   to no module has neither.

#include <cstddef>
#include <cstdint>

namespace dbghelp {

// One frame of a walk: the frame address (the caller's stack pointer at the call) and the program
// counter.
struct STACKFRAME {
    uintptr_t AddrFrame = 0;
    uintptr_t AddrPC = 0;
};

// Readies the unwinder and the memory probe; false when they cannot be had.
bool SymInitialize();

// True when size bytes at address can be read without a fault.
bool IsReadable(const void* address, size_t size);

// Copies size bytes (at most 4096) from address into buffer; false, with the buffer untouched or
// partly written, when they cannot all be read.
bool ReadProcessMemory(const void* address, void* buffer, size_t size);

// The frames of the calling thread below its signal handler, starting at the frame whose program
// counter is faultPC (the interrupted one); 0 when the walk does not reach it.
int StackWalk(uintptr_t faultPC, STACKFRAME* frames, int maxFrames);

// The module (executable or shared library) that holds the address: its file path and load base.
bool ModuleOfAddress(uintptr_t address, char* path, size_t pathSize, uintptr_t* base);

// The 1-based section and the offset into it of an address of the module loaded at base.
bool SectionOfAddress(const char* modulePath, uintptr_t base, uintptr_t address, int* section,
                      uintptr_t* offset);

// The name of the function that holds the address, as stored (mangled), and the distance into it.
bool SymGetSymFromAddr(uintptr_t address, char* name, size_t nameSize, uintptr_t* displacement);

// The same for a module file loaded at base (another process's module, named by its memory map).
bool SymbolInModule(const char* modulePath, uintptr_t base, uintptr_t address, char* name,
                    size_t nameSize, uintptr_t* displacement);

// The readable form of a mangled name: an Itanium C++ name (this platform's), or a Microsoft C++
// decorated name of the simple forms a linker map file holds (MsvcNames.h), under
// UnDecorateSymbolName's flags (0x80 no access specifiers, 0x200 no member type, 0x2 no calling
// convention). False when it is neither.
bool UnDecorateSymbolName(const char* decorated, char* out, size_t outSize, unsigned flags = 0);

} // namespace dbghelp
