/*
 * Keeps a table of cursor images by mode and draws the chosen one at the mouse position, while the
 * framework's own cursor is switched to match. SetMode stores the entry in current and a request
 * in pending; the request is applied at once on the main thread, otherwise by a later main-thread
 * call. The table's entries keep their addresses as others are added, so current can point
 * straight into it.
 */
#include "engine/media/CursorManager.h"

#include "engine/base/EngineServices.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Graphics.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Threads.h"

// The image registry must still exist here, because releasing goes through its entries.
CursorManager::~CursorManager() {
    ReleaseAll();
    cursors.clear();
}

namespace {

struct LoadContext {
    CursorManager* manager;
    ImageRegistry* registry;
    std::map<std::string, CursorEntry>* cursors;
};

bool LoadCursor(const XmlNode& node, void* context, intptr_t) {
    auto* load = static_cast<LoadContext*>(context);
    char mode[128] = {};
    char image[128] = {};
    if (!XmlGetAttrString(node, u"mode", mode, sizeof mode, win32::CP_ACP) ||
        !XmlGetAttrString(node, u"image", image, sizeof image, win32::CP_ACP)) {
        return true;
    }
    ImageRef ref = load->registry->Find(image);
    // Tested before the table is indexed, since indexing creates the entry; a skipped element
    // leaves nothing behind.
    if (ref.IsEmpty() || load->cursors->count(mode) != 0) {
        return true;
    }
    CursorEntry& entry = (*load->cursors)[mode];
    entry.image.Assign(ref);
    // Decoded now, on the loading thread, so that showing a cursor never waits for a file.
    entry.image.Acquire();
    XmlGetAttrInt(node, u"hot_spot_x", entry.hotSpotX);
    XmlGetAttrInt(node, u"hot_spot_y", entry.hotSpotY);
    return true;
}

// While mainThreadId is 0, every thread passes as the main one.
bool OnMainThread(EngineServices* engine) {
    return engine->mainThreadId == 0 || engine->mainThreadId == win32::GetCurrentThreadId();
}

} // namespace

void CursorManager::Load(const XmlNode& root) {
    EngineServices* engine = GetServices();
    if (engine == nullptr || !engine->Images()) {
        return;
    }
    LoadContext context{this, engine->Images(), &cursors};
    XmlForEachNode(root, u"cursors", LoadCursor, &context, 0);
}

const CursorEntry* CursorManager::Find(const std::string& mode) const {
    auto it = cursors.find(mode);
    return it != cursors.end() ? &it->second : nullptr;
}

void CursorManager::SetMode(const std::string& mode) {
    auto it = cursors.find(mode);
    if (it != cursors.end() && !it->second.image.IsEmpty()) {
        // Stored before the request is made. Draw reads them in the opposite order, so once it has
        // applied a custom cursor request, the entry chosen with it is already in place.
        current.store(&it->second);
        RequestFrameworkCursor(kCustom);
    } else {
        current.store(nullptr);
        RequestFrameworkCursor(kSystem);
    }
}

void CursorManager::Clear() {
    current.store(nullptr);
    RequestFrameworkCursor(kSystem);
}

void CursorManager::ReleaseAll() {
    // Comes first so that a later Draw finds no current entry and does not acquire a released
    // image again.
    Clear();
    for (auto& [mode, entry] : cursors) {
        entry.image.Release();
    }
}

void CursorManager::RequestFrameworkCursor(FrameworkCursor wanted) {
    // A newer request replaces one still waiting: two mode changes between frames on another
    // thread reach the framework as one, the last.
    pending.store(wanted);
    EngineServices* engine = GetServices();
    if (engine != nullptr && OnMainThread(engine)) {
        ApplyPendingCursor();
    }
}

void CursorManager::ApplyPendingCursor() {
    EngineServices* engine = GetServices();
    // Taking the request also empties it, so each is applied once and frames without a change
    // leave the framework alone.
    const int wanted = pending.exchange(kNoChange);
    if (engine == nullptr || wanted == kNoChange) {
        return;
    }
    // The framework's custom cursor has no image either way: with the engine's cursor on, only
    // the overlay shows; with it off, the system cursor of id 0.
    const bool custom = wanted == kCustom;
    engine->UseCustomCursors(custom);
    engine->SelectCursor(custom ? kCustomCursorId : 0);
    engine->AssignCursorImage(kCustomCursorId, nullptr);
}

void CursorManager::EnableDrawing() {
    drawing.store(true);
    EngineServices* engine = GetServices();
    if (engine != nullptr && OnMainThread(engine)) {
        ApplyPendingCursor();
    }
}

void CursorManager::Draw(Dovra::Graphics* g) {
    EngineServices* engine = GetServices();
    if (engine != nullptr && OnMainThread(engine)) {
        ApplyPendingCursor();
    }
    CursorEntry* entry = current.load();
    // On the letterbox bars the system's arrow shows instead (DovraAppBase::ApplyCursor), but
    // not while a demo plays: a replay's pictures follow the recorded pointer alone, never
    // where the real one lies.
    if (!drawing.load() || entry == nullptr || g == nullptr || engine == nullptr ||
        (engine->pointerOnBars && !engine->playingDemo)) {
        return;
    }
    // Acquires the image if needed, so a mode chosen after ReleaseAll is decoded here, during
    // drawing.
    Dovra::Image* image = entry->image.GetImage();
    if (image == nullptr) {
        return;
    }
    // With the mouse at 200, 150 and a hot spot of 4, 2, the image's corner goes to 196, 148.
    g->DrawImageAt(image, engine->widgetManager->lastMouseX - entry->hotSpotX,
                   engine->widgetManager->lastMouseY - entry->hotSpotY);
}
