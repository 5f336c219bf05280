#pragma once
// A sequence of textures shown one after the other at "fps" frames a second, looping or, with
// "oneshot", stopping on the last one. It starts from the first frame each time its images are
// acquired (it and its parents became visible) and stops and forgets its place when they are
// released. At most one frame step per update; the frames' own animations do not run. It draws
// at its place with its alpha, without effect offsets, scale or rotation. An fps of 0 or less
// never advances.

#include <list>

#include "engine/media/QCTexture.h"
#include "engine/widgets/QCCandyWidget.h"

class EngineServices;

class QCAnim : public QCCandyWidget {
public:
    explicit QCAnim(QCCandyWidget* parent) : QCCandyWidget(parent) {}

    void Update() override;
    void Draw(Dovra::Graphics* g) override;
    void AcquireImages() override;
    void ReleaseImages() override;
    virtual void Load(const XmlNode& element, EngineServices* engine);

    // The index of the current frame, -1 when there is none.
    int CurrentIndex() const;
    size_t FrameCount() const { return frames.size(); }
    bool IsStopped() const { return stopped; }

    float accumulator = 0.0f;
    int fps = 0;
    bool oneshot = false;

private:
    bool stopped = true;
    std::list<QCTexture> frames;
    std::list<QCTexture>::iterator current = frames.end();
};
