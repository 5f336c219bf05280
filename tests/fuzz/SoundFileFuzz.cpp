// Loads arbitrary bytes as a WAV, an AU and an Ogg Vorbis file into a sound id (the cache is not
// involved: the names are absolute). A load may fail; it must never crash or read out of bounds,
// and a load that succeeds leaves a buffer of the size it reports.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/core/DSoundManager.h"
#include "tests/fuzz/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = [] {
        setenv("TOVINA_HOST", "headless", 1);
        return fuzzfolder::File("sound_file_fuzz", "sound");
    }();
    static Dovra::DSoundManager* manager =
            new Dovra::DSoundManager(reinterpret_cast<win32::HWND>(uintptr_t{0x10}), false);
    for (const char* ext : {".wav", ".au", ".ogg"}) {
        const std::string path = base + ext;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            return 0;
        }
        std::fwrite(data, 1, size, file);
        std::fclose(file);
        bool ok = false;
        if (ext[1] == 'w') ok = manager->LoadWave(0, path);
        if (ext[1] == 'a') ok = manager->LoadAu(0, path);
        if (ext[1] == 'o') ok = manager->LoadOgg(0, path);
        if (ok && (manager->Buffer(0) == nullptr ||
                   manager->Buffer(0)->Size() != static_cast<uint32_t>(manager->DataSize(0)))) {
            std::abort();
        }
        manager->UnloadSound(0);
        std::remove(path.c_str());
    }
    return 0;
}
