// The application's images: the set of live images walked around display changes, loading and
// copying images, and the shared images (framework/core/SharedImage.h states their rules).
//
// The display's lock (DisplayLock, recursive) guards the live-image set, the walks over it and the
// table of shared images. Without a display (tools, tests that make none) a lock of this file takes
// its place.

#include <algorithm>
#include <cstring>

#include "framework/base/StringHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/StartupFailure.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageLib.h"

namespace Dovra {

namespace {

CriticalSection& ImageSetLock(DovraAppBase* app) {
    static CriticalSection withoutDisplay;
    return app->display ? app->display->DisplayLock : withoutDisplay;
}

} // namespace

void DovraAppBase::AddLiveImage(MemoryImage* image) {
    CriticalSectionLock lock(ImageSetLock(this));
    liveImages.insert(image);
}

void DovraAppBase::RemoveLiveImage(MemoryImage* image) {
    CriticalSectionLock lock(ImageSetLock(this));
    liveImages.erase(image);
}

const NativeDisplay* DovraAppBase::LiveImageDisplay() const { return display; }

void DovraAppBase::FreeImagesNativeData() {
    CriticalSectionLock lock(ImageSetLock(this));
    for (MemoryImage* image : liveImages) image->FreeNativeData();
}

void DovraAppBase::FreeImagesExtraData() {
    CriticalSectionLock lock(ImageSetLock(this));
    for (MemoryImage* image : liveImages) image->FreeExtraData();
}

void DovraAppBase::ReapplyImageOptions() {
    CriticalSectionLock lock(ImageSetLock(this));
    for (MemoryImage* image : liveImages) image->ReapplyOptions();
}

std::unique_ptr<DDImage> DovraAppBase::LoadImageFile(const std::string& path, bool rescanFlags) {
    ImageLib::ImagePtr decoded = ImageLib::LoadImageFile(path, true);
    if (!decoded) {
        StartupFailure::Note(path, "cannot be read as an image");
        return nullptr;
    }
    auto image = std::make_unique<DDImage>(display);
    image->path = path;
    image->SetPixels(decoded->pixels.get(), decoded->width, decoded->height, rescanFlags);
    return image;
}

std::unique_ptr<DDImage> DovraAppBase::CopyImageRect(Image* source, const IntRect& rect) {
    auto copy = std::make_unique<DDImage>(display);
    copy->CreateEmpty(rect.width, rect.height);
    if (auto* memory = dynamic_cast<MemoryImage*>(source)) {
        // The pixels are copied as they are: drawing them onto transparent black would blend
        // them and lose a step of every colour.
        uint32_t* to = copy->GetPixels();
        std::fill(to, to + copy->PixelCount(), 0u);
        const uint32_t* from = memory->GetPixels();
        const int left = std::max(rect.x, 0);
        const int right = std::min(rect.x + rect.width, memory->width);
        if (from && right > left) {
            for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, memory->height);
                 ++y)
                std::memcpy(to + size_t(y - rect.y) * size_t(rect.width) + size_t(left - rect.x),
                            from + size_t(y) * size_t(memory->width) + size_t(left),
                            size_t(right - left) * 4);
        }
        copy->OnPixelsChanged();
    } else if (source) {
        Graphics g(copy.get());
        g.DrawImageAt(source, -rect.x, -rect.y);
    }
    if (source) copy->CopyAttributesFrom(*source);
    return copy;
}

std::unique_ptr<DDImage> DovraAppBase::CopyImage(Image* image) {
    return CopyImageRect(image, IntRect(0, 0, image->width, image->height));
}

SharedImageHandle DovraAppBase::AcquireSharedImage(const std::string& file,
                                                   const std::string& variant, bool* created) {
    SharedImageHandle handle;
    SharedImageEntry* entry = nullptr;
    bool inserted = false;
    {
        CriticalSectionLock lock(ImageSetLock(this));
        auto& slot = sharedImages[{UpperCased(file), UpperCased(variant)}];
        if (!slot) {
            slot = std::make_unique<SharedImageEntry>(this);
            slot->BeginLoad();
            inserted = true;
        }
        entry = slot.get();
        handle.AssignEntry(entry);
    }
    if (created) *created = inserted;
    if (!inserted) {
        entry->WaitUntilLoaded();
        return handle;
    }
    std::unique_ptr<DDImage> image;
    if (!file.empty() && file[0] == '!') {
        // A name the program made: an empty image for its user to fill, no file.
        image = std::make_unique<DDImage>(display);
    } else {
        image = LoadImageFile(file, false);
    }
    entry->FinishLoad(std::move(image));
    return handle;
}

void DovraAppBase::FreeUnusedSharedImages() {
    CriticalSectionLock lock(ImageSetLock(this));
    // Cleared before the walk: a count that reaches 0 during it marks the table for the next pass.
    if (!sharedImagesDirty.exchange(false)) return;
    for (auto it = sharedImages.begin(); it != sharedImages.end();) {
        if (it->second->ReferenceCount() == 0)
            it = sharedImages.erase(it);
        else
            ++it;
    }
}

void DovraAppBase::DeleteAllSharedImages() {
    CriticalSectionLock lock(ImageSetLock(this));
    sharedImages.clear();
    sharedImagesDirty = false;
}

} // namespace Dovra
