/*
 * Holds a still or animated textured rectangle and draws it. Load or SetImage fills the frame
 * references, Update moves the current frame on with time, and both draw methods ask CurrentImage
 * for the image and draw nothing when it returns null. Additive blending is switched on for a
 * single draw call and set to normal again after it.
 */
#include "engine/media/QCTexture.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/EngineServices.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageLib.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DebugOutput.h"

// The frame position and gathered time are copied too, so the copy continues from the same frame
// instead of starting at 0.
QCTexture::QCTexture(const QCTexture& other)
    : frames(other.frames), sourceRect(other.sourceRect), additive(other.additive), fps(other.fps),
      currentFrame(other.currentFrame), count(other.count), oneshot(other.oneshot),
      accumulator(other.accumulator), visible(other.visible) {}

QCTexture::~QCTexture() { ReleaseImages(); }

void QCTexture::Load(const XmlNode& node, int defaultWidth, int defaultHeight) {
    int u = 0;
    int v = 0;
    int width = defaultWidth;
    int height = defaultHeight;
    XmlGetAttrInt(node, u"u", u);
    XmlGetAttrInt(node, u"v", v);
    XmlGetAttrInt(node, u"width", width);
    XmlGetAttrInt(node, u"height", height);
    sourceRect = Dovra::IntRect(u, v, width, height);
    // These defaults describe a single still frame, so an element without the three attributes is
    // not animated.
    fps = 0;
    count = 1;
    oneshot = 1;
    XmlGetAttrInt(node, u"fps", fps);
    XmlGetAttrInt(node, u"count", count);
    XmlGetAttrInt(node, u"oneshot", oneshot);

    char id[128] = {};
    XmlGetAttrString(node, u"texture", id, sizeof id, win32::CP_ACP);
    EngineServices* engine = GetServices();
    ImageRegistry* registry = engine != nullptr ? engine->Images() : nullptr;
    auto find = [registry](const std::string& name) {
        // Without a registry each lookup gives an empty reference; the frame list keeps its length
        // but draws nothing.
        return registry != nullptr ? registry->Find(name) : ImageRef();
    };
    if (fps != 0 && (count < 0 || count > Dovra::ImageLib::kMaxSide)) {
        // A frame reference per count: a damaged count is refused as an animated image's cels
        // are, and the texture stays without frames (it draws nothing).
        win32::OutputDebugStringA(("Texture \"" + std::string(id) + "\": frame count " +
                                   std::to_string(count) + " is out of range\r\n")
                                          .c_str());
        // With fps at 0, Update returns at once and never steps through the missing frames.
        fps = 0;
        count = 0;
    } else if (fps != 0) {
        for (int i = 0; i < count; ++i) {
            // The buffer holds the longest id, 127 characters, plus the digits. An id of "walk"
            // gives "walk00", "walk01" and so on; two digits are the minimum, so frame 100 is
            // "walk100".
            char frameId[140];
            std::snprintf(frameId, sizeof frameId, "%s%02d", id, i);
            frames.push_back(find(frameId));
        }
    } else {
        frames.push_back(find(id));
    }

    char mode[128] = {};
    XmlGetAttrString(node, u"mode", mode, sizeof mode, win32::CP_ACP);
    additive = std::strcmp(mode, "additive") == 0;
}

void QCTexture::SetImage(const ImageRef& image) {
    // The position must go back to 0: left at 3, for example, it would lie past the single new
    // frame and nothing would be drawn.
    fps = 0;
    currentFrame = 0;
    accumulator = 0.0f;
    count = 1;
    oneshot = 1;
    ReleaseImages();
    frames.clear();
    frames.push_back(image);
}

void QCTexture::Update(float seconds) {
    if (fps == 0) {
        return;
    }
    accumulator += seconds;
    const float period = 1.0f / static_cast<float>(fps);
    if (accumulator >= period) {
        // The remainder is kept so the average rate holds. At 10 fps a call with 0.25 s takes one
        // step and leaves 0.15, so the next call steps again.
        accumulator -= period;
        ++currentFrame;
        if (currentFrame >= count) {
            // With a count of 4, stepping past frame 3 gives 3 for a oneshot and 0 for a loop.
            currentFrame = oneshot != 0 ? count - 1 : 0;
        }
        // A oneshot with a count of 0 arrives here as -1.
        if (currentFrame < 0) {
            currentFrame = 0;
        }
    }
}

void QCTexture::AcquireImages() {
    for (ImageRef& frame : frames) {
        frame.Acquire();
    }
}

void QCTexture::ReleaseImages() {
    for (ImageRef& frame : frames) {
        frame.Release();
    }
}

bool QCTexture::IsEmpty() const { return frames.empty() || frames.front().IsEmpty(); }

Dovra::Image* QCTexture::CurrentImage() {
    // The range test also covers an empty frame list, since 0 is not below a size of 0.
    if (!visible || currentFrame < 0 || currentFrame >= static_cast<int>(frames.size())) {
        return nullptr;
    }
    ImageRef& frame = frames[static_cast<size_t>(currentFrame)];
    return frame.IsEmpty() ? nullptr : frame.GetImage();
}

void QCTexture::Draw(Dovra::Graphics* g, const Dovra::IntRect& destination) {
    if (g == nullptr) {
        return;
    }
    Dovra::Image* image = CurrentImage();
    if (image == nullptr) {
        return;
    }
    if (additive) {
        g->SetDrawMode(Dovra::DrawMode::Additive);
    }
    g->DrawImageScaledPart(image, destination, sourceRect);
    if (additive) {
        g->SetDrawMode(Dovra::DrawMode::Normal);
    }
}

void QCTexture::DrawTransformed(Dovra::Graphics* g) {
    if (g == nullptr) {
        return;
    }
    Dovra::Image* image = CurrentImage();
    if (image == nullptr) {
        return;
    }
    // The widget's clipped screen rectangle, kept inside the destination.
    Dovra::IntRect clip = clipRect;
    // On an 800 by 600 destination, a clip at x 700 that is 200 wide is cut to a width of 100.
    // Without a destination the clip is used as it stands.
    if (g->destination != nullptr) {
        clip = clip.OverlapWith(
                Dovra::IntRect(0, 0, g->destination->width, g->destination->height));
    }
    g->clipRect = clip;
    if (additive) {
        g->SetDrawMode(Dovra::DrawMode::Additive);
    }
    g->DrawImageTransformed(image, transform, sourceRect, 0.0f, 0.0f);
    if (additive) {
        g->SetDrawMode(Dovra::DrawMode::Normal);
    }
}
