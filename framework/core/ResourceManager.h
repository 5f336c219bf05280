#pragma once
// The resources a program names by string identifiers: images, sounds and fonts, declared in a
// resource manifest and loaded, looked up and freed by group.
//
// Rules kept here:
// - Reading the manifest (LoadManifest) creates one record per resource and loads nothing. The
//   manifest is "ResourceManifest" holding "Resources" sections (attribute "id": the group) of
//   empty "Image", "Sound", "Font" and "SetDefaults" elements; names compare exactly.
// - Identifiers are case-sensitive and unique per kind (an image and a sound may share one); a
//   second declaration of one kind fails the manifest. Group names compare without case.
// - "SetDefaults" sets the default path and the identifier prefix for everything read after it,
//   in later sections and later manifests too, until the next one. An empty "path" adds no
//   prefix at all (a bare "/" in front would root every later path).
// - Errors: only the first one since the last clear is kept (Fail). While a manifest is being
//   read, its text gets " on Line N" and " in File 'f'" when the parser knows them. Any failure
//   ends the manifest; the records read before it stay.
// - Loading (ResourceManagerLoad.cpp): a group loads its records in manifest order and stops at
//   the first failure; the records before it stay loaded. Images come from the application's
//   shared images, so two records of one file and variant share one image. Lookups that throw
//   carry their own "... resource not found: id" text, even when an earlier error is stored.
// - The manager takes no lock: one thread at a time uses it (the loading thread at start-up, the
//   main thread afterwards).

#include <exception>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "framework/base/StringHelpers.h"
#include "framework/core/SharedImage.h"
#include "framework/render/AnimationInfo.h"
#include "framework/render/Font.h"

namespace Dovra {

class DovraAppBase;
class MemoryImage;
class SoundManager;
class XMLParser;
struct XMLItem;

struct ResourceManagerException : public std::exception {
    explicit ResourceManagerException(std::string text) : message(std::move(text)) {}
    std::string message;
};

class ResourceManager {
public:
    enum ResourceType : int { ImageType = 0, SoundType = 1, FontType = 2 };

    struct BaseRes {
        BaseRes(ResourceType kind) : type(kind) {}
        virtual ~BaseRes() = default;
        // Lets go of the loaded object; the record stays.
        virtual void ReleaseLoaded() {}

        ResourceType type;
        std::string id;
        std::string group;
        std::string path;
        std::map<std::u16string, std::u16string> attributes;
        bool programResource = false;
    };

    struct ImageRes : BaseRes {
        ImageRes() : BaseRes(ImageType) {}
        void ReleaseLoaded() override { image.Release(); }

        SharedImageHandle image;
        std::string alphaImagePath;
        std::string alphaGridPath;
        std::string variant;
        bool alphaAllowed = true;
        bool paletteAllowed = true;
        bool a4r4g4b4 = false;
        bool a8r8g8b8 = false;
        bool minSubdivide = false;
        bool videoSurface = false;
        bool dropPixels = false;
        int rows = 1;
        int cols = 1;
        uint32_t alphaColor = 0xFFFFFF;
        AnimationInfo animation;
    };

    struct SoundRes : BaseRes {
        SoundRes() : BaseRes(SoundType) {}
        void ReleaseLoaded() override;

        int soundId = -1;
        double volume = -1.0;
        int pan = 0;
        // The manager that holds the loaded sound.
        SoundManager* soundManager = nullptr;
    };

    struct FontRes : BaseRes {
        FontRes() : BaseRes(FontType) {}
        ~FontRes() override { ReleaseLoaded(); }
        void ReleaseLoaded() override;

        std::unique_ptr<Font> font;
        std::unique_ptr<Font> secondFont; // nothing sets it
        std::string image;
        std::string tags;
        bool systemFont = false;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool shadow = false;
        int size = 0;
    };

    using ResMap = std::map<std::string, std::unique_ptr<BaseRes>>;
    using ResList = std::list<BaseRes*>;

    explicit ResourceManager(DovraAppBase* app);
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // ---- The manifest (ResourceManager.cpp) ---------------------------------------------------
    bool LoadManifest(const std::string& path);
    // The first error since the last clear, and whether there is one.
    const std::string& LastError() const { return errorText; }
    const std::string& ErrorText() const { return errorText; }
    bool Failed() const { return errorFlag; }
    // Keeps the first error only; returns false so callers can return its result.
    bool Fail(const std::string& message);

    virtual bool ReadCommonAttributes(const XMLItem& item, BaseRes* record, ResMap& map);
    virtual bool ReadSoundElement(const XMLItem& item);
    virtual bool ReadImageElement(const XMLItem& item);
    virtual bool ReadFontElement(const XMLItem& item);
    virtual bool ReadDefaultsElement(const XMLItem& item);
    virtual bool ReadResourcesSection();

    // ---- Loading, lookups and freeing (ResourceManagerLoad.cpp) -------------------------------
    virtual void FreeGroup(const std::string& group);
    virtual void FreeGroupInMap(ResMap& map, const std::string& group);
    virtual bool LoadImageResource(ImageRes* record);
    virtual bool LoadFontResource(FontRes* record);
    virtual bool LoadSoundResource(SoundRes* record);
    virtual bool LoadNextPending();
    virtual void OnResourceLoaded(BaseRes* record);
    virtual void BeginGroupLoad(const std::string& group);
    virtual bool LoadGroup(const std::string& group);
    virtual SharedImageHandle ImageOrThrow(const std::string& id);
    virtual int SoundOrThrow(const std::string& id);
    virtual Font* FontOrThrow(const std::string& id);

    SharedImageHandle FindImage(const std::string& id);
    Font* FindFont(const std::string& id);
    bool SubstituteImage(const std::string& id, MemoryImage* image);
    // The image record's own handle (loaded or not), which lives as long as the manager; null for
    // an id the manifest does not declare.
    SharedImageHandle* ImageRecordHandle(const std::string& id);
    bool ApplyAlphaImage(ImageRes* record, MemoryImage* image);
    bool ApplyAlphaGrid(ImageRes* record, MemoryImage* image);

    // ---- What tests and tools read ------------------------------------------------------------
    bool IsGroupLoaded(const std::string& group) const { return loadedGroups.count(group) != 0; }
    const ResMap& ImageRecords() const { return imageMap; }
    const ResMap& SoundRecords() const { return soundMap; }
    const ResMap& FontRecords() const { return fontMap; }
    // The records of a group in manifest order; null for a group no section declared.
    const ResList* GroupList(const std::string& group) const;
    const std::string& DefaultPath() const { return defaultPath; }
    const std::string& IdPrefix() const { return idPrefix; }

protected:
    // The sound manager the sounds load into (the application's).
    virtual SoundManager* SoundManagerInUse();

    void ReadManifest();
    template <typename Record>
    Record* NewRecord(const XMLItem& item, ResMap& map);

    std::set<std::string> loadedGroups;
    ResMap imageMap;
    ResMap soundMap;
    ResMap fontMap;
    std::unique_ptr<XMLParser> parser;
    std::string errorText;
    bool errorFlag = false;
    DovraAppBase* app = nullptr;
    std::string currentGroup;
    std::string defaultPath;
    std::string idPrefix;
    bool allowMissingProgramResources = false;
    bool allowRedefinition = false;
    bool redefinitionSeen = false;
    std::map<std::string, ResList, LessNoCaseCompare> groupLists;
    ResList* currentList = nullptr;
    ResList::iterator loadCursor;
};

} // namespace Dovra
