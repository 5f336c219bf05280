#pragma once
// Where memory images register while they live, and what they ask of the program that owns them:
// the display whose pixel layout they pack for, and whether drawing goes through Direct3D. The
// application object implements it and makes itself the current registry for as long as it
// lives; an image made without one (a tool or a bare test process) registers nowhere and packs
// for a 32-bit display.

namespace Dovra {

class MemoryImage;
class NativeDisplay;

class LiveImageRegistry {
public:
    virtual void AddLiveImage(MemoryImage* image) = 0;
    virtual void RemoveLiveImage(MemoryImage* image) = 0;
    // The display images pack for, or null while there is none.
    virtual const NativeDisplay* LiveImageDisplay() const = 0;
    virtual bool Uses3DRendering() = 0;

protected:
    ~LiveImageRegistry() = default;
};

// The registry an image joins when it is made without one (null when there is none).
extern LiveImageRegistry* CurrentImageRegistry;

} // namespace Dovra
