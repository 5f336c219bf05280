// JPEG 2000 files through the codec library "j2k-codec.dll", loaded at start-up when present.
// Its entry points are looked up on the first load after the library was loaded; when one is
// missing or the codec is older than version 0x120000 the library is let go and JPEG 2000 files
// do not load until it is loaded again. Files are handed to the codec as a stream over the
// archive file. The codec refuses, before decoding, an image whose decoding would hold more samples
// than the pixel bound allows (platform/j2kcodec/J2KCodec.h), so a JPEG 2000 file costs no more
// than any other image file.
#include <atomic>
#include <mutex>

#include "framework/render/ImageFileHandle.h"
#include "framework/render/ImageLib.h"
#include "platform/j2kcodec/J2KCodec.h"
#include "platform/win32/Library.h"

namespace Dovra::ImageLib {

namespace {

using namespace j2kcodec;

struct CodecEntryPoints {
    decltype(&J2K_getVersion) getVersion = nullptr;
    decltype(&J2K_OpenCustom) openCustom = nullptr;
    decltype(&J2K_OpenFile) openFile = nullptr;
    decltype(&J2K_Close) close = nullptr;
    decltype(&J2K_GetInfo) getInfo = nullptr;
    decltype(&J2K_GetResolutionDimensions) getResolutionDimensions = nullptr;
    decltype(&J2K_Decode) decode = nullptr;
    decltype(&J2K_getLastError) getLastError = nullptr;
    decltype(&J2K_getErrorStr) getErrorStr = nullptr;
};

// The codec's handle and entry points: written by LoadJ2KCodec / FreeJ2KCodec and by the first
// load, read by every load (the main and the loading thread), so guarded by one mutex.
std::mutex codecLock;
win32::HMODULE codecLibrary = nullptr;
bool entryPointsResolved = false;
CodecEntryPoints entryPoints;

template <typename T>
bool Resolve(T& into, const char* name) {
    into = reinterpret_cast<T>(win32::GetProcAddress(codecLibrary, name));
    return into != nullptr;
}

// Called with codecLock held; false when the codec cannot be used.
bool ResolveEntryPoints() {
    if (!codecLibrary) return false;
    if (entryPointsResolved) return entryPoints.decode != nullptr;
    entryPointsResolved = true;
    CodecEntryPoints e;
    const bool all =
            Resolve(e.getVersion, "_J2K_getVersion@0") &&
            Resolve(e.openCustom, "_J2K_OpenCustom@8") && Resolve(e.openFile, "_J2K_OpenFile@4") &&
            Resolve(e.close, "_J2K_Close@4") && Resolve(e.getInfo, "_J2K_GetInfo@16") &&
            Resolve(e.getResolutionDimensions, "_J2K_GetResolutionDimensions@16") &&
            Resolve(e.decode, "_J2K_Decode@20") && Resolve(e.getLastError, "_J2K_getLastError@0") &&
            Resolve(e.getErrorStr, "_J2K_getErrorStr@4");
    if (!all || e.getVersion() < 0x120000) {
        win32::FreeLibrary(codecLibrary);
        codecLibrary = nullptr;
        entryPoints = CodecEntryPoints();
        return false;
    }
    entryPoints = e;
    return true;
}

int J2KSeek(void* file, int position) {
    return PakSeek(static_cast<PakFile*>(file), position, SEEK_SET);
}

int J2KRead(void* buffer, int size, void* file) {
    return int(PakRead(buffer, 1, size_t(size), static_cast<PakFile*>(file)));
}

void J2KNothing(void*) {}

} // namespace

bool LoadJ2KCodec() {
    // The codec exists as a library only where OpenJPEG is installed; looked for once.
    static std::once_flag installed;
    std::call_once(installed, [] { InstallCodecLibrary(); });
    std::lock_guard<std::mutex> guard(codecLock);
    if (!codecLibrary) {
        codecLibrary = win32::LoadLibraryA("j2k-codec.dll");
        entryPointsResolved = false;
    }
    return codecLibrary != nullptr;
}

void FreeJ2KCodec() {
    std::lock_guard<std::mutex> guard(codecLock);
    if (codecLibrary) win32::FreeLibrary(codecLibrary);
    codecLibrary = nullptr;
    entryPointsResolved = false;
    entryPoints = CodecEntryPoints();
}

ImagePtr LoadJ2K(const std::string& path) {
    CodecEntryPoints codec;
    {
        std::lock_guard<std::mutex> guard(codecLock);
        if (!ResolveEntryPoints()) return Detail::Fail("no JPEG 2000 codec for " + path);
        codec = entryPoints;
    }
    ImageFileHandle file(path);
    if (!file.IsOpen()) return Detail::Fail("cannot open " + path);
    J2K_Callbacks stream{&J2KSeek, &J2KRead, &J2KNothing};
    J2K_Handle handle = codec.openCustom(file.Get(), &stream);
    if (!handle) {
        const int code = codec.getLastError();
        return Detail::Fail(std::string("JPEG 2000 file refused (") + codec.getErrorStr(code) +
                            "): " + path);
    }
    int width = 0, height = 0, components = 0;
    if (codec.getInfo(handle, &width, &height, &components) != 0) {
        codec.close(handle);
        return Detail::Fail("JPEG 2000 header damaged: " + path);
    }
    codec.getResolutionDimensions(handle, 0, &width, &height);
    if (const char* problem = Detail::HeaderSizeProblem(width, height)) {
        codec.close(handle);
        return Detail::Fail(std::string("JPEG 2000 ") + problem + ": " + path);
    }
    auto image = std::make_unique<Image>();
    if (!image->Allocate(width, height)) {
        codec.close(handle);
        return Detail::Fail("JPEG 2000 size refused: " + path);
    }
    auto* bytes = reinterpret_cast<unsigned char*>(image->pixels.get());
    int size = int(image->PixelCount() * 4);
    int pitch = width * 4;
    if (codec.decode(handle, &bytes, &size, "bpp=4,rl=0", &pitch) != 0) {
        const int code = codec.getLastError();
        const std::string reason = codec.getErrorStr(code);
        codec.close(handle);
        if (code == J2K_ERR_TOO_LARGE) {
            return Detail::Fail("JPEG 2000 size refused (" + reason + "): " + path);
        }
        return Detail::Fail("JPEG 2000 data damaged (" + reason + "): " + path);
    }
    codec.close(handle);
    if (J2KForceOpaque) {
        uint32_t* px = image->pixels.get();
        for (size_t i = 0, n = image->PixelCount(); i < n; ++i) px[i] |= 0xFF000000u;
    }
    Detail::ClearError();
    return image;
}

} // namespace Dovra::ImageLib
