// Random level documents for the play board and its event queue: bytes below 0x80 are text,
// bytes from 0x80 stand for the words of a level document (events, templates, stages, objects),
// so mutations reach the elements. The first byte picks career or survival. The level is loaded
// as the loading thread would, started, played for some frames with money added, then unloaded.
// One board serves every input (its making, with the z-order's cover grid of the whole scene,
// cost more than a level): each input ends with the board shut down as a quit leaves it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/XmlAccess.h"
#include "engine/board/LevelEvent.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/scene/ItemRegistry.h"
#include "platform/win32/Threads.h"
#include "tests/engine/board/StubGameBoard.h"
#include "tests/fuzz/WordDocument.h"

namespace {

const char* const kWords[] = {
        "<events_queue>",
        "</events_queue>",
        "<time_point time=\"",
        "</time_point>",
        "<param name=\"",
        "<templates>",
        "</templates>",
        "<order_template name=\"",
        "</order_template>",
        "<stand prob=\"",
        "</stand>",
        "<sit prob=\"",
        "</sit>",
        "<order_list prob=\"",
        "</order_list>",
        "<order name=\"",
        "<stages>",
        "</stages>",
        "<stage points=\"",
        "<stage num=\"",
        "</stage>",
        "<time_point_template prob=\"",
        "<object name=\"",
        "<objects>",
        "</objects>",
        " time_min=\"",
        " time_max=\"",
        " order_template=\"",
        " event=\"",
        " type=\"",
        " prob=\"",
        " name=\"",
        "a\"",
        "b\"",
        "\"/>",
        "\">",
        "-2147483648",
        "2147483647",
        "1e38",
        "0.5",
        "-1",
        "0",
};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

// The engine tests' stub hooks; the level never ends by itself, and every other event is kept
// for a while, as clients do.
class FuzzBoard : public enginetest::StubGameBoard {
public:
    FuzzBoard() { levelOver = false; }
    bool OnLevelEvent(LevelEvent* event) override {
        if (kept == nullptr) {
            kept = event;
            kept->AddRef();
        } else {
            kept->Release();
            kept = nullptr;
        }
        return true;
    }
    LevelEvent* kept = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        std::filesystem::create_directories(fuzzdoc::EnterWorkFolder("level_document_fuzz") /
                                            "cfg");
        fuzzdoc::WriteUtf16("scene.xml",
                            "<root><objects>"
                            "<object class=\"item\" name=\"a\"/>"
                            "<object class=\"pickable\" name=\"b\" rgn=\"0 0 9 0 9 9\"/>"
                            "</objects></root>");
        return true;
    }();
    (void)ready;
    if (size == 0) {
        return 0;
    }
    const bool survival = (data[0] & 1) != 0;
    std::string text = "<level doc=\"scene.xml\"><objects><object name=\"a\"/>";
    fuzzdoc::AppendWords(text, data + 1, size - 1, kWords, kWordCount);
    text += "</objects></level>";
    fuzzdoc::WriteUtf16(survival ? "cfg/e1.xml" : "cfg/l1.xml", text);

    static FuzzBoard& board = *new FuzzBoard();
    board.calls.clear();
    board.clicked.clear();
    board.kept = nullptr;
    {
        board.LoadLevel(1, survival);
        board.SetVisible(true);
        board.ResetLevel();
        for (int frame = 0; frame < 50; ++frame) {
            board.Update();
            if (frame % 7 == 0) {
                board.AddMoney(frame * 13 - 200);
            }
            board.GetLevelProgress();
        }
        board.ClickItemByName("b");
        board.Update();
        if (board.kept != nullptr) {
            board.kept->Release();
        }
        board.Shutdown();
    }
    LevelEventPool::FreeAll();
    return 0;
}
