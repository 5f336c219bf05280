// JPEG files through libjpeg. Reading uses a source manager over the archive file; a file that ends
// early gets a fake end-of-image marker after libjpeg's premature-end warning, so the rows libjpeg
// still returns are kept (the rest are what libjpeg makes of the missing data). What a file may
// cost is bounded whatever its bytes: the size in its header is checked against the pixel bound
// (and the size a caller waits for) before libjpeg allocates anything for the image, libjpeg's
// own memory is bounded, and the scans are counted as they are read (kMaxScans, kMaxScanBlocks).
// Grey files become grey pixels, everything else is read as red, green, blue; alpha is 255.
// Writing stores baseline RGB at quality 80 (alpha dropped).
//
// libjpeg reports errors through its error-exit routine, which jumps back to the function that set
// the jump buffer; those functions hold no object with a destructor.
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
// The library's own message codes (empty input, premature end).
#include <jerror.h>

#include "framework/base/FileCloser.h"
#include "framework/render/ImageFileHandle.h"
#include "framework/render/ImageLib.h"

namespace Dovra::ImageLib {

namespace {

constexpr size_t kSourceBufferSize = 4096;
// What the scans of a progressive or multi-scan file may cost. Each scan, even an empty one, is a
// pass over every block of its components, so both the scans and the blocks they pass over are
// counted. Encoders write 10 scans or fewer for a colour picture (18 for the most libjpeg's
// progression gives four components); the blocks are 16 passes over a grey picture at the pixel
// bound, twice what the usual ten scans of a colour picture there take.
constexpr int kMaxScans = 100;
constexpr uint64_t kMaxScanBlocks = 16 * (kMaxPixels / 64);
// libjpeg's own memory (a progressive file's coefficients are held whole) is bounded like the
// decoder's of every reader: the bytes of the pixel bound's pixels.
constexpr long kMaxDecoderMemory = long(kMaxPixels * 4);

struct JpegErrorManager {
    jpeg_error_mgr standard;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The decoder's progress monitor, called between rows and after each scan header while a file's
// scans are read: each new scan is counted there, with the blocks it will pass over.
struct ScanBudget {
    jpeg_progress_mgr progress;
    int countedScans;
    uint64_t blocks;
};

void LimitScans(j_common_ptr common) {
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    auto* budget = reinterpret_cast<ScanBudget*>(info->progress);
    if (info->input_scan_number <= budget->countedScans) return;
    budget->countedScans = info->input_scan_number;
    for (int i = 0; i < info->comps_in_scan; ++i) {
        const jpeg_component_info* component = info->cur_comp_info[i];
        budget->blocks += uint64_t(component->width_in_blocks) * component->height_in_blocks;
    }
    const char* reason = nullptr;
    if (budget->countedScans > kMaxScans)
        reason = "JPEG file has too many scans";
    else if (budget->blocks > kMaxScanBlocks)
        reason = "JPEG file has too many scans for its size";
    else
        return;
    auto* errors = reinterpret_cast<JpegErrorManager*>(common->err);
    std::snprintf(errors->message, sizeof errors->message, "%s (%d)", reason, budget->countedScans);
    longjmp(errors->jump, 1);
}

void JpegErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    // The message is kept for ErrorText rather than printed. libjpeg asks for a backing store
    // only when its memory bound is reached.
    if (errors->standard.msg_code == JERR_NO_BACKING_STORE)
        std::snprintf(errors->message, sizeof errors->message,
                      "JPEG file needs more memory to decode than its size allows");
    else
        errors->standard.format_message(info, errors->message);
    longjmp(errors->jump, 1);
}

void JpegOutputIgnored(j_common_ptr) {}

struct ArchiveJpegSource {
    jpeg_source_mgr manager;
    PakFile* file;
    JOCTET* buffer;
    bool atStart;
};

void InitSource(j_decompress_ptr info) {
    reinterpret_cast<ArchiveJpegSource*>(info->src)->atStart = true;
}

boolean FillInputBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<ArchiveJpegSource*>(info->src);
    size_t count = PakRead(source->buffer, 1, kSourceBufferSize, source->file);
    if (count == 0) {
        if (source->atStart) ERREXIT(info, JERR_INPUT_EMPTY);
        // The file ended early: libjpeg is told, and an end-of-image marker ends its reading.
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = JOCTET(0xFF);
        source->buffer[1] = JOCTET(JPEG_EOI);
        count = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = count;
    source->atStart = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* manager = info->src;
    while (count > long(manager->bytes_in_buffer)) {
        count -= long(manager->bytes_in_buffer);
        FillInputBuffer(info);
    }
    manager->next_input_byte += count;
    manager->bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

void UseArchiveSource(j_decompress_ptr info, PakFile* file) {
    if (!info->src) {
        auto* source = static_cast<ArchiveJpegSource*>(info->mem->alloc_small(
                reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(ArchiveJpegSource)));
        source->buffer = static_cast<JOCTET*>(info->mem->alloc_small(
                reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kSourceBufferSize));
        info->src = &source->manager;
    }
    auto* source = reinterpret_cast<ArchiveJpegSource*>(info->src);
    source->manager.init_source = &InitSource;
    source->manager.fill_input_buffer = &FillInputBuffer;
    source->manager.skip_input_data = &SkipInputData;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &TermSource;
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    source->file = file;
}

bool DecodeJpeg(jpeg_decompress_struct* info, JpegErrorManager* errors, PakFile* file, Image* image,
                const char** failure) {
    if (setjmp(errors->jump)) {
        *failure = errors->message;
        return false;
    }
    UseArchiveSource(info, file);
    jpeg_read_header(info, TRUE);
    // A size the reader will not take is refused here, before libjpeg allocates anything for the
    // image (a progressive file's coefficients are held whole from the start of decompression).
    if (const char* problem = Detail::HeaderSizeProblem(info->image_width, info->image_height)) {
        *failure = problem;
        return false;
    }
    const bool grey = info->jpeg_color_space == JCS_GRAYSCALE;
#ifdef JCS_EXTENSIONS
    // Colour files are unpacked by the library straight into blue, green, red, 255: the same
    // samples as red, green, blue bytes packed afterwards, without the extra pass.
    if (!grey) info->out_color_space = JCS_EXT_BGRA;
#endif
    jpeg_start_decompress(info);
    const JDIMENSION width = info->output_width;
    const int components = info->output_components;
    const bool direct = !grey && components == 4;
    if (components != 1 && components != 3 && !direct) {
        *failure = "colour space not supported";
        return false;
    }
    if (!image->Allocate(int(width), int(info->output_height))) {
        *failure = "size refused";
        return false;
    }
    JSAMPARRAY row = nullptr;
    if (!direct)
        row = info->mem->alloc_sarray(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                      width * JDIMENSION(components), 1);
    while (info->output_scanline < info->output_height) {
        uint32_t* to = image->pixels.get() + size_t(info->output_scanline) * width;
        if (direct) {
            JSAMPROW into = reinterpret_cast<JSAMPROW>(to);
            if (jpeg_read_scanlines(info, &into, 1) != 1) break;
            continue;
        }
        if (jpeg_read_scanlines(info, row, 1) != 1) break;
        const JSAMPLE* from = row[0];
        if (components == 1) {
            for (JDIMENSION x = 0; x < width; ++x) {
                const uint32_t g = from[x];
                to[x] = 0xFF000000u | g << 16 | g << 8 | g;
            }
        } else {
            for (JDIMENSION x = 0; x < width; ++x, from += 3)
                to[x] = 0xFF000000u | uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | from[2];
        }
    }
    if (info->output_scanline < info->output_height) {
        // Rows the library did not return are opaque black rather than whatever the memory held.
        for (size_t i = size_t(info->output_scanline) * width; i < image->PixelCount(); ++i)
            image->pixels[i] = 0xFF000000u;
        jpeg_abort_decompress(info);
        return true;
    }
    jpeg_finish_decompress(info);
    return true;
}

bool EncodeJpeg(jpeg_compress_struct* info, JpegErrorManager* errors, FILE* file,
                const Image* image, JSAMPLE* row) {
    if (setjmp(errors->jump)) return false;
    info->image_width = JDIMENSION(image->width);
    info->image_height = JDIMENSION(image->height);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, 80, TRUE);
    jpeg_stdio_dest(info, file);
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        const uint32_t* from = image->pixels.get() + size_t(info->next_scanline) * image->width;
        JSAMPLE* to = row;
        for (int x = 0; x < image->width; ++x, to += 3) {
            to[0] = JSAMPLE(from[x] >> 16);
            to[1] = JSAMPLE(from[x] >> 8);
            to[2] = JSAMPLE(from[x]);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(info, rows, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

} // namespace

ImagePtr LoadJpeg(const std::string& path) {
    ImageFileHandle file(path);
    if (!file.IsOpen()) return Detail::Fail("cannot open " + path);
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = &JpegErrorExit;
    errors.standard.output_message = &JpegOutputIgnored;
    errors.message[0] = '\0';
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    ScanBudget budget{};
    budget.progress.progress_monitor = &LimitScans;
    info.progress = &budget.progress;
    auto image = std::make_unique<Image>();
    const char* failure = nullptr;
    const bool ok = DecodeJpeg(&info, &errors, file.Get(), image.get(), &failure);
    jpeg_destroy_decompress(&info);
    if (!ok) {
        // libjpeg's messages (and the scan limit's) name the JPEG file already; the reader's own
        // say what kind of file it is.
        const std::string reason =
                failure == errors.message ? failure : "JPEG " + std::string(failure);
        return Detail::Fail(reason + ": " + path);
    }
    Detail::ClearError();
    return image;
}

bool SaveJpeg(const std::string& path, const Image& image) {
    if (!image.pixels || image.width <= 0 || image.height <= 0) {
        Detail::Fail("no pixels to write: " + path);
        return false;
    }
    FileCloser file(std::fopen(path.c_str(), "wb"));
    if (!file.Get()) {
        Detail::Fail("cannot create " + path);
        return false;
    }
    jpeg_compress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = &JpegErrorExit;
    errors.standard.output_message = &JpegOutputIgnored;
    errors.message[0] = '\0';
    jpeg_create_compress(&info);
    std::unique_ptr<JSAMPLE[]> row(new JSAMPLE[size_t(image.width) * 3]);
    const bool ok = EncodeJpeg(&info, &errors, file.Get(), &image, row.get());
    jpeg_destroy_compress(&info);
    if (ok && std::fflush(file.Get()) == 0) {
        Detail::ClearError();
        return true;
    }
    Detail::Fail(std::string("JPEG write failed: ") + errors.message + ": " + path);
    return false;
}

} // namespace Dovra::ImageLib
