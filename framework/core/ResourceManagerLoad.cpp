// Loading groups of resources, looking them up and freeing them (rules in ResourceManager.h).
#include <cstring>

#include "framework/base/SystemInfo.h"
#include "framework/base/XMLParser.h"
#include "framework/core/DSoundManager.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/ResourceManager.h"
#include "framework/render/DDImage.h"
#include "framework/render/ImageFont.h"
#include "framework/render/ImageLib.h"
#include "framework/render/SysFont.h"

namespace Dovra {

// Unloads through the manager remembered at load time. Resetting both fields makes a second call
// do nothing and lets a later group load see the sound as missing, since soundId is -1 again.
void ResourceManager::SoundRes::ReleaseLoaded() {
    if (soundId != -1 && soundManager) soundManager->UnloadSound(soundId);
    soundId = -1;
    soundManager = nullptr;
}

void ResourceManager::FontRes::ReleaseLoaded() {
    font.reset();
    secondFont.reset();
}

ResourceManager::~ResourceManager() {
    // Sound records have no destructor of their own to unload them, so this loop is what gives
    // their ids back. The sound manager and the application must still exist here, because
    // releasing sounds and image handles calls into them.
    for (ResMap* map : {&imageMap, &soundMap, &fontMap})
        for (auto& [id, record] : *map) record->ReleaseLoaded();
}

SoundManager* ResourceManager::SoundManagerInUse() { return app ? app->soundManager : nullptr; }

// ---- Freeing ---------------------------------------------------------------------------------

void ResourceManager::FreeGroupInMap(ResMap& map, const std::string& group) {
    // An empty group name matches every record. Releasing a record that holds nothing has no
    // effect, so no loaded check is needed.
    for (auto& [id, record] : map)
        if (group.empty() || record->group == group) record->ReleaseLoaded();
}

// The records stay declared, so the group can be loaded again. Font pointers and sound ids handed
// out earlier go stale here, while a shared image lives on as long as another handle refers to it.
void ResourceManager::FreeGroup(const std::string& group) {
    FreeGroupInMap(imageMap, group);
    FreeGroupInMap(soundMap, group);
    FreeGroupInMap(fontMap, group);
    loadedGroups.erase(group);
}

// ---- Group loading ---------------------------------------------------------------------------

void ResourceManager::BeginGroupLoad(const std::string& group) {
    errorText.clear();
    // A leftover error would make LoadNextPending return false before it tried a single record.
    errorFlag = false;
    currentGroup = group;
    // The index operator creates an empty list for an unknown group, so loading such a group
    // succeeds with nothing to do.
    currentList = &groupLists[group];
    loadCursor = currentList->begin();
}

// Loads at most one record per call, so a caller can do other work between calls after
// BeginGroupLoad. True means one was loaded. False means either the end of the list or a failure,
// and only errorFlag tells them apart.
bool ResourceManager::LoadNextPending() {
    if (errorFlag || !currentList) return false;
    while (loadCursor != currentList->end()) {
        // The cursor moves on before the record is examined, so each continue below goes straight
        // to the next record.
        BaseRes* record = *loadCursor++;
        if (record->programResource) continue;
        switch (record->type) {
        case ImageType: {
            auto* image = static_cast<ImageRes*>(record);
            // Only an image from the shared table counts as loaded here. A record holding a
            // substituted image has no entry, so a group load replaces it with the file's image.
            if (image->image.GetEntryImage()) continue;
            return LoadImageResource(image);
        }
        case SoundType: {
            auto* sound = static_cast<SoundRes*>(record);
            if (sound->soundId != -1) continue;
            return LoadSoundResource(sound);
        }
        case FontType: {
            auto* font = static_cast<FontRes*>(record);
            if (font->font) continue;
            return LoadFontResource(font);
        }
        }
    }
    return false;
}

bool ResourceManager::LoadGroup(const std::string& group) {
    errorText.clear();
    errorFlag = false;
    BeginGroupLoad(group);
    while (LoadNextPending()) {
    }
    // After a failure the group is not marked as loaded, but its earlier records keep what they
    // loaded. A second call skips those and tries the failed one again.
    if (errorFlag) return false;
    loadedGroups.insert(group);
    return true;
}

void ResourceManager::OnResourceLoaded(BaseRes*) {}

// ---- One record of each kind -------------------------------------------------------------------

bool ResourceManager::LoadImageResource(ImageRes* record) {
    if (!app) return Fail(FormatText("Failed to load image: %s", record->path.c_str()));
    bool created = false;
    // The colour is a global setting, not an argument, so it is set for this one acquire and put
    // back to 0xFFFFFF before the alpha files or other images are loaded.
    ImageLib::AlphaImageColor = record->alphaColor;
    SharedImageHandle handle = app->AcquireSharedImage(record->path, record->variant, &created);
    ImageLib::AlphaImageColor = 0xFFFFFF;

    MemoryImage* image = handle.GetEntryImage();
    if (!image) return Fail(FormatText("Failed to load image: %s", record->path.c_str()));

    // The alpha files change the shared image itself, so only its first load applies them.
    if (created) {
        if (!record->alphaImagePath.empty() && !ApplyAlphaImage(record, image)) return false;
        if (!record->alphaGridPath.empty() && !ApplyAlphaGrid(record, image)) return false;
    }

    image->UpdateTransparencyFlags();
    // The record takes its own reference and the local handle drops its one on return. A failure
    // above leaves the record's handle as it was.
    record->image = handle;
    image->dropPixelsWanted = record->dropPixels;

    // A video surface only for images without partial alpha: the surface cannot hold it.
    if (record->videoSurface) {
        image->UpdateTransparencyFlags();
        if (!image->hasAlpha) {
            if (auto* surfaceImage = dynamic_cast<DDImage*>(image))
                surfaceImage->wantsSurface = true;
            image->dropPixelsWanted = true;
        }
    }

    // An image that already has a surface is only marked for a palette; any other is converted at
    // once.
    if (record->paletteAllowed) {
        auto* surfaceImage = dynamic_cast<DDImage*>(image);
        if (!surfaceImage || !surfaceImage->surface.Get())
            image->ConvertToPalette();
        else
            image->paletteWanted = true;
    }

    // Bits are only added, never cleared: a4r4g4b4 with minSubdivide adds 0x4 | 0x1 = 0x5, and
    // records sharing the image add up their bits.
    if (record->a4r4g4b4) image->textureFlags |= 0x4;
    if (record->a8r8g8b8) image->textureFlags |= 0x8;
    if (record->minSubdivide) image->textureFlags |= 0x1;

    // The image owns its animation, so the old one is deleted and a copy is made; the record keeps
    // its own for the next load.
    if (record->animation.type != AnimationInfo::None) {
        delete image->animation;
        image->animation = new AnimationInfo(record->animation);
    }
    // These belong to the shared image, so when two records share it, the one loaded last decides
    // the grid.
    image->rows = record->rows;
    image->cols = record->cols;

    // Comes after the palette step and the alpha files, which work on the pixels.
    if (image->dropPixelsWanted) image->DropPixels();

    OnResourceLoaded(record);
    return true;
}

// Replaces the image's alpha with the lowest byte of each alpha file pixel and keeps the colour:
// 0xFF112233 with 0xFF808080 becomes 0x80112233.
bool ResourceManager::ApplyAlphaImage(ImageRes* record, MemoryImage* image) {
    ImageLib::ImagePtr alpha = ImageLib::LoadImageFile(record->alphaImagePath, true);
    if (!alpha) return Fail(FormatText("Failed to load image: %s", record->alphaImagePath.c_str()));
    // The loop below walks both buffers with one index, so the sizes must match exactly.
    if (alpha->width != image->width || alpha->height != image->height)
        return Fail(FormatText("AlphaImage size mismatch between %s and %s", record->path.c_str(),
                               record->alphaImagePath.c_str()));
    uint32_t* to = image->GetPixels();
    const uint32_t* from = alpha->pixels.get();
    const size_t count = image->PixelCount();
    for (size_t i = 0; i < count; ++i) to[i] = (to[i] & 0x00FFFFFFu) | (from[i] << 24);
    image->OnPixelsChanged();
    return true;
}

// Stamps the alpha of one cel-sized file onto every cel of the image. Cel sizes round down: an
// image 100 wide with 3 columns needs a file 33 wide, and its last pixel column keeps its old
// alpha.
bool ResourceManager::ApplyAlphaGrid(ImageRes* record, MemoryImage* image) {
    ImageLib::ImagePtr grid = ImageLib::LoadImageFile(record->alphaGridPath, true);
    if (!grid) return Fail(FormatText("Failed to load image: %s", record->alphaGridPath.c_str()));
    // A grid of no rows or columns has no cel the file could match.
    const int celWidth = record->cols > 0 ? image->width / record->cols : -1;
    const int celHeight = record->rows > 0 ? image->height / record->rows : -1;
    if (grid->width != celWidth || grid->height != celHeight)
        return Fail(FormatText("GridAlphaImage size mismatch between %s and %s",
                               record->path.c_str(), record->alphaGridPath.c_str()));
    uint32_t* to = image->GetPixels();
    const uint32_t* from = grid->pixels.get();
    for (int r = 0; r < record->rows; ++r)
        for (int c = 0; c < record->cols; ++c)
            for (int y = 0; y < celHeight; ++y) {
                // Start of line y within cel (r, c). With width 100 and cels of 33 by 16, r = 1, c
                // = 2, y = 3 gives (16 + 3) * 100 + 66 = 1966.
                uint32_t* row = to + size_t(r * celHeight + y) * size_t(image->width) +
                                size_t(c * celWidth);
                const uint32_t* source = from + size_t(y) * size_t(celWidth);
                for (int x = 0; x < celWidth; ++x)
                    row[x] = (row[x] & 0x00FFFFFFu) | (source[x] << 24);
            }
    image->OnPixelsChanged();
    return true;
}

bool ResourceManager::LoadSoundResource(SoundRes* record) {
    SoundManager* sounds = SoundManagerInUse();
    // A missing sound manager takes the same failure path as a full table.
    const int id = sounds ? sounds->FindFreeSoundId() : -1;
    if (id < 0) return Fail("Out of free sound ids");
    if (!sounds->LoadSoundInto(id, record->path))
        return Fail(FormatText("Failed to load sound: %s", record->path.c_str()));
    // A negative volume means the manifest set none, while 0 is a real setting and is passed on.
    if (record->volume >= 0) sounds->SetDefaultVolume(id, record->volume);
    if (record->pan != 0) sounds->SetDefaultPan(id, record->pan);
    // Stored only after the load succeeded, so a failed sound still counts as pending.
    record->soundId = id;
    record->soundManager = sounds;
    OnResourceLoaded(record);
    return true;
}

bool ResourceManager::LoadFontResource(FontRes* record) {
    // Built in a local first, so an early return frees the unfinished font and leaves the record
    // unchanged.
    std::unique_ptr<Font> font;
    if (record->systemFont) {
        bool bold = record->bold;
        bool simulatedBold = false;
        // On Windows 9x the bold request moves from the system font to the simulatedBold flag.
        if (IsWindows9x()) {
            simulatedBold = record->bold;
            bold = false;
        }
        auto sysFont = std::make_unique<SysFont>(record->path, record->size, bold, record->italic,
                                                 record->underline);
        sysFont->shadow = record->shadow;
        sysFont->simulatedBold = simulatedBold;
        font = std::move(sysFont);
    } else {
        if (!record->image.empty())
            return Fail(FormatText("Failed to load font: %s", record->path.c_str()));
        // "!ref:Small" copies the font declared as "Small". FindFont does not load, so that font
        // must already be loaded, from earlier in this group or from another one.
        if (record->path.compare(0, 5, "!ref:") == 0) {
            const std::string source = record->path.substr(5);
            Font* original = FindFont(source);
            if (!original) return Fail("Ref font not found: " + source);
            font.reset(original->Clone());
        } else {
            font = std::make_unique<ImageFont>(app, record->path);
        }
    }

    if (auto* imageFont = dynamic_cast<ImageFont*>(font.get())) {
        // The constructor returns no result, so a font file that failed to load shows up only
        // here.
        if (!imageFont->data.get() || !imageFont->data->loaded)
            return Fail(FormatText("Failed to load font: %s", record->path.c_str()));
        if (!record->tags.empty()) {
            // The tags text is cut at 1023 characters, as its buffer allows.
            std::string tags = record->tags.substr(0, 1023);
            // Splits at commas and white space and skips empty pieces: "a, b" inserts "a" at 0,
            // finds nothing at 2, then inserts "b" at 3.
            size_t start = 0;
            while (start < tags.size()) {
                size_t end = tags.find_first_of(", \r\n\t", start);
                if (end == std::string::npos) end = tags.size();
                if (end > start) imageFont->InsertTag(tags.substr(start, end - start));
                start = end + 1;
            }
        }
        imageFont->EnsureLayersBuilt();
    }

    record->font = std::move(font);
    OnResourceLoaded(record);
    return true;
}

// ---- Lookups -----------------------------------------------------------------------------------

SharedImageHandle ResourceManager::ImageOrThrow(const std::string& id) {
    // This lookup never loads: a declared image that is not loaded throws just like an unknown id.
    // FindImage loads on demand instead.
    auto it = imageMap.find(id);
    if (it != imageMap.end()) {
        auto* record = static_cast<ImageRes*>(it->second.get());
        // A copy of a substituted image does not own it, so it is good only while the record keeps
        // that image.
        if (record->image.GetMemoryImage()) return record->image;
        if (allowMissingProgramResources && record->programResource) return SharedImageHandle();
    }
    // The failure is stored as usual, but the exception names this lookup even when an
    // earlier error is still kept.
    const std::string text = FormatText("Image resource not found: %s", id.c_str());
    Fail(text);
    throw ResourceManagerException(text);
}

int ResourceManager::SoundOrThrow(const std::string& id) {
    auto it = soundMap.find(id);
    if (it != soundMap.end()) {
        auto* record = static_cast<SoundRes*>(it->second.get());
        if (record->soundId != -1) return record->soundId;
        if (allowMissingProgramResources && record->programResource) return -1;
    }
    // The failure is stored as usual, but the exception names this lookup even when an
    // earlier error is still kept.
    const std::string text = FormatText("Sound resource not found: %s", id.c_str());
    Fail(text);
    throw ResourceManagerException(text);
}

Font* ResourceManager::FontOrThrow(const std::string& id) {
    auto it = fontMap.find(id);
    if (it != fontMap.end()) {
        auto* record = static_cast<FontRes*>(it->second.get());
        // The record keeps ownership; the pointer is good until the font is released or replaced.
        if (record->font) return record->font.get();
        if (allowMissingProgramResources && record->programResource) return nullptr;
    }
    // The failure is stored as usual, but the exception names this lookup even when an
    // earlier error is still kept.
    const std::string text = FormatText("Font resource not found: %s", id.c_str());
    Fail(text);
    throw ResourceManagerException(text);
}

SharedImageHandle ResourceManager::FindImage(const std::string& id) {
    auto it = imageMap.find(id);
    if (it == imageMap.end()) return SharedImageHandle();
    auto* record = static_cast<ImageRes*>(it->second.get());
    // A failed load stores its error and the caller gets the record's empty handle. Program
    // resources are never loaded from here.
    if (!record->image.GetMemoryImage() && !record->programResource) LoadImageResource(record);
    return record->image;
}

Font* ResourceManager::FindFont(const std::string& id) {
    auto it = fontMap.find(id);
    // Null means either an unknown id or a font not loaded yet.
    return it == fontMap.end() ? nullptr : static_cast<FontRes*>(it->second.get())->font.get();
}

SharedImageHandle* ResourceManager::ImageRecordHandle(const std::string& id) {
    auto it = imageMap.find(id);
    if (it == imageMap.end()) return nullptr;
    // Unlike the copy from FindImage, this pointer shows later loads, releases and substitutions
    // of the record.
    return &static_cast<ImageRes*>(it->second.get())->image;
}

// On true the record owns the image and deletes it on release; on false the caller still owns it.
bool ResourceManager::SubstituteImage(const std::string& id, MemoryImage* image) {
    auto it = imageMap.find(id);
    if (it == imageMap.end()) return false;
    auto* record = static_cast<ImageRes*>(it->second.get());
    record->ReleaseLoaded();
    record->image.AssignOwnedImage(image);
    return true;
}

} // namespace Dovra
