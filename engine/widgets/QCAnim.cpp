/*
 * Plays a list of textures as an animation. Load fills the list, AcquireImages rewinds to the
 * first frame, Update moves current on by elapsed time, and Draw paints the frame it points at.
 * ReleaseImages sets current to the end of the list, which Update and Draw take as nothing to
 * show.
 */
#include "engine/widgets/QCAnim.h"

#include <iterator>

#include "framework/render/Graphics.h"

void QCAnim::Load(const XmlNode& element, EngineServices*) {
    LoadAttributes(element);
    XmlGetAttrInt(element, u"fps", fps);
    XmlGetAttrBool(element, u"oneshot", oneshot);
    XmlNodeList list = element.selectNodes(u"texture");
    long count = list.length();
    for (long i = 0; i < count; ++i) {
        frames.emplace_back();
        frames.back().Load(list.item(i), boundsWidth, boundsHeight);
    }
    current = frames.begin();
}

int QCAnim::CurrentIndex() const {
    if (current == frames.end()) {
        return -1;
    }
    return static_cast<int>(
            std::distance(frames.begin(), std::list<QCTexture>::const_iterator(current)));
}

void QCAnim::AcquireImages() {
    QCCandyWidget::AcquireImages();
    for (QCTexture& frame : frames) {
        frame.AcquireImages();
    }
    stopped = false;
    current = frames.begin();
}

void QCAnim::ReleaseImages() {
    QCCandyWidget::ReleaseImages();
    for (QCTexture& frame : frames) {
        frame.ReleaseImages();
    }
    current = frames.end();
    stopped = true;
}

void QCAnim::Update() {
    QCCandyWidget::Update();
    if (stopped || current == frames.end()) {
        return;
    }
    accumulator += FrameTimeSeconds();
    if (fps <= 0) {
        return;
    }
    const float period = 1.0f / static_cast<float>(fps);
    // Moves at most one frame per update and keeps the remainder: at 10 fps, 0.35 seconds gives
    // one step and leaves 0.25 for later updates.
    if (accumulator >= period) {
        accumulator -= period;
        auto next = std::next(current);
        if (next != frames.end()) {
            current = next;
            Invalidate();
        } else if (!oneshot) {
            current = frames.begin();
            Invalidate();
        } else {
            // current stays on the last frame, so a finished one-shot keeps showing it.
            stopped = true;
        }
    }
}

void QCAnim::Draw(Dovra::Graphics* g) {
    ApplyAlphaTint(g);
    if (current != frames.end()) {
        current->Draw(g, Dovra::IntRect(0, 0, width, height));
    }
}
