/*
 * Paints a value as a row of equal cells, each taken from one of two textures. Load gives the fill
 * texture a source rectangle, and Draw later uses that rectangle's width as the unscaled cell
 * width for both textures. Draw replaces the base drawing instead of extending it, so slot
 * textures and the effect's render event play no part here.
 */
#include "engine/widgets/QCBar.h"

#include "engine/base/EngineServices.h"
#include "framework/render/Graphics.h"
#include "platform/win32/CodePage.h"

namespace {

bool HasImageEntry(const QCTexture& texture) {
    return !texture.frames.empty() && !texture.frames[0].IsEmpty();
}

} // namespace

void QCBar::Load(const XmlNode& element, EngineServices* engine) {
    LoadAttributes(element);
    int segmentWidth = 0;
    XmlGetAttrInt(element, u"seg_width", segmentWidth);
    struct Part {
        const char16_t* path;
        QCTexture* texture;
    };
    const Part parts[2] = {{u"texture[@id=\"fill\"]", &fillTexture},
                           {u"texture[@id=\"empty\"]", &emptyTexture}};
    for (const Part& part : parts) {
        XmlNode node = element.selectSingleNode(part.path);
        if (!node) {
            continue;
        }
        char id[128] = {};
        XmlGetAttrString(node, u"texture", id, sizeof id, win32::CP_ACP);
        int u = 0;
        int v = 0;
        // The height falls back to the widget's own, so LoadAttributes has to run before this
        // loop.
        int h = boundsHeight;
        XmlGetAttrInt(node, u"u", u);
        XmlGetAttrInt(node, u"v", v);
        XmlGetAttrInt(node, u"height", h);
        if (engine != nullptr && engine->Images()) {
            part.texture->SetImage(engine->Images()->Find(id));
        }
        part.texture->SetSourceRect(Dovra::IntRect(u, v, segmentWidth, h));
    }
}

void QCBar::SetSegmentImage(const ImageRef& image) {
    fillTexture.SetImage(image);
    emptyTexture.SetImage(image);
}

void QCBar::AcquireImages() {
    QCCandyWidget::AcquireImages();
    fillTexture.AcquireImages();
    emptyTexture.AcquireImages();
}

void QCBar::ReleaseImages() {
    QCCandyWidget::ReleaseImages();
    fillTexture.ReleaseImages();
    emptyTexture.ReleaseImages();
}

// Compares the segment's left edge, as a share of the row, with the filled share. With value 1,
// maximum 2 and 3 segments, 0 and 0.33 lie below 0.5 but 0.67 does not, so two are filled.
bool QCBar::SegmentFilled(int i, int n) const {
    if (maximum == 0) {
        return value > 0;
    }
    const float r = static_cast<float>(value) / static_cast<float>(maximum);
    return static_cast<float>(i) / static_cast<float>(n) < r;
}

void QCBar::Draw(Dovra::Graphics* g) {
    ApplyAlphaTint(g);
    if (!HasImageEntry(fillTexture) || !HasImageEntry(emptyTexture)) {
        return;
    }
    const int w = SegmentWidth();
    if (w <= 0) {
        return;
    }
    const int n = boundsWidth / w;
    if (n < 1) {
        return;
    }
    // Truncated once and used as both width and stride, so neighbours touch without gaps: 15 at
    // scale 0.5 gives 7.
    const int step = static_cast<int>(static_cast<float>(w) * CombinedScale());
    int x = 0;
    for (int i = 0; i < n; ++i, x += step) {
        QCTexture& texture = SegmentFilled(i, n) ? fillTexture : emptyTexture;
        texture.Draw(g, Dovra::IntRect(x, 0, step, boundsHeight));
    }
}
