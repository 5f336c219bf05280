/*
 * Decodes JPEG 2000 images through an OpenJPEG library loaded at run time, and offers this under
 * the entry names of j2k-codec.dll. InstallCodecLibrary must succeed first; it fills the one
 * shared function table and registers the entries. An open call copies the whole stream into a
 * Handle and reads the header, the info calls answer from the image in it, and J2K_Decode writes
 * 32-bit pixels into the caller's buffer, once per handle. The last error and its text are kept
 * per thread.
 */
#include "platform/j2kcodec/J2KCodec.h"

#include <dlfcn.h>
#include <openjpeg.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/Library.h"

namespace j2kcodec {

namespace {

// OpenJPEG's functions, found in the library at run time.
struct OpenJpeg {
// The list below is expanded twice, here into null function pointers and in InstallCodecLibrary
// into their lookups, so a function added to it is both declared and required.
#define J2K_OPJ_FUNCTION(name) decltype(&::name) name = nullptr;
#define J2K_OPJ_FUNCTIONS(X)                                                                       \
    X(opj_create_decompress)                                                                       \
    X(opj_set_default_decoder_parameters)                                                          \
    X(opj_setup_decoder)                                                                           \
    X(opj_set_error_handler)                                                                       \
    X(opj_set_warning_handler)                                                                     \
    X(opj_set_info_handler)                                                                        \
    X(opj_stream_create)                                                                           \
    X(opj_stream_destroy)                                                                          \
    X(opj_stream_set_read_function)                                                                \
    X(opj_stream_set_skip_function)                                                                \
    X(opj_stream_set_seek_function)                                                                \
    X(opj_stream_set_user_data)                                                                    \
    X(opj_stream_set_user_data_length)                                                             \
    X(opj_read_header)                                                                             \
    X(opj_set_decoded_resolution_factor)                                                           \
    X(opj_decode)                                                                                  \
    X(opj_end_decompress)                                                                          \
    X(opj_destroy_codec)                                                                           \
    X(opj_image_destroy)
    J2K_OPJ_FUNCTIONS(J2K_OPJ_FUNCTION)
#undef J2K_OPJ_FUNCTION
    // Since OpenJPEG 2.2; without it every component of a file is decoded.
    decltype(&::opj_set_decoded_components) opj_set_decoded_components = nullptr;
    void* library = nullptr;
};

std::mutex libraryLock;
OpenJpeg* loaded = nullptr; // set once, never freed

// The lock covers only reading the pointer; callers go on using the table without it, because a
// published table is neither changed nor freed.
OpenJpeg* Library() {
    std::lock_guard<std::mutex> guard(libraryLock);
    return loaded;
}

// Each thread has its own last error, so it must be asked for on the thread whose call failed.
thread_local int lastError = J2K_OK;
thread_local char lastText[256] = "";

int SetError(int code, const char* text) {
    lastError = code;
    std::snprintf(lastText, sizeof lastText, "%s", text);
    return code;
}

// Keeps OpenJPEG's own words as the last error; the header and decode steps put in their general
// text only where none was recorded.
void ErrorMessage(const char* message, void*) { SetError(J2K_ERR_DECODE, message); }
void QuietMessage(const char*, void*) {}

// The whole stream in memory, as OpenJPEG reads it.
struct Memory {
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

// Gives what is left when fewer than count bytes remain, and -1, OpenJPEG's end-of-stream mark,
// once nothing does.
OPJ_SIZE_T MemoryRead(void* into, OPJ_SIZE_T count, void* user) {
    auto* m = static_cast<Memory*>(user);
    if (m->at >= m->bytes.size()) return OPJ_SIZE_T(-1);
    const size_t n = std::min(size_t(count), m->bytes.size() - m->at);
    std::memcpy(into, m->bytes.data() + m->at, n);
    m->at += n;
    return n;
}

// Stops at either end of the bytes and returns the distance really moved: at 8 of 10 bytes, a skip
// of 5 moves 2 and returns 2, and a skip of -20 goes back to 0 and returns -8.
OPJ_OFF_T MemorySkip(OPJ_OFF_T count, void* user) {
    auto* m = static_cast<Memory*>(user);
    if (count < 0) {
        const size_t back = std::min(size_t(-count), m->at);
        m->at -= back;
        return -OPJ_OFF_T(back);
    }
    const size_t n = std::min(size_t(count), m->bytes.size() - std::min(m->at, m->bytes.size()));
    m->at += n;
    return OPJ_OFF_T(n);
}

OPJ_BOOL MemorySeek(OPJ_OFF_T position, void* user) {
    auto* m = static_cast<Memory*>(user);
    if (position < 0 || uint64_t(position) > m->bytes.size()) return OPJ_FALSE;
    m->at = size_t(position);
    return OPJ_TRUE;
}

// One open image. The destructor frees whatever was made so far, so a failure halfway through
// opening needs no cleanup of its own. Memory goes last, after the stream that reads from it.
struct Handle {
    OpenJpeg* opj = nullptr;
    Memory memory;
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    bool decoded = false;

    ~Handle() {
        if (image) opj->opj_image_destroy(image);
        if (stream) opj->opj_stream_destroy(stream);
        if (codec) opj->opj_destroy_codec(codec);
    }
};

// Divides by 2^shift, rounding up: 5 at shift 1 gives 6 >> 1 = 3.
int CeilShift(int64_t value, int shift) {
    return int((value + (int64_t(1) << shift) - 1) >> shift);
}

// Opens a decoder over bytes already in memory and reads the header.
J2K_Handle OpenBytes(std::vector<uint8_t> bytes) {
    OpenJpeg* opj = Library();
    if (!opj) {
        SetError(J2K_ERR_NO_LIBRARY, "OpenJPEG is not loaded");
        return nullptr;
    }
    static const uint8_t kBoxSignature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10};
    static const uint8_t kCodestream[4] = {0xFF, 0x4F, 0xFF, 0x51};
    OPJ_CODEC_FORMAT format;
    // The first bytes alone decide the format: the JP2 signature box or a bare codestream. The
    // size is tested before each comparison, so short input is not read past its end.
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), kBoxSignature, 12) == 0)
        format = OPJ_CODEC_JP2;
    else if (bytes.size() >= 4 && std::memcmp(bytes.data(), kCodestream, 4) == 0)
        format = OPJ_CODEC_J2K;
    else {
        SetError(J2K_ERR_FORMAT, "not a JPEG 2000 file");
        return nullptr;
    }
    auto handle = std::make_unique<Handle>();
    handle->opj = opj;
    handle->memory.bytes = std::move(bytes);
    handle->codec = opj->opj_create_decompress(format);
    if (!handle->codec) {
        SetError(J2K_ERR_MEMORY, "cannot create a decoder");
        return nullptr;
    }
    opj->opj_set_error_handler(handle->codec, &ErrorMessage, nullptr);
    opj->opj_set_warning_handler(handle->codec, &QuietMessage, nullptr);
    opj->opj_set_info_handler(handle->codec, &QuietMessage, nullptr);
    opj_dparameters_t parameters;
    opj->opj_set_default_decoder_parameters(&parameters);
    if (!opj->opj_setup_decoder(handle->codec, &parameters)) {
        SetError(J2K_ERR_DECODE, "cannot set the decoder up");
        return nullptr;
    }
    handle->stream = opj->opj_stream_create(64 * 1024, OPJ_TRUE);
    if (!handle->stream) {
        SetError(J2K_ERR_MEMORY, "cannot create a stream");
        return nullptr;
    }
    // The stream keeps this address, so memory must not move; the Handle stays at one place on the
    // heap until it is closed.
    opj->opj_stream_set_user_data(handle->stream, &handle->memory, nullptr);
    opj->opj_stream_set_user_data_length(handle->stream, handle->memory.bytes.size());
    opj->opj_stream_set_read_function(handle->stream, &MemoryRead);
    opj->opj_stream_set_skip_function(handle->stream, &MemorySkip);
    opj->opj_stream_set_seek_function(handle->stream, &MemorySeek);
    // Cleared so that, if the header fails, a code other than J2K_OK means the error handler has
    // already stored a message.
    SetError(J2K_OK, "");
    if (!opj->opj_read_header(handle->stream, handle->codec, &handle->image) || !handle->image) {
        if (lastError == J2K_OK) SetError(J2K_ERR_FORMAT, "damaged JPEG 2000 header");
        return nullptr;
    }
    const opj_image_t* image = handle->image;
    if (image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0) {
        SetError(J2K_ERR_FORMAT, "JPEG 2000 image without pixels");
        return nullptr;
    }
    SetError(J2K_OK, "");
    return handle.release();
}

// One sample of a component as an 8-bit value.
inline uint32_t Sample8(const opj_image_comp_t& c, int x, int y, int width, int height) {
    // Maps the output pixel onto the component's own grid, which may be coarser: x = 5 of 8 in a
    // plane 4 wide reads column 5 * 4 / 8 = 2. With x below width the result stays below c.w.
    const int cx = int(int64_t(x) * c.w / uint32_t(width));
    const int cy = int(int64_t(y) * c.h / uint32_t(height));
    int64_t v = c.data[size_t(cy) * c.w + size_t(cx)];
    if (c.sgnd) v += int64_t(1) << (c.prec - 1);
    // Deep samples lose their low bits (12 bits: 4095 >> 4 = 255); shallow ones are stretched to
    // the full range (4 bits: 8 * 255 / 15 = 136).
    if (c.prec > 8)
        v >>= c.prec - 8;
    else if (c.prec < 8)
        v = v * 255 / ((int64_t(1) << c.prec) - 1);
    return uint32_t(std::clamp<int64_t>(v, 0, 255));
}

// A component plane given back to the system from its start as its rows are converted: the
// decoder's samples (32 bits each) are read once, top to bottom, so the pages of the rows already
// converted are released and the plane and the pixels are never both held whole. The memory
// stays allocated (OpenJPEG frees it); a released page would read as zero.
class PlaneRelease {
public:
    // Starts at the first page boundary inside the plane, since the page holding its first bytes
    // may also hold other memory.
    explicit PlaneRelease(const opj_image_comp_t& comp) : comp(comp), done(PageUp(Start(0))) {}

    // Rows above `row` are not read again.
    void Before(uint32_t row) {
        const uintptr_t end = Start(std::min(row, comp.h)) & ~(kPage - 1);
        // Written as a sum because end can lie below done in a small plane, where the unsigned
        // difference would wrap.
        if (end < done + kBatch) return;
        madvise(reinterpret_cast<void*>(done), end - done, MADV_DONTNEED);
        done = end;
    }

private:
    static inline const uintptr_t kPage = uintptr_t(sysconf(_SC_PAGESIZE));
    // Released in batches of this many bytes, so that a row costs no system call of its own.
    static constexpr uintptr_t kBatch = uintptr_t(1) << 20;
    static uintptr_t PageUp(uintptr_t at) { return (at + kPage - 1) & ~(kPage - 1); }
    uintptr_t Start(uint32_t row) const {
        return reinterpret_cast<uintptr_t>(comp.data + size_t(row) * comp.w);
    }

    const opj_image_comp_t& comp;
    uintptr_t done; // the pages before this are released
};

// The components J2K_Decode keeps: grey, grey and alpha, or red, green, blue and alpha.
constexpr OPJ_UINT32 kKeptComponents = 4;

// Restricts the decoder to the kept components when the file has more and the library can;
// returns how many components it will decode.
OPJ_UINT32 DecodeOnlyKeptComponents(Handle& h) {
    const OPJ_UINT32 all = h.image->numcomps;
    // Where the library lacks the call or refuses it, all components get decoded, and the returned
    // count makes the caller's size check include them.
    if (all <= kKeptComponents || !h.opj->opj_set_decoded_components) return all;
    const OPJ_UINT32 kept[kKeptComponents] = {0, 1, 2, 3};
    if (!h.opj->opj_set_decoded_components(h.codec, kKeptComponents, kept, OPJ_FALSE)) return all;
    return kKeptComponents;
}

// The samples the decoder holds for `components` components at `reduce` halvings: it keeps
// 32 bits for each, so this, not the pixel count, is what a file costs.
int64_t DecodedSamples(const opj_image_t& image, OPJ_UINT32 components, int reduce) {
    int64_t samples = 0;
    for (OPJ_UINT32 c = 0; c < components; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        // Each component has its own size and is rounded up on its own: one of 1001 × 1000 at one
        // halving adds 501 * 500 = 250500.
        samples += int64_t(CeilShift(comp.w, reduce)) * CeilShift(comp.h, reduce);
    }
    return samples;
}

} // namespace

int J2K_getVersion() { return kCodecVersion; }

// Copies the whole stream into memory and opens it from there. The callbacks and the file are used
// only during this call, so the caller may close the file once it returns.
J2K_Handle J2K_OpenCustom(void* file, J2K_Callbacks* callbacks) {
    if (!callbacks || !callbacks->read || !callbacks->seek) {
        SetError(J2K_ERR_ARGUMENT, "no stream");
        return nullptr;
    }
    if (callbacks->seek(file, 0) != 0) {
        SetError(J2K_ERR_ARGUMENT, "the stream cannot be rewound");
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    constexpr int kChunk = 64 * 1024;
    for (;;) {
        const size_t at = bytes.size();
        // Tested for a full chunk before the buffer grows, so the copy never passes
        // kMaxStreamBytes.
        if (int64_t(at) + kChunk > kMaxStreamBytes) {
            SetError(J2K_ERR_TOO_LARGE, "stream too large");
            return nullptr;
        }
        bytes.resize(at + kChunk);
        const int n = callbacks->read(bytes.data() + at, kChunk, file);
        // Trims the chunk to what arrived, with a negative count taken as zero. Short reads are
        // fine, as the loop goes on until one gives zero or less.
        bytes.resize(at + size_t(std::clamp(n, 0, kChunk)));
        if (n <= 0) break;
    }
    return OpenBytes(std::move(bytes));
}

J2K_Handle J2K_OpenFile(const char* path) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        SetError(J2K_ERR_ARGUMENT, "cannot open the file");
        return nullptr;
    }
    J2K_Callbacks callbacks;
    callbacks.seek = [](void* file, int position) {
        return std::fseek(static_cast<std::FILE*>(file), position, SEEK_SET);
    };
    callbacks.read = [](void* buffer, int size, void* file) {
        return int(std::fread(buffer, 1, size_t(size), static_cast<std::FILE*>(file)));
    };
    callbacks.close = [](void*) {};
    J2K_Handle handle = J2K_OpenCustom(f, &callbacks);
    std::fclose(f);
    return handle;
}

// Closing null is allowed and does nothing. The last error is left as it was.
int J2K_Close(J2K_Handle handle) {
    delete static_cast<Handle*>(handle);
    return J2K_OK;
}

int J2K_GetInfo(J2K_Handle handle, int* width, int* height, int* components) {
    if (!handle || !width || !height || !components) return SetError(J2K_ERR_ARGUMENT, "no handle");
    const opj_image_t* image = static_cast<Handle*>(handle)->image;
    *width = int(image->x1 - image->x0);
    *height = int(image->y1 - image->y0);
    *components = int(image->numcomps);
    return SetError(J2K_OK, "");
}

// Each corner is rounded up before subtracting, so the result depends on where the image starts:
// from x0 = 1 to x1 = 4, level 1 gives 2 - 1 = 1, not 2. J2K_Decode writes this size, so buffers
// can be planned from it.
int J2K_GetResolutionDimensions(J2K_Handle handle, int level, int* width, int* height) {
    if (!handle || !width || !height || level < 0 || level > 31)
        return SetError(J2K_ERR_ARGUMENT, "bad argument");
    const opj_image_t* image = static_cast<Handle*>(handle)->image;
    *width = CeilShift(image->x1, level) - CeilShift(image->x0, level);
    *height = CeilShift(image->y1, level) - CeilShift(image->y0, level);
    return SetError(J2K_OK, "");
}

// Checks the request, then decodes and converts to blue, green, red, alpha bytes in the buffer the
// caller supplies; size and pitch are only read. A request refused before the decoded flag is set
// can be corrected and tried again on the same handle.
int J2K_Decode(J2K_Handle handle, unsigned char** buffer, int* size, const char* options,
               int* pitch) {
    auto* h = static_cast<Handle*>(handle);
    if (!h || !buffer || !*buffer || !size || !pitch)
        return SetError(J2K_ERR_ARGUMENT, "bad argument");
    int bytesPerPixel = 4;
    int reduce = 0;
    // "bpp=4,rl=1" asks for one halving, and "bpp=4" alone leaves reduce at 0. Text that does not
    // begin with a bpp value is refused, while null options take the defaults.
    if (options && std::sscanf(options, "bpp=%d,rl=%d", &bytesPerPixel, &reduce) < 1)
        return SetError(J2K_ERR_ARGUMENT, "bad options");
    if (bytesPerPixel != 4 || reduce < 0 || reduce > 31)
        return SetError(J2K_ERR_ARGUMENT, "unsupported options");
    if (h->decoded) return SetError(J2K_ERR_ARGUMENT, "already decoded");
    int width = 0, height = 0;
    J2K_GetResolutionDimensions(h, reduce, &width, &height);
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxSamples)
        return SetError(J2K_ERR_TOO_LARGE, "image too large");
    // A 100 × 50 picture needs a pitch of at least 400 and, at that pitch, 20000 bytes.
    if (*pitch < width * 4 || int64_t(*size) < int64_t(*pitch) * height)
        return SetError(J2K_ERR_ARGUMENT, "buffer too small");
    OpenJpeg* opj = h->opj;
    // Set before decoding, so a failed attempt uses the handle up as well; after a success the
    // planes can no longer be read again, as PlaneRelease has given pages back.
    h->decoded = true;
    SetError(J2K_OK, "");
    // The components must be chosen before opj_decode. This second limit counts every plane to be
    // decoded, which the check on width and height above does not.
    if (DecodedSamples(*h->image, DecodeOnlyKeptComponents(*h), reduce) > kMaxSamples)
        return SetError(J2K_ERR_TOO_LARGE, "image too large to decode");
    if ((reduce > 0 && !opj->opj_set_decoded_resolution_factor(h->codec, OPJ_UINT32(reduce))) ||
        !opj->opj_decode(h->codec, h->stream, h->image) ||
        !opj->opj_end_decompress(h->codec, h->stream)) {
        return lastError == J2K_OK ? SetError(J2K_ERR_DECODE, "damaged JPEG 2000 data") : lastError;
    }
    const opj_image_t* image = h->image;
    const int channels = int(image->numcomps);
    // Sample8 relies on this: the planes exist, their sizes are not zero, and the precision keeps
    // its shifts and its division valid.
    for (int c = 0; c < std::min(channels, 4); ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.prec < 1 || comp.prec > 16)
            return SetError(J2K_ERR_DECODE, "component without usable samples");
    }
    const opj_image_comp_t* comps = image->comps;
    std::vector<PlaneRelease> planes;
    for (int c = 0; c < std::min(channels, 4); ++c) planes.emplace_back(comps[c]);
    for (int y = 0; y < height; ++y) {
        // This is the component row Sample8 reads for output row y, by the same formula; later
        // output rows never read above it, so what lies above can go.
        for (size_t c = 0; c < planes.size(); ++c)
            planes[c].Before(uint32_t(int64_t(y) * comps[c].h / uint32_t(height)));
        uint8_t* row = *buffer + size_t(y) * size_t(*pitch);
        for (int x = 0; x < width; ++x) {
            uint32_t r, g, b, a = 255;
            // One or two components are grey with optional alpha; from three on they are red,
            // green and blue, with a fourth as alpha. Without alpha the pixel is opaque.
            if (channels < 3) {
                r = g = b = Sample8(comps[0], x, y, width, height);
                if (channels == 2) a = Sample8(comps[1], x, y, width, height);
            } else {
                r = Sample8(comps[0], x, y, width, height);
                g = Sample8(comps[1], x, y, width, height);
                b = Sample8(comps[2], x, y, width, height);
                if (channels >= 4) a = Sample8(comps[3], x, y, width, height);
            }
            row[4 * x] = uint8_t(b);
            row[4 * x + 1] = uint8_t(g);
            row[4 * x + 2] = uint8_t(r);
            row[4 * x + 3] = uint8_t(a);
        }
    }
    return SetError(J2K_OK, "");
}

int J2K_getLastError() { return lastError; }

// For the calling thread's latest code this gives the detailed text, held in a buffer that the
// next recorded result overwrites, so a caller that keeps it must copy it.
const char* J2K_getErrorStr(int code) {
    if (code == lastError) return lastText;
    switch (code) {
    case J2K_OK:
        return "no error";
    case J2K_ERR_ARGUMENT:
        return "bad argument";
    case J2K_ERR_MEMORY:
        return "out of memory";
    case J2K_ERR_FORMAT:
        return "not a JPEG 2000 file";
    case J2K_ERR_DECODE:
        return "damaged JPEG 2000 data";
    case J2K_ERR_NO_LIBRARY:
        return "OpenJPEG is not loaded";
    case J2K_ERR_TOO_LARGE:
        return "image too large";
    default:
        return "unknown error";
    }
}

// Loads the library, publishes its function table, then registers the entries, in that order, so
// that an entry registered here finds the table in place. On false this call has registered
// nothing.
bool InstallCodecLibrary(const char* openJpegName) {
    void* library = dlopen(openJpegName, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    auto opj = std::make_unique<OpenJpeg>();
    opj->library = library;
    bool complete = true;
#define J2K_OPJ_RESOLVE(name)                                                                      \
    opj->name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                        \
    complete = complete && opj->name != nullptr;
    J2K_OPJ_FUNCTIONS(J2K_OPJ_RESOLVE)
#undef J2K_OPJ_RESOLVE
    opj->opj_set_decoded_components = reinterpret_cast<decltype(&::opj_set_decoded_components)>(
            dlsym(library, "opj_set_decoded_components"));
    // Only the functions in the list are required; opj_set_decoded_components may stay null, and
    // DecodeOnlyKeptComponents tests for that.
    if (!complete) {
        dlclose(library);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(libraryLock);
        // On a repeated call the first table wins and the new one is freed with opj; the entries
        // are registered again just the same.
        if (loaded) {
            dlclose(library); // the library stays open through the first table
        } else {
            loaded = opj.release();
        }
    }
    auto proc = [](auto function) { return reinterpret_cast<win32::FARPROC>(function); };
    const char* dll = "j2k-codec.dll";
    // The names carry the Windows stdcall decoration: after @ come the argument bytes at 4 each,
    // so J2K_Decode with five arguments is @20.
    win32::RegisterLibraryProc(dll, "_J2K_getVersion@0", proc(&J2K_getVersion));
    win32::RegisterLibraryProc(dll, "_J2K_OpenCustom@8", proc(&J2K_OpenCustom));
    win32::RegisterLibraryProc(dll, "_J2K_OpenFile@4", proc(&J2K_OpenFile));
    win32::RegisterLibraryProc(dll, "_J2K_Close@4", proc(&J2K_Close));
    win32::RegisterLibraryProc(dll, "_J2K_GetInfo@16", proc(&J2K_GetInfo));
    win32::RegisterLibraryProc(dll, "_J2K_GetResolutionDimensions@16",
                               proc(&J2K_GetResolutionDimensions));
    win32::RegisterLibraryProc(dll, "_J2K_Decode@20", proc(&J2K_Decode));
    win32::RegisterLibraryProc(dll, "_J2K_getLastError@0", proc(&J2K_getLastError));
    win32::RegisterLibraryProc(dll, "_J2K_getErrorStr@4", proc(&J2K_getErrorStr));
    return true;
}

} // namespace j2kcodec
