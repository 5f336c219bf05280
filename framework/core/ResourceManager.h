#pragma once
// The resource manifest and the resources it names. This build reads only whether the manifest
// can be opened: a missing manifest fails with its error text, so start-up reports it and ends;
// groups load nothing and every lookup throws.

#include <exception>
#include <string>

namespace Dovra {

class DovraAppBase;
class Font;
class SharedImageHandle;

struct ResourceManagerException : public std::exception {
    explicit ResourceManagerException(std::string text) : message(std::move(text)) {}
    std::string message;
};

class ResourceManager {
public:
    explicit ResourceManager(DovraAppBase* app);
    virtual ~ResourceManager();

    bool LoadManifest(const std::string& path);
    virtual bool LoadGroup(const std::string& group);
    virtual Font* FontOrThrow(const std::string& id);
    virtual SharedImageHandle* ImageOrThrow(const std::string& id);
    virtual int SoundOrThrow(const std::string& id);

    // The first failure's reason since the last load began, and whether there was one.
    const std::string& ErrorText() const { return errorText; }
    bool Failed() const { return errorFlag; }

protected:
    // Keeps the first error only; returns false so callers can return its result.
    bool Fail(const std::string& message);

    DovraAppBase* app = nullptr;
    std::string errorText;
    bool errorFlag = false;
};

} // namespace Dovra
