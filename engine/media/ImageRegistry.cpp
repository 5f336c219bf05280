/*
 * Maps ids to image files and shares one decoded image among the references that hold it. Load and
 * Register fill the table, Find hands out an ImageRef, and the reference's Acquire and Release
 * pass at most one count to the ImageEntry, which calls back into LoadImage for the first holder.
 */
#include "engine/media/ImageRegistry.h"

#include "engine/base/EngineServices.h"
#include "framework/base/PakFileHelpers.h"
#include "framework/render/DDImage.h"
#include "platform/win32/CodePage.h"

// ---- ImageEntry ----

void ImageEntry::Acquire() {
    // Held during decoding, so a second holder waits until the image is there. The loader must not
    // acquire this same entry, as the mutex is not recursive.
    std::lock_guard<std::mutex> hold(lock);
    if (referenceCount++ == 0 && registry != nullptr) {
        image = registry->LoadImage(path);
    }
}

void ImageEntry::Release() {
    // Declared outside the locked block so that the image is destroyed after the lock is released.
    std::unique_ptr<Dovra::Image> gone;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (referenceCount > 0 && --referenceCount == 0) {
            gone = std::move(image);
        }
    }
}

// ---- ImageRef ----

ImageRef& ImageRef::operator=(const ImageRef& other) {
    if (this != &other) {
        Release();
        entry = other.entry;
    }
    return *this;
}

ImageRef& ImageRef::operator=(ImageRef&& other) noexcept {
    if (this != &other) {
        Release();
        entry = other.entry;
        acquired = other.acquired;
        // The source must forget its count, or its destructor would give it back a second time.
        other.entry = nullptr;
        other.acquired = false;
    }
    return *this;
}

void ImageRef::Acquire() {
    if (!acquired) {
        // Set even without an entry; Release clears it before another entry is named, so no
        // untaken count is given back.
        acquired = true;
        if (entry != nullptr) {
            entry->Acquire();
        }
    }
}

void ImageRef::Release() {
    if (acquired) {
        acquired = false;
        if (entry != nullptr) {
            entry->Release();
        }
    }
}

Dovra::Image* ImageRef::GetImage() {
    Acquire();
    return entry != nullptr ? entry->GetImage() : nullptr;
}

void ImageRef::Assign(const ImageRef& other) {
    if (this == &other) {
        return;
    }
    // If both hold the same entry, its count goes from 2 to 1 and back to 2, without a new decode.
    Release();
    entry = other.entry;
    if (other.acquired) {
        Acquire();
    }
}

void ImageRef::Reset() {
    Release();
    entry = nullptr;
}

// ---- ImageRegistry ----

namespace {

bool RegisterTexture(const XmlNode& node, void* context, intptr_t) {
    auto* registry = static_cast<ImageRegistry*>(context);
    char id[260] = {};
    char file[260] = {};
    if (XmlGetAttrString(node, u"id", id, sizeof id, win32::CP_ACP) &&
        XmlGetAttrString(node, u"file", file, sizeof file, win32::CP_ACP)) {
        registry->Register(id, file);
    }
    return true;
}

} // namespace

void ImageRegistry::Load(const XmlNode& root) {
    XmlForEachNode(root, u"texture", RegisterTexture, this, 0);
}

bool ImageRegistry::Register(const std::string& id, const std::string& file) {
    // Only files that exist now are registered; the check opens and closes the file at once.
    Dovra::PakFile* probe = Dovra::PakOpen(file.c_str(), "r");
    if (probe == nullptr) {
        return false;
    }
    Dovra::PakClose(probe);
    if (entries.count(id) != 0) {
        return false;
    }
    // References keep a plain pointer to this entry, which stays valid until the registry is
    // destroyed, as entries are never removed.
    entries.emplace(id, std::make_unique<ImageEntry>(this, file));
    return true;
}

ImageRef ImageRegistry::Find(const std::string& id) {
    auto it = entries.find(id);
    return it != entries.end() ? ImageRef(it->second.get()) : ImageRef();
}

std::unique_ptr<Dovra::Image> ImageRegistry::LoadImage(const std::string& path) {
    // Counts attempts, including those that yield no image.
    ++decodeCount;
    if (loader) {
        return loader(path);
    }
    if (engine == nullptr) {
        return nullptr;
    }
    return engine->LoadImageFile(path, true);
}
