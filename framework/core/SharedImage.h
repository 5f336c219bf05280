#pragma once
// Shared images: one decoded image per (file, variant) in the application's table, handed out
// through reference-counted handles (DovraAppBase::AcquireSharedImage).
//
// Rules kept here:
// - A handle holds one reference on its entry while it has one. The count may drop to 0 on any
//   thread; that only marks the table dirty. The entry and its image are deleted by the next
//   cleanup pass (once per update, main thread), and only if the count is still 0 then.
// - The count is atomic, since handles are copied and released on the loading thread and the main
//   thread alike; entries are found, inserted and removed under the display's lock.
// - A new entry is loaded outside the lock by the thread that inserted it. Another thread that
//   acquires the same key meanwhile waits until that load has finished, so the image is decoded
//   once and nobody sees the entry half made. A failed load leaves an entry without an image.
// - A handle may instead hold an image of its own (unshared), which it deletes on release when it
//   owns it. Assigning one handle to another shares only the entry.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Dovra {

class DovraAppBase;
class DDImage;
class Image;
class MemoryImage;

class SharedImageEntry {
public:
    explicit SharedImageEntry(DovraAppBase* owner);
    ~SharedImageEntry();
    SharedImageEntry(const SharedImageEntry&) = delete;
    SharedImageEntry& operator=(const SharedImageEntry&) = delete;

    // The image once loaded (null when the load failed).
    DDImage* Image() const { return image.get(); }
    int ReferenceCount() const { return referenceCount.load(); }

    void AddReference() { referenceCount.fetch_add(1); }
    // Drops one reference; at 0 the owner's table is marked for the next cleanup pass.
    void DropReference();

    // The load hand-over: the inserting thread loads, everyone else waits for it.
    void BeginLoad();
    void FinishLoad(std::unique_ptr<DDImage> loaded);
    void WaitUntilLoaded();

private:
    DovraAppBase* owner;
    std::unique_ptr<DDImage> image;
    std::atomic<int> referenceCount{0};
    std::mutex loadLock;
    std::condition_variable loadDone;
    bool loading = false;
    std::thread::id loader;
};

class SharedImageHandle {
public:
    SharedImageHandle() = default;
    SharedImageHandle(const SharedImageHandle& other);
    // Takes one reference on the entry (a null entry gives an empty handle).
    explicit SharedImageHandle(SharedImageEntry* entry);
    SharedImageHandle& operator=(const SharedImageHandle& other) { return AssignHandle(other); }
    ~SharedImageHandle() { Release(); }

    // Deletes an owned unshared image and lets go of the entry.
    void Release();
    // Shares the other's entry (not its unshared image).
    SharedImageHandle& AssignHandle(const SharedImageHandle& other);
    SharedImageHandle& AssignEntry(SharedImageEntry* entry);
    // Holds the image as this handle's own, deleted on release.
    SharedImageHandle& AssignOwnedImage(MemoryImage* image);

    MemoryImage* GetEntryImage() const;
    // The unshared image when there is one, else the entry's.
    MemoryImage* GetMemoryImage() const;
    Dovra::Image* GetImage() const;

    SharedImageEntry* Entry() const { return entry; }

private:
    SharedImageEntry* entry = nullptr;
    MemoryImage* unsharedImage = nullptr;
    bool ownsUnshared = false;
};

} // namespace Dovra
