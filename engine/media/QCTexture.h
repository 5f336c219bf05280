#pragma once
// What engine widgets draw: a rectangle cut from an image of the image registry, or a frame
// animation over a numbered series of them, drawn plainly or with additive blending, stretched
// into a rectangle or through a 2D transform. The rules kept here:
// - Frames are ImageRefs, one per animation frame (a still texture has one). Loading and
//   SetImage never acquire: the owning widget acquires its textures' images when it is shown and
//   releases them when hidden; Draw acquires a frame it finds not acquired. Destroying the texture
//   releases its references.
// - Animated ids are the "texture" id followed by the two-digit frame number ("%s%02d"); ids the
//   registry lacks give empty frames that draw nothing.
// - Update takes at most one frame step per call, however much time has gathered. On the last
//   frame a oneshot animation stays; otherwise it wraps to frame 0.
// - The transform and clip rectangle are the owning widget's, set every frame; a copy starts with
//   the identity and a zero clip, not acquired.

#include <vector>

#include "engine/base/XmlAccess.h"
#include "engine/media/ImageRegistry.h"
#include "framework/base/IntRect.h"
#include "framework/base/Matrix3x3.h"

namespace Dovra {
class Graphics;
}

class QCTexture {
public:
    QCTexture() = default;
    QCTexture(const QCTexture& other);
    QCTexture& operator=(const QCTexture&) = delete;
    virtual ~QCTexture();

    // Reads "u", "v", "width", "height", "fps", "count", "oneshot", "texture" and "mode" from the
    // element; width and height default to the caller's. Appends to the frames already present.
    void Load(const XmlNode& node, int defaultWidth, int defaultHeight);
    // One still frame: the animation is reset and every frame released and dropped; the reference
    // is appended not acquired.
    void SetImage(const ImageRef& image);
    void SetSourceRect(const Dovra::IntRect& rect) { sourceRect = rect; }
    void SetTransform(const Dovra::Matrix3x3& matrix) { transform = matrix; }
    void SetClipRect(const Dovra::IntRect& rect) { clipRect = rect; }
    // Advances the animation by the time step in seconds (one frame step at most).
    void Update(float seconds);
    void AcquireImages();
    void ReleaseImages();
    // True when there are no frames or the first frame names no registry entry.
    bool IsEmpty() const;
    // The current frame's source rectangle stretched into the destination.
    void Draw(Dovra::Graphics* g, const Dovra::IntRect& destination);
    // The current frame's source rectangle through the transform, clipped by the clip rectangle.
    void DrawTransformed(Dovra::Graphics* g);

    std::vector<ImageRef> frames;
    Dovra::IntRect sourceRect;
    bool additive = false;
    Dovra::Matrix3x3 transform;
    Dovra::IntRect clipRect;
    int fps = 0;
    int currentFrame = 0;
    int count = 0;
    int oneshot = 1;
    float accumulator = 0.0f;
    bool visible = true;

private:
    // The current frame's image (acquired now when needed), or null when nothing is to be drawn.
    Dovra::Image* CurrentImage();
};
