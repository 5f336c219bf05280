#pragma once
// The engine's own mouse cursors: one image with a hot spot per cursor mode ("normal", "active",
// "text", ...), drawn by the engine over every frame in place of the system cursor. The rules kept
// here:
// - Load reads the "cursors" children of the UI root ("mode", "image" = image-registry id,
//   "hot_spot_x", "hot_spot_y" default 0). An element without mode or image, or naming an id the
//   registry lacks, is skipped; of two elements with the same mode the first counts. The entry's
//   image is acquired at once and stays loaded until ReleaseAll.
// - SetMode with a mode that has an image makes it current and tells the framework to use its
//   custom cursor 12 with no image (so only the engine's overlay shows); any other mode makes no
//   cursor current and gives the system cursor back.
// - Draw puts the current image at the last mouse position minus the hot spot, only while drawing
//   is enabled and the pointer is not on the letterbox bars (the system's arrow shows there); while
//   a demo plays it is drawn wherever the recorded pointer is, as the framework keeps its own
//   cursor then too.
// - Load and the first SetMode run on the loading thread while the main loop runs. The framework's
//   cursor is only ever changed on the main thread: a mode chosen on another thread is passed on
//   by the next EnableDrawing or Draw. Current entry and the drawing flag are atomics.

#include <atomic>
#include <map>
#include <string>

#include "engine/base/XmlAccess.h"
#include "engine/media/ImageRegistry.h"

namespace Dovra {
class Graphics;
}

struct CursorEntry {
    ImageRef image;
    int hotSpotX = 0;
    int hotSpotY = 0;
};

class CursorManager {
public:
    // The cursor modes the engine and the game select.
    static constexpr const char* kModeNames[5] = {"normal", "active", "text", "none", "game"};
    // The framework's cursor id whose image the engine leaves blank while its overlay shows.
    static constexpr int kCustomCursorId = 12;

    CursorManager() = default;
    CursorManager(const CursorManager&) = delete;
    CursorManager& operator=(const CursorManager&) = delete;
    ~CursorManager();

    void Load(const XmlNode& root);
    void SetMode(const std::string& mode);
    void Draw(Dovra::Graphics* g);
    void EnableDrawing();
    void DisableDrawing() { drawing.store(false); }
    bool IsDrawingEnabled() const { return drawing.load(); }
    // No cursor current; the system cursor returns.
    void Clear();
    // Clear, then every entry's image released.
    void ReleaseAll();

    // The current entry, or null for the system cursor.
    const CursorEntry* Current() const { return current.load(); }
    const CursorEntry* Find(const std::string& mode) const;
    size_t Count() const { return cursors.size(); }

private:
    enum FrameworkCursor { kNoChange = 0, kCustom = 1, kSystem = 2 };
    // Hands the framework the cursor state asked for, now when on the main thread, else later.
    void RequestFrameworkCursor(FrameworkCursor wanted);
    // Passes a request made on another thread on to the framework (main thread only).
    void ApplyPendingCursor();

    std::map<std::string, CursorEntry> cursors;
    std::atomic<CursorEntry*> current{nullptr};
    std::atomic<bool> drawing{true};
    std::atomic<int> pending{kNoChange};
};
