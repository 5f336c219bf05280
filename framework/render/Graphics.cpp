#include "framework/render/Graphics.h"

#include "framework/render/NullDrawImage.h"

namespace Dovra {

bool ImageDrawsWith3D(Image*) { return false; }

Graphics::Graphics(Image* dest)
{
    destination = dest ? dest : NullDrawImage();
    clipRect = IntRect(0, 0, destination->width, destination->height);
    destIs3D = ImageDrawsWith3D(destination);
}

Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

Graphics* Graphics::Clone() const { return new Graphics(*this); }

void Graphics::SaveState() { stack.push_back(*this); }

void Graphics::RestoreState()
{
    if (stack.empty())
        return;
    AssignState(stack.back());
    stack.pop_back();
}

void Graphics::OffsetOrigin(int, int) {}
void Graphics::SetClipRectangle(int, int, int, int) {}
void Graphics::IntersectClip(int, int, int, int) {}
void Graphics::FillRectangle(int, int, int, int) {}
void Graphics::DrawRectangleOutline(int, int, int, int) {}
void Graphics::DrawImageAt(Image*, int, int) {}
void Graphics::DrawImagePart(Image*, int, int, const IntRect&) {}
void Graphics::DrawImageStretched(Image*, int, int, int, int) {}
void Graphics::DrawImageScaledPart(Image*, const IntRect&, const IntRect&) {}
void Graphics::DrawImageMirrorable(Image*, const IntRect&, const IntRect&, bool) {}
void Graphics::DrawImageTransformed(Image*, const Matrix3x3&, const IntRect&, float, float) {}
void Graphics::DrawNinePartImage(const IntRect&, const IntRect&, Image*) {}
void Graphics::DrawNinePartImage(const IntRect&, Image*) {}

} // namespace Dovra
