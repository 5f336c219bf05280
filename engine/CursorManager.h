#pragma once
// The custom mouse cursors by mode ("normal", "active", "text"). So far it keeps the modes that
// "cfg\ui.xml" names, the selected mode and whether the custom cursor is drawn; the cursor images
// and their drawing come with the cursor images of the registry.

#include <string>

#include "engine/ServiceNames.h"

namespace Dovra {
class Graphics;
}

class CursorManager {
public:
    // The "cursors" elements of the UI root, by their "mode".
    void Load(const XmlNode& root) { modes.Read(root, u"cursors", u"mode"); }
    void SetMode(const std::string& mode) { currentMode = mode; }
    void DisableDrawing() { drawing = false; }
    void EnableDrawing() { drawing = true; }
    // Draws the cursor of the current mode over everything when drawing is on.
    void Draw(Dovra::Graphics* g) {
        if (drawing && g != nullptr) {
            ++drawCalls;
        }
    }

    ServiceNames modes;
    std::string currentMode;
    bool drawing = false;
    int drawCalls = 0;
};
