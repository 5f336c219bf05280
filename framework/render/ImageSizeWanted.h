#pragma once
// The size a caller will take an image at, held on the calling thread while it loads. A separate
// alpha image is of use only at its picture's size, so while one of these is held a reader that
// finds another size in a file's header stops there, before anything is allocated or decoded
// (Detail::HeaderSizeProblem), and the holder learns that a file of another size was found.

#include <cstdint>

namespace Dovra::ImageLib {

class ImageSizeWanted {
public:
    ImageSizeWanted(int width, int height) : width(width), height(height), outer(current) {
        current = this;
    }
    ~ImageSizeWanted() { current = outer; }
    ImageSizeWanted(const ImageSizeWanted&) = delete;
    ImageSizeWanted& operator=(const ImageSizeWanted&) = delete;

    // True once a reader on this thread found a file of another size while this was held.
    bool Missed() const { return missed; }

    // True when nothing is wanted on this thread or the size is the one wanted; otherwise the
    // innermost holder is marked and false is returned.
    static bool Matches(int64_t w, int64_t h) {
        if (!current || (w == current->width && h == current->height)) return true;
        current->missed = true;
        return false;
    }
    // True when a holder on this thread has been missed: the file just refused is the one found.
    static bool CurrentMissed() { return current && current->missed; }

private:
    inline static thread_local ImageSizeWanted* current = nullptr;
    int width;
    int height;
    ImageSizeWanted* outer;
    bool missed = false;
};

} // namespace Dovra::ImageLib
