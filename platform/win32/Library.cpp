/*
 * Keeps a process-wide table of library names and answers the loading calls from it, without
 * touching the disk. A handle is the address of a table entry; LibraryKey turns a requested name
 * into the table's key, and GetProcAddress looks the entry point up in the entry behind the
 * handle. The register functions change the same table at run time, so each public function that
 * uses it holds its one lock while doing so. The helpers Find, FindOrMake and IsHandle take no
 * lock and rely on the caller holding it.
 */
#include "platform/win32/Library.h"

#include <map>
#include <mutex>

#include "platform/host/Host.h"
#include "platform/win32/Module.h"
#include "platform/win32/Shell.h"

namespace win32 {

namespace {

struct Library {
    std::string name;
    bool present = false;
    // Raised by LoadLibraryA and lowered by FreeLibrary; it decides whether GetModuleHandleA finds
    // the library, but never frees the entry.
    int loadCount = 0;
    std::map<std::string, FARPROC> procs;
};

struct Libraries {
    std::mutex lock;
    std::map<std::string, Library*> byKey; // never freed: handles stay valid for the process
    // Kept outside byKey, so no name lookup reaches it and FreeLibrary can refuse it by address.
    Library executable;
};

template <typename F>
FARPROC Proc(F function) {
    return reinterpret_cast<FARPROC>(function);
}

// Builds the table on first use; the static's initialisation runs once even when threads race for
// it. The table is never deleted, so it can still be used while other statics are being destroyed
// at exit.
Libraries& All() {
    static Libraries* all = [] {
        auto* libs = new Libraries;
        auto add = [libs](const std::string& name, std::map<std::string, FARPROC> procs) {
            auto* lib = new Library;
            lib->name = name;
            lib->present = true;
            lib->procs = std::move(procs);
            libs->byKey[name] = lib;
        };
        add("version.dll", {{"GetFileVersionInfoSizeA", Proc(&GetFileVersionInfoSizeA)},
                            {"GetFileVersionInfoA", Proc(&GetFileVersionInfoA)},
                            {"VerQueryValueA", Proc(&VerQueryValueA)}});
        add("ddraw.dll", {});
        add("dsound.dll", {});
        add("user32.dll", {});
        add("kernel32.dll", {});
        add("shell32.dll", {{"SHGetFolderPathA", Proc(&SHGetFolderPathA)}});
        add("shfolder.dll", {{"SHGetFolderPathA", Proc(&SHGetFolderPathA)}});
        libs->executable.name = "";
        libs->executable.present = true;
        return libs;
    }();
    return *all;
}

Library* Find(Libraries& all, const std::string& key) {
    auto it = all.byKey.find(key);
    return it == all.byKey.end() ? nullptr : it->second;
}

// A new entry starts absent; both callers set present themselves under the same lock.
Library* FindOrMake(Libraries& all, const std::string& key) {
    Library* lib = Find(all, key);
    if (lib == nullptr) {
        lib = new Library;
        lib->name = key;
        all.byKey[key] = lib;
    }
    return lib;
}

// Compares addresses only and never reads through the handle, so a foreign or stale value is
// refused without being dereferenced. lib is set even when the result is false, so use it only
// after true.
bool IsHandle(Libraries& all, HMODULE module, Library*& lib) {
    lib = reinterpret_cast<Library*>(module);
    if (lib == &all.executable) {
        return true;
    }
    for (auto& entry : all.byKey) {
        if (entry.second == lib) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string LibraryKey(const std::string& name) {
    // With no separator the whole name is the key. Only A-Z are folded, so the result doesn't
    // depend on the locale.
    size_t sep = name.find_last_of("\\/");
    std::string key = sep == std::string::npos ? name : name.substr(sep + 1);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

HMODULE LoadLibraryA(LPCSTR name) {
    if (name == nullptr || name[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string key = LibraryKey(name);
    // Asked with the folded key and before the table's lock is taken, so the host is not called
    // with it held.
    if (host::ShouldFail("LoadLibraryA:" + key)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    Libraries& all = All();
    std::lock_guard<std::mutex> guard(all.lock);
    Library* lib = Find(all, key);
    if (lib == nullptr || !lib->present) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Loading twice returns the same handle and counts 2, so two FreeLibrary calls are needed
    // before the count is back at 0.
    ++lib->loadCount;
    return reinterpret_cast<HMODULE>(lib);
}

HMODULE LoadLibraryW(LPCWSTR name) {
    if (name == nullptr) {
        return LoadLibraryA(nullptr);
    }
    std::string narrow;
    for (const char16_t* p = name; *p != 0; ++p) {
        narrow += *p < 0x80 ? static_cast<char>(*p) : '?'; // library names are ASCII
    }
    return LoadLibraryA(narrow.c_str());
}

HMODULE GetModuleHandleA(LPCSTR name) {
    Libraries& all = All();
    std::lock_guard<std::mutex> guard(all.lock);
    if (name == nullptr) {
        return reinterpret_cast<HMODULE>(&all.executable);
    }
    Library* lib = Find(all, LibraryKey(name));
    if (lib == nullptr || !lib->present || lib->loadCount <= 0) {
        // user32 and kernel32 are always mapped into a Windows process.
        if (lib != nullptr && lib->present &&
            (lib->name == "user32.dll" || lib->name == "kernel32.dll")) {
            return reinterpret_cast<HMODULE>(lib);
        }
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(lib);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    Libraries& all = All();
    std::lock_guard<std::mutex> guard(all.lock);
    Library* lib = nullptr;
    if (module == nullptr || procName == nullptr || !IsHandle(all, module, lib)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An unregistered library keeps its procs, but this test hides them until it is registered
    // again.
    if (!lib->present) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    auto it = lib->procs.find(procName);
    if (it == lib->procs.end()) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return it->second;
}

BOOL FreeLibrary(HMODULE module) {
    Libraries& all = All();
    std::lock_guard<std::mutex> guard(all.lock);
    Library* lib = nullptr;
    if (module == nullptr || !IsHandle(all, module, lib) || lib == &all.executable) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The count stops at 0: a surplus call still returns TRUE and can't drive it negative, which
    // would swallow a later load.
    if (lib->loadCount > 0) {
        --lib->loadCount;
    }
    return TRUE;
}

void RegisterLibrary(const std::string& name) {
    Libraries& all = All();
    std::lock_guard<std::mutex> guard(all.lock);
    FindOrMake(all, LibraryKey(name))->present = true;
}

void RegisterLibraryProc(const std::string& name, const std::string& procName, FARPROC proc) {
    Libraries& all = All();
    std::lock_guard<std::mutex> guard(all.lock);
    Library* lib = FindOrMake(all, LibraryKey(name));
    lib->present = true;
    // An entry point already registered under this name is replaced; pointers handed out earlier
    // are not affected.
    lib->procs[procName] = proc;
}

void UnregisterLibrary(const std::string& name) {
    Libraries& all = All();
    std::lock_guard<std::mutex> guard(all.lock);
    if (Library* lib = Find(all, LibraryKey(name))) {
        // The entry stays in the table, since its address may be in use as a handle; its count and
        // procs are kept too.
        lib->present = false;
    }
}

void RegisterExport(const std::string& procName, FARPROC proc) {
    Libraries& all = All();
    std::lock_guard<std::mutex> guard(all.lock);
    all.executable.procs[procName] = proc;
}

} // namespace win32
