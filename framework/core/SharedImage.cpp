#include "framework/core/SharedImage.h"

#include "framework/core/DovraAppBase.h"
#include "framework/render/DDImage.h"

namespace Dovra {

SharedImageEntry::SharedImageEntry(DovraAppBase* owner) : owner(owner) {}

SharedImageEntry::~SharedImageEntry() = default;

void SharedImageEntry::DropReference() {
    // Once the count is 0 the cleanup pass may delete this entry at any moment: nothing of it is
    // read after the decrement.
    DovraAppBase* app = owner;
    if (referenceCount.fetch_sub(1) == 1 && app) app->sharedImagesDirty = true;
}

void SharedImageEntry::BeginLoad() {
    std::lock_guard<std::mutex> guard(loadLock);
    loading = true;
    loader = std::this_thread::get_id();
}

void SharedImageEntry::FinishLoad(std::unique_ptr<DDImage> loaded) {
    {
        std::lock_guard<std::mutex> guard(loadLock);
        image = std::move(loaded);
        loading = false;
    }
    loadDone.notify_all();
}

void SharedImageEntry::WaitUntilLoaded() {
    std::unique_lock<std::mutex> guard(loadLock);
    // The loading thread itself never waits for its own load.
    if (loader == std::this_thread::get_id()) return;
    loadDone.wait(guard, [this] { return !loading; });
}

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other)
    : entry(other.entry), unsharedImage(other.unsharedImage) {
    if (entry) entry->AddReference();
}

SharedImageHandle::SharedImageHandle(SharedImageEntry* entry) : entry(entry) {
    if (entry) entry->AddReference();
}

void SharedImageHandle::Release() {
    if (ownsUnshared) delete unsharedImage;
    unsharedImage = nullptr;
    ownsUnshared = false;
    if (entry) entry->DropReference();
    entry = nullptr;
}

SharedImageHandle& SharedImageHandle::AssignHandle(const SharedImageHandle& other) {
    // The new reference is taken before the old one goes, so assigning a handle to itself (or
    // to another on the same entry) never lets the count touch 0 in between.
    SharedImageEntry* taken = other.entry;
    if (taken) taken->AddReference();
    Release();
    entry = taken;
    return *this;
}

SharedImageHandle& SharedImageHandle::AssignEntry(SharedImageEntry* newEntry) {
    if (newEntry) newEntry->AddReference();
    Release();
    entry = newEntry;
    return *this;
}

SharedImageHandle& SharedImageHandle::AssignOwnedImage(MemoryImage* image) {
    if (image == unsharedImage && ownsUnshared) return *this;
    Release();
    unsharedImage = image;
    ownsUnshared = image != nullptr;
    return *this;
}

MemoryImage* SharedImageHandle::GetEntryImage() const { return entry ? entry->Image() : nullptr; }

MemoryImage* SharedImageHandle::GetMemoryImage() const {
    return unsharedImage ? unsharedImage : GetEntryImage();
}

Image* SharedImageHandle::GetImage() const { return GetMemoryImage(); }

} // namespace Dovra
