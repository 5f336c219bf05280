#pragma once
// Stand-in until the application object lands: only the three calls the widget tree makes.
// The application object's own header replaces this file whole.
namespace Dovra {

class Graphics;

class DovraAppBase {
public:
    virtual ~DovraAppBase() = default;
    void SelectCursor(int id) { currentCursor = id; }
    bool Uses3DRendering() { return false; }
    virtual void DrawAfterWidgets(Graphics*) {}
    int currentCursor = 0;
};

} // namespace Dovra
