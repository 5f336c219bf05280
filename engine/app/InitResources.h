#pragma once
// The resources of the manifest's group "Init" in fixed global slots, with the ids, names and
// look-ups of a resource table. The rules kept here:
// - Five slots, each with an id and a manifest id: 0 "FONT_ARIAL10", 1 "FONT_DEFAULT",
//   2 "FONT_ARIAL8", 3 "FONT_ARIAL6" (fonts), 4 "GFX_GAME_GROUND" (an image). The count,
//   INIT_RESOURCE_COUNT, is also the id of no resource.
// - ExtractInitResources fills the slots from the resource manager after the group has loaded;
//   a failed look-up ends it with false and the slots filled so far keep their values. The fonts
//   and the image belong to the resource manager: the image slot names the manager's own handle
//   of the image record, so a picture the manager is given in its place shows there too.
// - The map from a slot's value to its id is rebuilt on its first use after each extraction,
//   refetch or replacement; the map from manifest id to id is built on its first use.
// - Nothing draws with the slots; they exist for start-up, which must find the group.
// - Main thread only.

#include <string>

namespace Dovra {
class Font;
class MemoryImage;
class ResourceManager;
class SharedImageHandle;
} // namespace Dovra

enum InitResourceId : int {
    INIT_FONT_ARIAL10 = 0,
    INIT_FONT_DEFAULT = 1,
    INIT_FONT_ARIAL8 = 2,
    INIT_FONT_ARIAL6 = 3,
    INIT_GFX_GAME_GROUND = 4,
    INIT_RESOURCE_COUNT = 5,
};

extern Dovra::Font* FONT_ARIAL10;
extern Dovra::Font* FONT_DEFAULT;
extern Dovra::Font* FONT_ARIAL8;
extern Dovra::Font* FONT_ARIAL6;
extern Dovra::SharedImageHandle* GFX_GAME_GROUND;

// The fonts and the ground image of group "Init" into their slots, in the order FONT_ARIAL10,
// FONT_ARIAL6, FONT_ARIAL8, FONT_DEFAULT, GFX_GAME_GROUND; false at the first look-up that fails.
bool ExtractInitResources(Dovra::ResourceManager* manager);
// ExtractInitResources for the group "Init" (the name compared without case), else false.
bool ExtractResourcesByName(Dovra::ResourceManager* manager, const std::string& group);
// Empties every slot (the image handle is deleted); the engine calls it before its images go.
void ClearInitResources();

// The manifest id of an id; empty for an id out of range.
std::string InitResourceManifestId(int id);
// The id of a manifest id (compared exactly); INIT_RESOURCE_COUNT when there is none.
int InitResourceIdOf(const std::string& manifestId);
// The slot's value (a Font* or a SharedImageHandle*) and the slot's address (a Font** or a
// SharedImageHandle**); null out of range.
void* InitResourceValue(int id);
void* InitResourceSlot(int id);
// The id of the slot holding this value; INIT_RESOURCE_COUNT for null or a value no slot holds.
int InitResourceIdOfValue(const void* value);
// Fetches the id's resource from the manager again into its slot; false (slot unchanged) when the
// id is out of range or the manager has no such loaded resource.
bool RefetchInitResource(Dovra::ResourceManager* manager, int id);
// Gives the manager a new picture for an image id and puts it into the slot; the manager owns the
// picture. False (nothing changed, the picture not taken) for a font id, an id out of range or an
// image the manager does not know.
bool ReplaceInitImage(Dovra::ResourceManager* manager, int id, Dovra::MemoryImage* image);
