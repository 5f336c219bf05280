#pragma once
// What the z-order manager needs of a part it orders: its three order points, the part it is
// ordered with ("parent_z"), and a label for the reports. Item parts implement it; the manager
// neither owns nor changes the parts.

#include <string>

#include "framework/base/IntPoint.h"

class ZOrderedPart {
public:
    // The order points p0, p1, p2 (three entries).
    virtual const Dovra::IntPoint* OrderPoints() const = 0;
    // The part this one is drawn right after, resolved now; null when it names none.
    virtual ZOrderedPart* GetParentPart() const = 0;
    // True when the part names a parent ("parent_z" not empty), whether or not it resolves.
    virtual bool HasParentName() const = 0;
    // "item:part", for the reports in the debugger log.
    virtual std::string OrderLabel() const = 0;

protected:
    ~ZOrderedPart() = default;
};
