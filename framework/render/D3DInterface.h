#pragma once
// The Direct3D renderer of the display. This is its first, minimal form: the display's calls are
// here, but no Direct3D device exists yet, so Init always fails with a recorded text and the
// display falls back to plain DirectDraw drawing.

#include <string>

namespace Dovra {

class DDInterface;

// Text of the last Direct3D failure, empty when none is pending.
extern std::string D3DErrorText;

class D3DInterface {
public:
    D3DInterface() = default;
    virtual ~D3DInterface() = default;

    // False (and D3DErrorText set) when the renderer cannot draw on the display.
    virtual bool Init(DDInterface* display);
    virtual void Shutdown();
    // Ends the open scene, if any.
    virtual void Flush();
};

} // namespace Dovra
