#pragma once
// The three cafés of the career and of survival, each a place of its own: its name on the wall's
// sign, the colours and patterns of its room and furniture, and its scene document. Café 1 is the
// hand-written "cfg\scene.xml"; cafés 2 and 3 are made from it here ("cfg\scene2.xml",
// "cfg\scene3.xml"): their room and furniture parts are their own ("cafe_room_2",
// "worker_table_2", ...), painted in their colours, and they seat a second guest at a table of its
// own ("client_sit02").
//
// Rules kept here:
// - Café 1's look is the one the room and furniture painters had before there were three, so its
//   pictures keep their bytes.
// - A derived scene keeps every name the levels, the tests and the tutorial know; only part names
//   of the room and furniture change, and the second table's objects and walk point are added.

#include <cstdint>
#include <string>

#include "tools/cafegen/SampleFiles.h"

struct CafeLook {
    int cafe = 1;
    const char* sign = "Tovina Cafe";
    // 0 checked tiles, 1 wooden planks, 2 large marble tiles set diagonally.
    int floorPattern = 0;
    uint32_t floorA = 0xE9D3B0;
    uint32_t floorB = 0xD9B98C;
    uint32_t wall = 0xF3DDB8;
    uint32_t wallStripe = 0xE8C99A;
    uint32_t skirting = 0x7E4E2C;
    uint32_t glass = 0xA9D8F0;
    uint32_t awningA = 0xC2455A;
    uint32_t awningB = 0xF6E7C8;
    uint32_t signBoard = 0x6B3F2A;
    uint32_t signText = 0xF8E3B5;
    uint32_t rug = 0xB85C5C;
    // Furniture: the wood of tables and shelves, the counter's front and top, the seats.
    uint32_t wood = 0xB77B4B;
    uint32_t woodDark = 0x7E4E2C;
    uint32_t counterFront = 0x9C5B3B;
    uint32_t counterPanel = 0xB06B48;
    uint32_t counterTop = 0xF1E2C6;
    uint32_t tableTop = 0xEADBC4;
    uint32_t cloth = 0xF4E4CC;
    uint32_t seat = 0xC2455A;
};

// The look of café 1, 2 or 3; any other number gives café 1's.
const CafeLook& CafeLookOf(int cafe);

// The scene document of a café, as the levels name it ("cfg\scene.xml", "cfg\scene2.xml", ...).
std::string CafeSceneMember(int cafe);

// Makes "cfg\scene2.xml" and "cfg\scene3.xml" from café 1's scene (UTF-8 source text) into the
// data archive; false with a message naming the file when the source lacks what they change.
bool BuildCafeScenes(const std::string& sceneText, SampleFiles& out, std::string& error);

// The UTF-8 text of a café's scene as BuildCafeScenes makes it (café 1: the source itself).
bool CafeSceneText(int cafe, const std::string& sceneText, std::string& out, std::string& error);
