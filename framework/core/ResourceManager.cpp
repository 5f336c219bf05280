#include "framework/core/ResourceManager.h"

#include "framework/base/PakFileHelpers.h"

namespace Dovra {

ResourceManager::ResourceManager(DovraAppBase* owner) : app(owner) {}

ResourceManager::~ResourceManager() = default;

bool ResourceManager::Fail(const std::string& message) {
    if (!errorFlag) {
        errorFlag = true;
        errorText = message;
    }
    return false;
}

bool ResourceManager::LoadManifest(const std::string& path) {
    PakFile* file = PakOpen(path.c_str(), "rb");
    if (!file) {
        return Fail("Resource file not found: " + path);
    }
    PakClose(file);
    return !errorFlag;
}

bool ResourceManager::LoadGroup(const std::string&) { return !errorFlag; }

Font* ResourceManager::FontOrThrow(const std::string& id) {
    throw ResourceManagerException("Font resource not found: " + id);
}

SharedImageHandle* ResourceManager::ImageOrThrow(const std::string& id) {
    throw ResourceManagerException("Image resource not found: " + id);
}

int ResourceManager::SoundOrThrow(const std::string& id) {
    throw ResourceManagerException("Sound resource not found: " + id);
}

} // namespace Dovra
