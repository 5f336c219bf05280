// The live and shared images of the application (plain bodies until the image set exists).

#include "framework/core/DovraAppBase.h"

#include "framework/render/DDInterface.h"

namespace Dovra {

void DovraAppBase::AddLiveImage(MemoryImage* image) { liveImages.insert(image); }
void DovraAppBase::RemoveLiveImage(MemoryImage* image) { liveImages.erase(image); }
const NativeDisplay* DovraAppBase::LiveImageDisplay() const { return display; }
void DovraAppBase::FreeUnusedSharedImages() { sharedImagesDirty = false; }
void DovraAppBase::DeleteAllSharedImages() { sharedImages.clear(); }
void DovraAppBase::FreeImagesNativeData() {}
void DovraAppBase::FreeImagesExtraData() {}
void DovraAppBase::ReapplyImageOptions() {}
DDImage* DovraAppBase::LoadImageFile(const std::string&, bool) { return nullptr; }

} // namespace Dovra
