#pragma once
// The JPEG 2000 codec library "j2k-codec.dll": nine entry points that open a file or a custom
// stream, report its size and decode it into 32-bit pixels. Built over OpenJPEG, which is looked
// for at run time (dlopen); when it is missing the codec library is absent and the programs that
// ask for it go on without JPEG 2000.
//
// Rules kept here:
// - InstallCodecLibrary registers "j2k-codec.dll" with its exports under their exported names
//   ("_J2K_getVersion@0", …) in the library table of platform/win32, only when OpenJPEG loads.
// - A custom stream is read to its end through the read callback when it is opened (at most
//   kMaxStreamBytes), so the decoder may seek freely; the seek callback rewinds it first.
// - J2K_Decode writes blue, green, red, alpha bytes rows of `pitch` bytes into the caller's
//   buffer and never more than the `size` it was given. Grey, grey with alpha, RGB and RGBA
//   files of any precision up to 16 bits, signed or not, sub-sampled or not, are converted to
//   8 bits per channel; files without alpha are opaque.
// - The options text is "bpp=4,rl=N": 4 bytes per pixel (the only form), N halvings of the size.
// - J2K_Decode decodes only the components it keeps (the first four) where OpenJPEG can leave the
//   others out, and refuses (J2K_ERR_TOO_LARGE) before decoding anything when the image has more
//   than kMaxSamples pixels or the decoder would hold more than kMaxSamples samples of 32 bits:
//   a file of a few bytes cannot make it take more than the image readers' own bound. The
//   decoded planes are given back to the system row by row as they are converted into the
//   caller's buffer, so the planes and the pixels are never both held whole: a grey image at the
//   bound costs what its pixels cost, as in the other readers.
// - Every failure returns a non-zero code (or null) and leaves a code and a text for
//   J2K_getLastError and J2K_getErrorStr on the calling thread. Handles may be used on any thread,
//   one thread at a time.

#include <cstdint>

namespace j2kcodec {

constexpr int kCodecVersion = 0x200000;
constexpr int64_t kMaxStreamBytes = int64_t(256) << 20;
// The same bound as the image readers' pixel count (framework/render/ImageLib.h).
constexpr int64_t kMaxSamples = int64_t(1) << 26;

enum ErrorCode : int {
    J2K_OK = 0,
    J2K_ERR_ARGUMENT = 1,
    J2K_ERR_MEMORY = 2,
    J2K_ERR_FORMAT = 3,
    J2K_ERR_DECODE = 4,
    J2K_ERR_NO_LIBRARY = 5,
    J2K_ERR_TOO_LARGE = 6,
};

// The stream callbacks of J2K_OpenCustom, in this order.
struct J2K_Callbacks {
    int (*seek)(void* file, int position);           // from the start; 0 on success
    int (*read)(void* buffer, int size, void* file); // bytes read, 0 at the end
    void (*close)(void* file);
};

using J2K_Handle = void*;

int J2K_getVersion();
J2K_Handle J2K_OpenCustom(void* file, J2K_Callbacks* stream);
J2K_Handle J2K_OpenFile(const char* path);
int J2K_Close(J2K_Handle handle);
int J2K_GetInfo(J2K_Handle handle, int* width, int* height, int* components);
int J2K_GetResolutionDimensions(J2K_Handle handle, int level, int* width, int* height);
int J2K_Decode(J2K_Handle handle, unsigned char** buffer, int* size, const char* options,
               int* pitch);
int J2K_getLastError();
const char* J2K_getErrorStr(int code);

// Looks for OpenJPEG (once per process; the name is for tests) and registers the codec library
// when found. True when the codec library is present.
bool InstallCodecLibrary(const char* openJpegName = "libopenjp2.so.7");

} // namespace j2kcodec
