/*
 * Turns a raw crash record into a readable report and sees it through to the clipboard, the disk
 * and the report windows. RunCrashReporter reads the record from a pipe, and FormatCrashReport
 * joins the texts of the Describe functions, resolving code addresses through one ModuleMap parsed
 * from the recorded memory map. The crashed process's memory is not read: code bytes come from the
 * module files and stack words from the copies in the record. Order matters in RunCrashReporter,
 * since the status byte stands for a finished report file and the windows read settings that must
 * be in CrashCatcher first.
 */
#include "framework/diag/CrashReporter.h"

#include <fcntl.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "framework/base/StringHelpers.h"
#include "framework/diag/CrashCatcher.h"
#include "framework/diag/CrashRecord.h"
#include "framework/diag/CrashReportUpload.h"
#include "framework/diag/CrashReportWindows.h"
#include "framework/diag/MapFileSymbols.h"
#include "platform/dbghelp/DbgHelp.h"
#include "platform/host/Host.h"
#include "platform/win32/Library.h"
#include "platform/win32/OsVersion.h"

namespace Dovra {

namespace {

// The attribute makes the compiler check the arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // Longer results are cut to 1023 characters. Symbol names come from buffers of at most 512
    // bytes, so a stack line fits whole.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

// One line of the crashed process's memory map.
struct Mapping {
    uint64_t start = 0;
    // One past the last byte; Find tests address < end.
    uint64_t end = 0;
    // Where in the file the mapping begins, so a file position is address - start + offset.
    uint64_t offset = 0;
    bool executable = false;
    std::string path;
};

// Tells which file an address belongs to and reads code bytes from that file. Pass it by
// reference: the destructor closes the cached descriptors, and a copy would close them a second
// time.
class ModuleMap {
public:
    explicit ModuleMap(const CrashRecord& r) {
        std::istringstream in(std::string(r.maps, r.mapsBytes));
        std::string line;
        while (std::getline(in, line)) {
            Mapping m;
            char perms[8] = {};
            unsigned long long start = 0, end = 0, offset = 0;
            int pathAt = 0;
            // sscanf counts neither the skipped %*s fields nor %n, so a complete line returns 4.
            // pathAt is where the path begins; a line without one leaves m.path empty.
            if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %*s %n", &start, &end, perms,
                            &offset, &pathAt) < 4) {
                continue;
            }
            m.start = start;
            m.end = end;
            m.offset = offset;
            m.executable = perms[2] == 'x';
            if (pathAt > 0 && static_cast<size_t>(pathAt) < line.size()) {
                m.path = line.substr(static_cast<size_t>(pathAt));
            }
            if (!m.path.empty() && m.path[0] == '/') {
                auto& base = bases[m.path];
                // The load base is the lowest start minus offset among a file's mappings: 0x401000
                // with offset 0x1000 gives 0x400000, and a later 0x405000 with offset 0x4000 gives
                // 0x401000 and does not replace it. A base of 0 means not set yet, the value
                // operator[] creates.
                const uint64_t b = m.start - m.offset;
                if (base == 0 || b < base) base = b;
            }
            mappings.push_back(m);
        }
    }

    const Mapping* Find(uint64_t address) const {
        for (const Mapping& m : mappings) {
            if (address >= m.start && address < m.end) return &m;
        }
        return nullptr;
    }

    // The module file and load base of an address; false outside every module file.
    bool Module(uint64_t address, std::string& path, uint64_t& base) const {
        const Mapping* m = Find(address);
        // Anonymous memory and names such as [stack] have no file behind them. For the rest at()
        // cannot throw, because the constructor entered a base for each path that starts with a
        // slash.
        if (!m || m->path.empty() || m->path[0] != '/') return false;
        path = m->path;
        base = bases.at(m->path);
        return true;
    }

    // Reads code bytes of a module at an address from its file.
    bool ReadCode(uint64_t address, uint8_t* out, size_t size) const {
        const Mapping* m = Find(address);
        if (!m || !m->executable || m->path.empty() || m->path[0] != '/' ||
            address - m->start < size) {
            return false;
        }
        const int fd = Open(m->path);
        if (fd < 0) return false;
        // Address 0x401234 in a mapping at 0x401000 with offset 0x1000 lies at 0x1234 in the file.
        // pread takes the position as an argument, so reads through the cached descriptor do not
        // affect each other; a short read counts as failure.
        const off_t at = static_cast<off_t>(address - m->start + m->offset);
        return pread(fd, out, size, at) == static_cast<ssize_t>(size);
    }

    ~ModuleMap() {
        for (auto& [path, fd] : files) {
            if (fd >= 0) close(fd);
        }
    }

private:
    int Open(const std::string& path) const {
        auto it = files.find(path);
        if (it != files.end()) return it->second;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // A failed open is stored as -1 too, so a file that cannot be opened is tried once and not
        // again for each stack word.
        files[path] = fd;
        return fd;
    }

    std::vector<Mapping> mappings;
    std::map<std::string, uint64_t> bases;
    // A cache filled by const lookups, hence mutable. The descriptors are owned here until the
    // destructor closes them.
    mutable std::map<std::string, int> files;
};

// True when the bytes before a return address end in a call instruction: E8 rel32, or FF /2
// with any of its addressing forms.
bool FollowsCall(const ModuleMap& modules, uint64_t returnAddress) {
    uint8_t code[8];
    if (!modules.ReadCode(returnAddress - 8, code, sizeof code)) return false;
    // code[7] is the byte just before the return address, so a five-byte E8 call starts at index
    // 3.
    if (code[3] == 0xE8) return true;
    // Tries each possible length of an FF call. The middle three bits of the second byte must be
    // 2: for FF D0 (call rax), at indexes 6 and 7, (0xD0 >> 3) & 7 is 2. This is a test of
    // likelihood, as other bytes can happen to have the same pattern.
    for (int length = 2; length <= 7; ++length) {
        const uint8_t opcode = code[8 - length];
        const uint8_t modrm = code[8 - length + 1];
        if (opcode == 0xFF && ((modrm >> 3) & 7) == 2) return true;
    }
    return false;
}

// An address outside every module file gives section 0 and offset 0 and leaves module as it was
// passed, so callers hand in an empty string.
void LogicalAddress(const ModuleMap& modules, uint64_t address, std::string& module, int& section,
                    uintptr_t& offset) {
    section = 0;
    offset = 0;
    uint64_t base = 0;
    if (modules.Module(address, module, base)) {
        dbghelp::SectionOfAddress(module.c_str(), base, address, &section, &offset);
    }
}

// frame is the stack address just above the return address, or RSP for the faulting frame. params
// holds the four words from there upwards, whatever they are.
struct Frame {
    uint64_t frame = 0;
    uint64_t pc = 0;
    uint64_t params[4] = {};
};

// Searches both copied parts; the eight bytes must lie wholly inside one of them. The result 0
// also means not copied, so callers cannot tell that from a stored zero.
uint64_t StackWord(const CrashRecord& r, uint64_t address) {
    for (const CrashRecord::StackPart& part : r.stack) {
        // A byte count above StackCopy cannot be right for a part, so the part is passed over
        // before its data is touched.
        if (address < part.start || address + 8 > part.start + part.bytes ||
            part.bytes > CrashRecord::StackCopy) {
            continue;
        }
        uint64_t word = 0;
        std::memcpy(&word, part.data + (address - part.start), 8);
        return word;
    }
    return 0;
}

// The faulting frame, then the return addresses found on the copied stack.
std::vector<Frame> WalkCopiedStack(const CrashRecord& r, const ModuleMap& modules) {
    std::vector<Frame> frames;
    // Without a context there is no stack pointer or program counter to start from, and the stack
    // section of the report stays empty.
    if (!r.haveContext) return frames;
    auto frameAt = [&](uint64_t frame, uint64_t pc) {
        Frame f;
        f.frame = frame;
        f.pc = pc;
        for (int i = 0; i < 4; ++i)
            f.params[i] = StackWord(r, frame + 8 * static_cast<uint64_t>(i));
        return f;
    };
    frames.push_back(frameAt(r.registers[REG_RSP], r.registers[REG_RIP]));
    // Each part of the copy gives frames of its own: the innermost part its 64 innermost ones
    // (the fault's own), the outermost part its 256 outermost ones (the callers from the
    // program's start down, among the words older calls left in those frames), so a deep
    // recursion filling the one still leaves its callers from the other.
    const size_t framesOfPart[2] = {64, 256};
    for (size_t p = 0; p < 2; ++p) {
        const size_t limit = framesOfPart[p];
        const CrashRecord::StackPart& part = r.stack[p];
        if (part.bytes > CrashRecord::StackCopy) continue;
        std::vector<Frame> found;
        for (uint64_t at = part.start; at + 8 <= part.start + part.bytes; at += 8) {
            const uint64_t word = StackWord(r, at);
            const Mapping* m = modules.Find(word);
            // The cheap test goes first: most stack words point to no executable mapping and never
            // cost a file read.
            if (!m || !m->executable || !FollowsCall(modules, word)) continue;
            // at + 8 is the stack pointer once the return has popped this word.
            found.push_back(frameAt(at + 8, word));
            // The innermost part may stop early because its first frames are the ones wanted. The
            // outermost part must be searched to its end, since its last ones are kept.
            if (p == 0 && found.size() == limit) break;
        }
        // With 300 finds in the outermost part the first 44 are dropped and 256 stay; the
        // innermost part stops at its limit and drops none.
        const size_t skipped = found.size() > limit ? found.size() - limit : 0;
        frames.insert(frames.end(), found.begin() + static_cast<std::ptrdiff_t>(skipped),
                      found.end());
    }
    return frames;
}

// Writes two lines and a blank one per frame. A frame is named by symbol and displacement where
// the module has one, otherwise by section, offset and file name. unsigned long has 64 bits here,
// so %08lX pads small values to eight digits and prints larger ones in full.
std::string DescribeStack(const CrashRecord& r, const ModuleMap& modules) {
    std::string text;
    for (const Frame& f : WalkCopiedStack(r, modules)) {
        std::string path;
        uint64_t base = 0;
        char name[512];
        char readable[256];
        uintptr_t displacement = 0;
        if (modules.Module(f.pc, path, base) &&
            dbghelp::SymbolInModule(path.c_str(), base, f.pc, name, sizeof name, &displacement)) {
            // If the name cannot be undecorated, it is printed as the symbol table has it.
            const char* shown =
                    dbghelp::UnDecorateSymbolName(name, readable, sizeof readable, 0x47F8)
                            ? readable
                            : name;
            text += Format("%08lX %08lX %s+%lX\r\n", static_cast<unsigned long>(f.frame),
                           static_cast<unsigned long>(f.pc), shown,
                           static_cast<unsigned long>(displacement));
        } else {
            std::string module;
            int section = 0;
            uintptr_t offset = 0;
            LogicalAddress(modules, f.pc, module, section, offset);
            text += Format("%08lX %08lX %04X:%08lX %s\r\n", static_cast<unsigned long>(f.frame),
                           static_cast<unsigned long>(f.pc), section,
                           static_cast<unsigned long>(offset), FileNamePart(module).c_str());
        }
        text += Format(
                "Params: %08lX %08lX %08lX %08lX\r\n", static_cast<unsigned long>(f.params[0]),
                static_cast<unsigned long>(f.params[1]), static_cast<unsigned long>(f.params[2]),
                static_cast<unsigned long>(f.params[3]));
        text += "\r\n";
    }
    return text;
}

// The labels are the 32-bit register names, but the values are the full 64-bit registers.
std::string DescribeRegisters(const CrashRecord& r) {
    const auto reg = [&](int i) { return static_cast<unsigned long>(r.registers[i]); };
    const unsigned long segments = reg(REG_CSGSFS);
    std::string text;
    text += Format("EAX:%08lX EBX:%08lX ECX:%08lX EDX:%08lX ESI:%08lX EDI:%08lX\r\n", reg(REG_RAX),
                   reg(REG_RBX), reg(REG_RCX), reg(REG_RDX), reg(REG_RSI), reg(REG_RDI));
    text += Format("EIP:%08lX ESP:%08lX  EBP:%08lX\r\n", reg(REG_RIP), reg(REG_RSP), reg(REG_RBP));
    // One saved word packs three selectors: CS in bits 0 to 15, GS in 16 to 31, FS in 32 to 47. A
    // word ending in 00000033 gives CS 0033 and GS 0000. SS, DS and ES are not taken from the
    // record and print as 0.
    text += Format("CS:%04lX SS:%04X DS:%04X ES:%04X FS:%04lX GS:%04lX\r\n", segments & 0xFFFF, 0,
                   0, 0, (segments >> 32) & 0xFFFF, (segments >> 16) & 0xFFFF);
    text += Format("Flags:%08lX\r\n", reg(REG_EFL));
    return text;
}

std::string DescribeSystem(const CrashRecord& r) {
    win32::OSVERSIONINFOA version{};
    // Must be set before the call, which uses the size to tell which structure it was given. If
    // the call fails, the version line is left out.
    version.dwOSVersionInfoSize = sizeof version;
    std::string text;
    if (win32::GetVersionExA(&version)) {
        text += "Windows Ver: ";
        text += version.dwPlatformId == win32::VER_PLATFORM_WIN32_NT ? "NT " : "9x ";
        text += Format("%u.%u", static_cast<unsigned>(version.dwMajorVersion),
                       static_cast<unsigned>(version.dwMinorVersion));
        text += " ";
        text += version.szCSDVersion;
        text += " Build " + std::to_string(version.dwBuildNumber) + "\r\n";
    }
    if (r.haveApp) {
        // The platform's own display and sound libraries carry no version resource.
        const char* libraries[2][2] = {{"ddraw.dll", "DDraw Ver: "},
                                       {"dsound.dll", "DSound Ver: "}};
        for (const auto& lib : libraries) {
            win32::HMODULE module = win32::LoadLibraryA(lib[0]);
            // A library that does not load simply gets no line.
            if (!module) continue;
            text += std::string(lib[1]) + "\r\n";
            win32::FreeLibrary(module);
        }
    }
    return text;
}

// The framework's description of the application (DovraAppBase::DescribeForCrashReport), from
// the facts the handler copied.
std::string DescribeApplication(const CrashRecord& r) {
    std::string text;
    text += std::string("Product: ") + r.productName + "\r\n";
    text += std::string("Version: ") + r.productVersion + "\r\n";
    const uint32_t s = r.secondsLoaded;
    // 3725 seconds print as 01:02:05. Hours are not wrapped at 24, so 360000 seconds print as
    // 100:00:00.
    text += Format("Time Loaded: %02d:%02d:%02d\r\n", static_cast<int>(s / 3600),
                   static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    text += std::string("Fullscreen: ") + (r.windowed ? "No" : "Yes") + "\r\n";
    text += Format("Primary ThreadId: %X\r\n", static_cast<unsigned>(r.mainThreadId));
    return text;
}

// A pipe may deliver the record in pieces, so reading goes on until size bytes are in. An
// interrupted read is repeated; an early end of the pipe or another error gives false, with out
// perhaps partly filled.
bool ReadAll(int fd, void* out, size_t size) {
    auto* bytes = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t n = read(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

void FormatCrashReport(const CrashRecord& r, std::string& title, std::string& report) {
    // One map serves the whole report, so each module file is opened at most once.
    const ModuleMap modules(r);
    const uint64_t pc = r.registers[REG_RIP];
    report = FormatExceptionLine(r.exceptionCode, pc, r.threadId);
    std::string module;
    int section = 0;
    uintptr_t offset = 0;
    LogicalAddress(modules, pc, module, section, offset);
    report += "Module: " + FileNamePart(module) + "\r\n";
    report +=
            Format("Logical Address: %04X:%08lX\r\n", section, static_cast<unsigned long>(offset));
    report += "\r\n";
    // The title repeats the logical address: section 1 with offset 0x1234 gives "Exception at
    // 0001:00001234".
    title = Format("Exception at %04X:%08lX", section, static_cast<unsigned long>(offset));
    report += DescribeStack(r, modules) + "\r\n";
    report += DescribeRegisters(r) + "\r\n";
    report += DescribeSystem(r);
    if (r.haveApp) {
        report += "\r\n" + DescribeApplication(r);
    }
}

int RunCrashReporter(int recordFd, int statusFd) {
    // A fault of the reporter itself is not reported again: the crashed process's minimal report
    // stands in.
    CrashCatcher::Uninstall();
    auto record = std::make_unique<CrashRecord>();
    const bool read = ReadAll(recordFd, record.get(), sizeof(CrashRecord));
    close(recordFd);
    // The record arrives as the raw bytes of the structure, so both programs must agree on its
    // layout; the magic and the size catch a mismatch.
    if (!read || record->magic != CrashRecord::Magic || record->size != sizeof(CrashRecord)) {
        // Closed without the 'W' byte, so the other end finds the pipe finished and no report
        // confirmed.
        close(statusFd);
        return 3;
    }
    const CrashRecord& r = *record;
    // Placed after the record is read and before any output, so the process dies here with no 'W'
    // sent and no report file written.
    if (const char* fault = std::getenv("TOVINA_CRASH_REPORTER_TEST_FAULT"); fault && *fault) {
        __builtin_trap(); // the tests' fault inside the reporter
    }

    std::string title;
    std::string report;
    FormatCrashReport(r, title, report);
    if (r.haveApp) {
        // The clipboard receives the text before symbolisation.
        host::TheHost().SetClipboardText(Widen(report));
    }
    SymbolizeFromMapFile(report);
    // Has to come before the status byte, which tells the crashed process that the report is
    // written.
    WriteCrashFile(report);
    const char written = 'W';
    if (write(statusFd, &written, 1) != 1) {
        // The crashed process is gone or gave up; the report is on disk all the same.
    }
    // Closed before the windows open, so a reader waiting for the end of the pipe is not held up
    // while the user reads the report.
    close(statusFd);

    if (!r.showReportWindow) return 0;
    // The record carries the crashed process's settings into this process's own CrashCatcher. They
    // must be set before ShowErrorWindow, whose model decides at construction whether to offer
    // Send Report.
    CrashCatcher::reportServer = r.reportServer;
    CrashCatcher::allowReportUpload = r.allowReportUpload;
    CrashCatcher::attachDemo = r.attachDemo;
    CrashCatcher::attachmentPath = r.attachmentPath;
    CrashReportFacts& facts = CrashUploadFacts();
    facts.known = r.haveApp;
    facts.productName = r.productName;
    facts.productVersion = r.productVersion;
    std::istringstream fields(r.uploadFields);
    std::string line;
    while (std::getline(fields, line)) {
        const size_t tab = line.find('\t');
        // Each line is a name, a tab and a value. The split is at the first tab, so later tabs
        // stay in the value; a line without a tab is skipped.
        if (tab != std::string::npos) facts.fields[line.substr(0, tab)] = line.substr(tab + 1);
    }
    ShowErrorWindow(title, report, r.haveApp);
    return 0;
}

} // namespace Dovra
