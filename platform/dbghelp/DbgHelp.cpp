/*
 * Walks the calling thread's stack from a faulting instruction and turns code addresses into
 * module, section and function name. An address goes first to its module through dladdr, then to
 * the module's file, whose ELF headers and symbol tables are read piece by piece into small stack
 * buffers. The memory checks share one pipe, which SymInitialize has to open first; until then
 * they answer false. Each check leaves the pipe empty for the next, so two of them must not run at
 * the same time.
 */
#include "platform/dbghelp/DbgHelp.h"

#include <string>

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unwind.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/dbghelp/MsvcNames.h"

namespace dbghelp {

namespace {

// The read end, then the write end; -1 means not opened yet.
int ProbePipe[2] = {-1, -1};

// Carries the walk's input and progress between StackWalk and its callback; found turns true once
// and stays so.
struct WalkState {
    uintptr_t faultPC;
    STACKFRAME* frames;
    int maxFrames;
    int count;
    bool found;
};

_Unwind_Reason_Code CollectFrame(struct _Unwind_Context* context, void* argument) {
    auto* state = static_cast<WalkState*>(argument);
    int beforeInsn = 0;
    const uintptr_t pc = _Unwind_GetIPInfo(context, &beforeInsn);
    if (!state->found) {
        // The handler's own frames come first; the interrupted frame is the one at the fault.
        if (pc != state->faultPC) {
            // Goes on to the next frame without storing this one. If no frame has exactly the
            // fault's program counter, the walk ends with count still 0.
            return _URC_NO_REASON;
        }
        state->found = true;
    }
    if (state->count >= state->maxFrames || pc == 0) {
        // A full array or a zero program counter stops the unwinder here; the frames stored so far
        // stay valid.
        return _URC_END_OF_STACK;
    }
    state->frames[state->count].AddrPC = pc;
    state->frames[state->count].AddrFrame = _Unwind_GetCFA(context);
    ++state->count;
    return _URC_NO_REASON;
}

// Reads exactly size bytes at offset; false on any shortfall.
bool ReadAt(int fd, void* out, size_t size, off_t offset) {
    auto* bytes = static_cast<char*>(out);
    // pread may return fewer bytes than asked, so the loop asks for the rest; end of file and an
    // error both count as a shortfall.
    while (size > 0) {
        const ssize_t got = pread(fd, bytes, size, offset);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

bool ReadHeader(int fd, Elf64_Ehdr& header) {
    // The entry size has to match because ReadSection steps through the table by
    // sizeof(Elf64_Shdr).
    return ReadAt(fd, &header, sizeof header, 0) &&
           std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr);
}

bool ReadSection(int fd, const Elf64_Ehdr& header, unsigned index, Elf64_Shdr& section) {
    return index < header.e_shnum &&
           ReadAt(fd, &section, sizeof section,
                  static_cast<off_t>(header.e_shoff + index * sizeof(Elf64_Shdr)));
}

// The address as the module file numbers it: shared objects and position-independent
// executables are linked at 0 and loaded at base.
uintptr_t FileAddress(const Elf64_Ehdr& header, uintptr_t base, uintptr_t address) {
    // For a shared object at base 0x7f0000000000, address 0x7f0000001234 becomes 0x1234; an
    // executable linked at fixed addresses keeps the address as it is.
    return header.e_type == ET_DYN ? address - base : address;
}

// Searches one symbol table of the file for the function that holds fileAddress.
bool FindInSymbolTable(int fd, const Elf64_Ehdr& header, const Elf64_Shdr& table,
                       uintptr_t fileAddress, char* name, size_t nameSize,
                       uintptr_t* displacement) {
    Elf64_Shdr strings;
    // A symbol table's sh_link is the index of the string section that holds its names.
    if (table.sh_entsize != sizeof(Elf64_Sym) || !ReadSection(fd, header, table.sh_link, strings)) {
        return false;
    }
    const size_t count = table.sh_size / sizeof(Elf64_Sym);
    // Reading in chunks keeps stack use fixed however large the table is: 150 symbols come as 64,
    // 64 and 22.
    Elf64_Sym chunk[64];
    bool found = false;
    Elf64_Sym best{};
    for (size_t first = 0; first < count; first += 64) {
        const size_t n = count - first < 64 ? count - first : 64;
        if (!ReadAt(fd, chunk, n * sizeof(Elf64_Sym),
                    static_cast<off_t>(table.sh_offset + first * sizeof(Elf64_Sym)))) {
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            const Elf64_Sym& s = chunk[i];
            if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_value == 0) {
                continue;
            }
            // The end is exclusive. A symbol without a size matches only at its very start, since
            // its extent is unknown.
            const bool inside =
                    fileAddress >= s.st_value && (fileAddress < s.st_value + s.st_size ||
                                                  (s.st_size == 0 && fileAddress == s.st_value));
            // Where ranges overlap the latest start wins. With functions at 0x1000 (size 0x200)
            // and 0x1100 (size 0x40), address 0x1110 gives the second, at displacement 0x10.
            if (inside && (!found || s.st_value > best.st_value)) {
                best = s;
                found = true;
            }
        }
    }
    if (!found || best.st_name >= strings.sh_size || nameSize == 0) {
        return false;
    }
    // The name's length is not known, so this reads as much as the buffer or the rest of the
    // string table allows. The name's own zero byte ends it; the zero added below ends a name that
    // was cut.
    const size_t room = nameSize - 1;
    const size_t left = strings.sh_size - best.st_name;
    const size_t want = room < left ? room : left;
    if (!ReadAt(fd, name, want, static_cast<off_t>(strings.sh_offset + best.st_name))) {
        return false;
    }
    name[want] = '\0';
    *displacement = fileAddress - best.st_value;
    return true;
}

} // namespace

bool SymInitialize() {
    // A second call keeps the open pipe. O_NONBLOCK matters: without it, draining an empty pipe or
    // writing to a full one would hang the handler.
    if (ProbePipe[0] < 0 && pipe2(ProbePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    // The first walk loads the unwinder's library and allocates; later walks do neither.
    STACKFRAME frames[2];
    // With a fault address of 0 nothing is stored; the walk is made only for its effect on the
    // unwinder.
    StackWalk(0, frames, 2);
    return true;
}

namespace {

void DrainProbe() {
    char drain[64];
    // Ends when the non-blocking read reports an empty pipe.
    while (syscall(SYS_read, ProbePipe[0], drain, sizeof drain) > 0) {
    }
}

} // namespace

// The size has to fit into the empty pipe; a larger one gives a short write and so false.
bool IsReadable(const void* address, size_t size) {
    if (ProbePipe[1] < 0 || address == nullptr) {
        return false;
    }
    // The kernel copies from the address into the pipe and says EFAULT when it cannot.
    const long written = syscall(SYS_write, ProbePipe[1], address, size);
    // Needed after a failure too: a partly readable range can leave bytes behind, which the next
    // copy would take for its own.
    DrainProbe();
    return written == static_cast<long>(size);
}

bool ReadProcessMemory(const void* address, void* buffer, size_t size) {
    if (ProbePipe[1] < 0 || address == nullptr || size > 4096) {
        return false;
    }
    DrainProbe();
    const long written = syscall(SYS_write, ProbePipe[1], address, size);
    // The buffer is touched only when the whole source range went into the pipe.
    const long taken =
            written == static_cast<long>(size) ? syscall(SYS_read, ProbePipe[0], buffer, size) : 0;
    DrainProbe();
    return written == static_cast<long>(size) && taken == static_cast<long>(size);
}

int StackWalk(uintptr_t faultPC, STACKFRAME* frames, int maxFrames) {
    WalkState state{faultPC, frames, maxFrames, 0, false};
    _Unwind_Backtrace(CollectFrame, &state);
    return state.count;
}

bool ModuleOfAddress(uintptr_t address, char* path, size_t pathSize, uintptr_t* base) {
    Dl_info info;
    if (address == 0 || dladdr(reinterpret_cast<void*>(address), &info) == 0 ||
        info.dli_fname == nullptr || pathSize == 0) {
        return false;
    }
    // strncpy writes no terminator when it cuts the path, hence the next line.
    std::strncpy(path, info.dli_fname, pathSize - 1);
    path[pathSize - 1] = '\0';
    // The main program reports an empty or relative name (as it was started, before any change of
    // folder); its file is the running executable.
    if (path[0] != '/') {
        // readlink adds no terminator, so one byte is kept free for it. On failure the path
        // becomes empty, and opening it later fails.
        const ssize_t n = readlink("/proc/self/exe", path, pathSize - 1);
        path[n > 0 ? n : 0] = '\0';
    }
    *base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    return true;
}

bool SectionOfAddress(const char* modulePath, uintptr_t base, uintptr_t address, int* section,
                      uintptr_t* offset) {
    const int fd = open(modulePath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool found = false;
    Elf64_Ehdr header;
    if (ReadHeader(fd, header)) {
        const uintptr_t fileAddress = FileAddress(header, base, address);
        // Index 0 is ELF's reserved null entry, so the search starts at 1.
        for (unsigned i = 1; i < header.e_shnum && !found; ++i) {
            Elf64_Shdr s;
            if (!ReadSection(fd, header, i, s)) {
                break;
            }
            // Sections that are not loaded have no meaningful address and are passed over.
            // Subtracting after the lower bound check cannot wrap: a section at 0x1000 of size
            // 0x500 holds 0x1234 at offset 0x234.
            if ((s.sh_flags & SHF_ALLOC) && s.sh_size > 0 && fileAddress >= s.sh_addr &&
                fileAddress - s.sh_addr < s.sh_size) {
                *section = static_cast<int>(i);
                *offset = fileAddress - s.sh_addr;
                found = true;
            }
        }
    }
    close(fd);
    return found;
}

bool SymGetSymFromAddr(uintptr_t address, char* name, size_t nameSize, uintptr_t* displacement) {
    char path[1024];
    uintptr_t base = 0;
    if (!ModuleOfAddress(address, path, sizeof path, &base)) {
        return false;
    }
    return SymbolInModule(path, base, address, name, nameSize, displacement);
}

bool SymbolInModule(const char* path, uintptr_t base, uintptr_t address, char* name,
                    size_t nameSize, uintptr_t* displacement) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool found = false;
    Elf64_Ehdr header;
    if (ReadHeader(fd, header)) {
        const uintptr_t fileAddress = FileAddress(header, base, address);
        // The full symbol table first (static functions too), then the dynamic one.
        for (uint32_t wanted :
             {static_cast<uint32_t>(SHT_SYMTAB), static_cast<uint32_t>(SHT_DYNSYM)}) {
            // A stripped file has no full table, so the first pass finds nothing and the dynamic
            // symbols decide.
            for (unsigned i = 1; i < header.e_shnum && !found; ++i) {
                Elf64_Shdr s;
                if (ReadSection(fd, header, i, s) && s.sh_type == wanted) {
                    found = FindInSymbolTable(fd, header, s, fileAddress, name, nameSize,
                                              displacement);
                }
            }
            if (found) {
                break;
            }
        }
    }
    close(fd);
    return found;
}

bool UnDecorateSymbolName(const char* decorated, char* out, size_t outSize, unsigned flags) {
    // Microsoft decorated names begin with a question mark, so the first character picks the
    // decoder; flags matter only in this branch.
    if (decorated != nullptr && decorated[0] == '?') {
        std::string readable;
        if (outSize == 0 || !UndecorateMsvcName(decorated, flags, readable)) {
            return false;
        }
        std::strncpy(out, readable.c_str(), outSize - 1);
        out[outSize - 1] = '\0';
        return true;
    }
    int status = -1;
    // The result comes from malloc and has to be freed on every path. A plain C name such as main
    // is not mangled and gives false, with out unchanged.
    char* readable = abi::__cxa_demangle(decorated, nullptr, nullptr, &status);
    if (status != 0 || readable == nullptr || outSize == 0) {
        std::free(readable);
        return false;
    }
    std::strncpy(out, readable, outSize - 1);
    out[outSize - 1] = '\0';
    std::free(readable);
    return true;
}

} // namespace dbghelp
