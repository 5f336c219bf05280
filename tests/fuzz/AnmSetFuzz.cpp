// Feeds arbitrary bytes to the ANM animation set reader and, when they parse, reads every frame
// of every animation. An input whose first byte is even is taken as a blob and given a correct
// header with base 0 (so stored pointers are plain blob offsets the fuzzer finds quickly); an
// odd first byte hands the rest to the reader as a whole file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/scene/AnmSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    std::vector<uint8_t> file;
    if ((data[0] & 1) != 0) {
        file.assign(data + 1, data + size);
    } else {
        const uint32_t header[3] = {AnmSet::MAGIC, 0, static_cast<uint32_t>(size - 1)};
        file.resize(sizeof(header));
        std::memcpy(file.data(), header, sizeof(header));
        file.insert(file.end(), data + 1, data + size);
    }
    // Exactly the file's bytes on the heap, so any read past them is caught.
    std::vector<uint8_t> exact(file);
    AnmSet set;
    if (set.Parse(exact.data(), exact.size())) {
        int64_t sum = 0;
        for (int i = 0; i < set.Count(); ++i) {
            const AnmAnimation& animation = set.Animation(i);
            sum += set.Find(animation.name) + static_cast<int64_t>(animation.Duration());
            for (int f = 0; f < animation.frames.count; ++f) {
                AnmFrame frame = set.Frame(animation, f);
                sum += frame.x ^ frame.offsetY;
            }
        }
        volatile int64_t keep = sum;
        (void)keep;
    }
    return 0;
}
