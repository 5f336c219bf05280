#pragma once
// The status source: what a person of the café (a client or a worker) shows in its status bubble
// and its bar. The bubbles and bars read their person only through this interface.
//
// Rules kept here:
// - The out parameters are written only when the answer is true (GetBubbleStyle always answers
//   true).
// - GetStatValue is the bar's value from 0 to 100: a client's patience, a worker's tidiness.
// - GetStatBands gives the levels the bar colours by: green above `green`, yellow above
//   `yellow`, `red` is the level at which the bar blinks (a client's patience levels, a worker's
//   tidiness levels).
// - GetWorkProgress is the share of a work still to do, 1 at its start and 0 at its end, or -1 when
//   the person is not working (every client).
// - Main thread only.

#include <string>

struct StatBands {
    float green = 0.0f;
    float yellow = 0.0f;
    float red = 0.0f;
};

class QIStatSrc {
public:
    // The owner has something to show.
    virtual bool HasStatus() const = 0;
    // The owner's scene-item busy answer.
    virtual bool IsBusy() const = 0;
    virtual bool GetStatValue(float& value) const = 0;
    // The name of the animation the bubble's production part plays.
    virtual bool GetBubbleContent(std::string& content) const = 0;
    // The prefix of the bubble's frame animation.
    virtual bool GetBubbleStyle(std::string& style) const = 0;
    // The product the owner makes; clients answer false.
    virtual bool GetProduct(std::string& product) const = 0;
    virtual StatBands GetStatBands() const = 0;
    virtual float GetWorkProgress() const { return -1.0f; }

protected:
    ~QIStatSrc() = default;
};
