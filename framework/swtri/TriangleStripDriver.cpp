#include "framework/swtri/TriangleStripDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/swtri/TriangleClipper.h"
#include "framework/swtri/TriangleSpanTable.h"

namespace Dovra {
namespace {

// 16.16 positions reach 32767 pixels; a clip rectangle is never taken beyond that.
constexpr int64_t kFixedLimitHigh = 32767;

float ClampToBounds(float value, float low, float high) {
    // Written so that a value that is not a number ends on a bound.
    if (!(value >= low)) value = low;
    if (!(value <= high)) value = high;
    return value;
}

int32_t TexelCoordinate(float fraction, int size) {
    double value = double(fraction) * double(size) * 65536.0;
    if (!(value == value)) return 0;
    value = std::clamp(value, double(INT32_MIN), double(INT32_MAX));
    return static_cast<int32_t>(value);
}

} // namespace

void RasterizeTriangleStripBits(const TriangleVertex* vertices, int count,
                                const StripTexture* texture, const SpanColor& color,
                                const StripClip& clip, void* destBits, int destPitchBytes,
                                int pixelFormat, bool bilinear, bool vertexColors) {
    if (!vertices || !destBits || count < 3) {
        return;
    }
    // Inclusive bounds whose far edges are the rectangle's exclusive ones: with the scan
    // converter's exclusive right and bottom edges the last column and row are drawn.
    // The destination starts at pixel (0, 0): nothing left of or above it is ever inside.
    const int64_t left = std::max<int64_t>(clip.x, 0);
    const int64_t top = std::max<int64_t>(clip.y, 0);
    const int64_t right = std::min<int64_t>(int64_t(clip.x) + clip.width, kFixedLimitHigh);
    const int64_t bottom = std::min<int64_t>(int64_t(clip.y) + clip.height, kFixedLimitHigh);
    if (right <= left || bottom <= top) {
        return;
    }
    const float xMin = float(left), xMax = float(right), yMin = float(top), yMax = float(bottom);

    const bool globalColor =
            color.alpha != 255 || color.red != 255 || color.green != 255 || color.blue != 255;
    const bool textured = texture != nullptr;
    const bool alphaBlend = textured && (texture->hasAlpha || texture->hasTrans || bilinear);

    SpanTexture spanTexture;
    int textureWidth = 0, textureHeight = 0;
    if (textured) {
        textureWidth = std::max(texture->width, 0);
        textureHeight = std::max(texture->height, 0);
        spanTexture.pixels = texture->pixels;
        spanTexture.width = textureWidth;
        const int64_t texels = texture->pixels ? int64_t(textureWidth) * textureHeight : 0;
        spanTexture.texelCount = int32_t(std::min<int64_t>(texels, INT32_MAX));
    }

    SpanVertex records[kClipListSize];
    for (int n = 2; n < count; ++n) {
        // Odd triangles swap their last two vertices so the whole strip keeps one orientation.
        const TriangleVertex* triangle[3] = {&vertices[n - 2], &vertices[n - 1], &vertices[n]};
        if (n & 1) {
            std::swap(triangle[1], triangle[2]);
        }
        const TriangleVertex* polygon[kClipListSize];
        const int corners = ClipTriangleToRect(triangle, polygon, xMin, xMax, yMin, yMax);
        if (corners < 3) {
            continue;
        }
        for (int i = 0; i < corners; ++i) {
            const TriangleVertex& v = *polygon[i];
            SpanVertex& record = records[i];
            // Round-off in the clipper may leave a crossing a hair past its bound: snap it back.
            record.x = static_cast<int32_t>(ClampToBounds(v.x, xMin, xMax) * 65536.0f);
            record.y = static_cast<int32_t>(ClampToBounds(v.y, yMin, yMax) * 65536.0f);
            if (textured) {
                record.u = TexelCoordinate(v.u, textureWidth);
                record.v = TexelCoordinate(v.v, textureHeight);
            }
            if (vertexColors) {
                record.a = int32_t((v.color >> 24) & 0xFF) << 16;
                record.r = int32_t((v.color >> 16) & 0xFF) << 16;
                record.g = int32_t((v.color >> 8) & 0xFF) << 16;
                record.b = int32_t(v.color & 0xFF) << 16;
            }
        }
        // A fan around the first corner; the span functions never change the records.
        SpanVertex fan[3] = {records[0], records[1], records[2]};
        DispatchTriangleSpans(textured, alphaBlend, vertexColors, globalColor, fan, destBits,
                              destPitchBytes, spanTexture, color, pixelFormat, bilinear);
        for (int k = 3; k < corners; ++k) {
            fan[1] = records[k - 1];
            fan[2] = records[k];
            DispatchTriangleSpans(textured, alphaBlend, vertexColors, globalColor, fan, destBits,
                                  destPitchBytes, spanTexture, color, pixelFormat, bilinear);
        }
    }
}

} // namespace Dovra
