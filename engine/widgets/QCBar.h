#pragma once
// A segmented bar: trunc(width / segment width) segments, the first ones drawn with the "fill"
// image and the rest with the "empty" image in proportion value / maximum. With a maximum of 0 a
// positive value fills every segment and 0 or less none. It follows its dialogs' scale (each
// segment trunc(segment width · scale) wide) but not their rotation or offsets. A segment width
// that is not positive draws nothing.

#include "engine/media/ImageRegistry.h"
#include "engine/media/QCTexture.h"
#include "engine/widgets/QCCandyWidget.h"

class EngineServices;

class QCBar : public QCCandyWidget {
public:
    explicit QCBar(QCCandyWidget* parent) : QCCandyWidget(parent) {}

    void Draw(Dovra::Graphics* g) override;
    void AcquireImages() override;
    void ReleaseImages() override;
    virtual void SetMaximum(int value) { maximum = value; }
    virtual void SetValue(int number) { value = number; }
    virtual void Load(const XmlNode& element, EngineServices* engine);
    virtual void SetSegmentImage(const ImageRef& image);

    // Whether segment i of n is drawn filled.
    bool SegmentFilled(int i, int n) const;
    int SegmentWidth() const { return fillTexture.sourceRect.width; }

    int maximum = 0;
    int value = 0;
    QCTexture fillTexture;
    QCTexture emptyTexture;
};
