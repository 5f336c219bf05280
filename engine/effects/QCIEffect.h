#pragma once
// The seven setters through which effect functions drive the owner of an effect: an engine
// widget, a scene item or an item part. Each owner decides what a setter means for it (a scene
// item ignores alpha, scale and the scale point); none of them marks anything stale, the owner's
// own update does that.

class QCIEffect {
public:
    virtual void SetAlpha(float alpha) = 0;
    virtual void SetScale(float scale) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetScalePointX(int x) = 0;
    virtual void SetScalePointY(int y) = 0;
    virtual void SetOffsetX(int x) = 0;
    virtual void SetOffsetY(int y) = 0;

protected:
    ~QCIEffect() = default;
};
