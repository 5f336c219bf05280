#pragma once
// The engine's loadable images by id ("cfg\ui.xml", "texture" elements with "id" and "file"),
// decoded only while someone holds them. The rules kept here:
// - The registry keeps id → entry (path, image, count), ids compared byte by byte. It loads
//   nothing by itself; only files that can be opened at registration are registered, and of two
//   elements with the same id the first counts.
// - An ImageRef names one entry. Acquiring it adds one count; the count going 0 → 1 decodes the
//   image, 1 → 0 deletes it. So a picture occupies memory only while a holder has acquired it.
// - Copying a reference copies the entry, never the acquisition: the copy starts not acquired.
//   Assign is the one way to take the other's acquisition state along. Moving a reference moves
//   its acquisition (so references can live in growing containers).
// - Destroying an acquired reference releases it; references must go before their registry.
// - A file that fails to decode leaves the entry without an image (its count still rises and
//   falls); drawing skips it. Nothing is reported.
// - The registry is filled on the loading thread before the main thread uses it; images are
//   acquired and released on the main thread, cursor images on the loading thread, and a level's
//   particle textures are released on the level-loading thread when its effects go. So each
//   entry counts, decodes and deletes under a lock of its own; a holder that acquired a
//   reference reads the image without it (the image cannot change while its count is above 0).

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/base/XmlAccess.h"
#include "framework/render/Image.h"

class EngineServices;
class ImageRegistry;

class ImageEntry {
public:
    ImageEntry(ImageRegistry* owner, std::string file) : registry(owner), path(std::move(file)) {}
    ImageEntry(const ImageEntry&) = delete;
    ImageEntry& operator=(const ImageEntry&) = delete;

    // Count + 1; on 0 → 1 the image is decoded now (null when decoding failed).
    void Acquire();
    // Count - 1; on reaching 0 a stored image is deleted.
    void Release();
    Dovra::Image* GetImage() const { return image.get(); }
    int ReferenceCount() const { return referenceCount; }

    ImageRegistry* registry;
    std::string path;
    std::unique_ptr<Dovra::Image> image;
    int referenceCount = 0;

private:
    std::mutex lock;
};

class ImageRef {
public:
    ImageRef() = default;
    explicit ImageRef(ImageEntry* target) : entry(target) {}
    // The copy names the same entry but is not acquired.
    ImageRef(const ImageRef& other) : entry(other.entry) {}
    // The acquisition moves along; the source is left empty.
    ImageRef(ImageRef&& other) noexcept : entry(other.entry), acquired(other.acquired) {
        other.entry = nullptr;
        other.acquired = false;
    }
    // Releases its own acquisition and names the other's entry, not acquired.
    ImageRef& operator=(const ImageRef& other);
    ImageRef& operator=(ImageRef&& other) noexcept;
    ~ImageRef() { Reset(); }

    // Takes one count of the entry unless this reference holds one already.
    void Acquire();
    // Gives back the count this reference holds, if any.
    void Release();
    // The image, acquiring first when not acquired; null without an entry or image.
    Dovra::Image* GetImage();
    // Releases its own acquisition, takes the other's entry and acquires it when the other is
    // acquired.
    void Assign(const ImageRef& other);
    // Releases and forgets the entry.
    void Reset();

    bool IsEmpty() const { return entry == nullptr; }
    bool IsAcquired() const { return acquired; }
    ImageEntry* Entry() const { return entry; }

private:
    ImageEntry* entry = nullptr;
    bool acquired = false;
};

class ImageRegistry {
public:
    // Decodes one image file; by default the engine's LoadImageFile (path, true).
    using Loader = std::function<std::unique_ptr<Dovra::Image>(const std::string& path)>;

    explicit ImageRegistry(EngineServices* owner) : engine(owner) {}
    ImageRegistry(const ImageRegistry&) = delete;
    ImageRegistry& operator=(const ImageRegistry&) = delete;

    // Registers every "texture" child of the UI root in document order (see the rules above).
    // Elements without "id" or "file" are skipped.
    void Load(const XmlNode& root);
    // Registers one id; false when the file cannot be opened or the id is taken.
    bool Register(const std::string& id, const std::string& file);
    // A reference to the entry of that id, not acquired; empty when the id is not registered.
    ImageRef Find(const std::string& id);
    size_t Count() const { return entries.size(); }

    // Decodes a file for an entry (the loader when set, else the engine's).
    std::unique_ptr<Dovra::Image> LoadImage(const std::string& path);

    EngineServices* engine;
    Loader loader;
    // Decodes done so far, for tests and statistics.
    std::atomic<int> decodeCount{0};

private:
    std::map<std::string, std::unique_ptr<ImageEntry>> entries;
};
