/*
 * Moves a walker between named points of its navigator and lets it serve a queue of clicked items.
 * Update advances the current walk, then hands the front target to ServeTarget, which either
 * starts a walk to it or, once there, lets walker and target interact. Activate must come first,
 * since it fetches the navigator; without one no walk starts. Position changes also renew the
 * parts' order points, and walking or serving marks the board's z-order for a rebuild.
 */
#include "engine/board/QCMoveItem.h"

#include <algorithm>
#include <cmath>

#include "engine/board/PersonDef.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/board/WalkNavigator.h"
#include "engine/effects/GameClock.h"
#include "engine/scene/QCPickItem.h"
#include "engine/scene/SceneXml.h"

namespace {

struct Threshold {
    float radians;
    const char* orientation;
};

// The bearing (radians clockwise from straight up, single precision like the headings compared
// with it) at which each facing begins: the diagonal facings hold for 67.5 degrees and the
// straight ones for 22.5, so a straight facing shows only within 11.25 degrees of its axis.
constexpr Threshold kThresholds[] = {
        {0.0f, "t"},        {0.19634955f, "tr"}, {1.3744469f, "r"},
        {1.7671459f, "br"}, {2.9452431f, "b"},   {3.3379424f, "bl"},
        {4.5160394f, "l"},  {4.9087386f, "tl"},  {6.0868359f, "t"},
};

} // namespace

QCMoveItem::QCMoveItem() = default;

QCMoveItem::~QCMoveItem() = default;

void QCMoveItem::Load(const XmlNode& node) {
    QCItem::Load(node);
    startPoint = SceneAttrText(node, u"start_point");
    currentPoint = startPoint;
}

void QCMoveItem::Activate(bool on) {
    if (on) {
        // Looked up before PlaceAt, which does nothing without a navigator.
        navigator = GameBoardInstance != nullptr ? GameBoardInstance->FindNavigator(name) : nullptr;
        currentPoint = startPoint;
        PlaceAt(currentPoint);
        eventTimer = 0.0f;
        walking = false;
        heldItem = nullptr;
        ClearTargets();
        SetOrientation("b", false);
        QCItem::Activate(true);
    } else {
        ClearTargets();
        eventTimer = 0.0f;
        walking = false;
        heldItem = nullptr;
        navigator = nullptr;
        QCItem::Activate(false);
    }
}

// The definition belongs to the person map, so this pointer holds only until the definitions are
// loaded again or cleared. Without a definition GetMoveSpeed returns 0.
void QCMoveItem::BindPersonDef() { person = FindPersonDef(name); }

void QCMoveItem::QueueTarget(QCPickItem* target) {
    if (target == nullptr) {
        return;
    }
    targets.push_back(target);
    target->ShowClickMarker();
}

QCPickItem* QCMoveItem::SetHeldItem(QCPickItem* item) {
    QCPickItem* previous = heldItem;
    heldItem = item;
    // The old item's clicks are reset even if the same item is handed in again.
    if (previous != nullptr) {
        previous->ResetClicks();
    }
    return previous;
}

void QCMoveItem::PlaceAt(const std::string& point) {
    int x = 0;
    int y = 0;
    if (navigator == nullptr || !navigator->GetPointPos(point, x, y)) {
        return;
    }
    currentPoint = point;
    posX = x;
    posY = y;
    UpdateOrderPoints();
}

float QCMoveItem::GetMoveSpeed() const { return person != nullptr ? person->moveSpeed : 0.0f; }

bool QCMoveItem::WalkTo(const std::string& point, float speed) {
    if (!active || point == currentPoint || navigator == nullptr) {
        return false;
    }
    if (!navigator->SetCurrentPoint(currentPoint) || !navigator->StartRoute(point, speed)) {
        return false;
    }
    // Names the destination from the start of the walk, not from the arrival. While walking is
    // true, only posX and posY tell where the walker is.
    currentPoint = point;
    walking = true;
    return true;
}

std::string QCMoveItem::OrientationOf(int dx, int dy) {
    if (dx == 0) {
        return dy < 0 ? "t" : (dy > 0 ? "b" : "");
    }
    if (dy == 0) {
        return dx > 0 ? "r" : "l";
    }
    const float fx = static_cast<float>(dx);
    const float fy = static_cast<float>(dy);
    // This is the angle from the horizontal axis, and the quadrant turns it into a clockwise
    // bearing. For dx 3 and dy -4 it is acos(0.6) = 0.927, the bearing is 1.571 - 0.927 = 0.644,
    // and the last threshold below that is 0.196, so the result is "tr". The zero cases above keep
    // the division from meeting a zero length.
    const float e = std::acos(std::fabs(fx) / std::sqrt(fx * fx + fy * fy));
    constexpr float kQuarter = 1.5707964f;
    constexpr float kThreeQuarters = 4.712389f;
    float bearing;
    if (dy < 0) {
        bearing = dx > 0 ? kQuarter - e : kThreeQuarters + e;
    } else {
        bearing = dx > 0 ? kQuarter + e : kThreeQuarters - e;
    }
    const char* orientation = kThresholds[0].orientation;
    for (const Threshold& threshold : kThresholds) {
        if (threshold.radians < bearing) {
            orientation = threshold.orientation;
        }
    }
    return orientation;
}

void QCMoveItem::OrientTo(int dx, int dy) {
    const std::string orientation = OrientationOf(dx, dy);
    // A step of 0, 0 has no direction, so the walker keeps its last facing.
    if (!orientation.empty()) {
        SetOrientation(orientation, true);
    }
}

void QCMoveItem::SetTrail(bool on, float fadeRate, float interval) {
    if (!on) {
        trailOn = false;
        return;
    }
    if (!trailOn) {
        // The timer restarts only when the trail goes from off to on, so repeated calls with new
        // values don't delay the next ghost.
        trailTimer = 0.0f;
    }
    trailOn = true;
    trailInterval = interval;
    trailFadeRate = fadeRate;
}

void QCMoveItem::DropTrailGhosts() {
    for (auto& part : parts) part->AddTrailGhost();
}

// Gives each part three points on the walker's base line: at 300, 200 they are 280, 300 and 320,
// all at height 200. It must follow each change of posX or posY.
void QCMoveItem::UpdateOrderPoints() {
    for (auto& part : parts) {
        part->orderPoints[0] = Dovra::IntPoint(posX - 20, posY);
        part->orderPoints[1] = Dovra::IntPoint(posX, posY);
        part->orderPoints[2] = Dovra::IntPoint(posX + 20, posY);
    }
}

void QCMoveItem::ClearTargets() {
    // Emptied first, so a marker that reports back cannot reach a half-cleared queue.
    std::deque<QCPickItem*> cleared;
    cleared.swap(targets);
    for (QCPickItem* target : cleared) target->HideClickMarker();
}

void QCMoveItem::MarkZOrderDirty() {
    if (GameBoardInstance != nullptr) {
        GameBoardInstance->zOrderDirty = true;
    }
}

void QCMoveItem::ServeTarget() {
    // The caller makes sure the queue isn't empty.
    QCPickItem* target = targets.front();
    if (currentPoint == target->name) {
        OnEvent(EVENT_TARGET_REACHED);
        int context = 0;
        // Both sides are asked first with true, and only if both agree do the calls with false
        // follow, sharing one context value. The walker isn't asked if the target refuses. A
        // refusal drops the whole queue, not just this target.
        if (target->Interact(this, true, &context) && Interact(target, true, &context)) {
            target->Interact(this, false, &context);
            Interact(target, false, &context);
            target->ResetClicks();
            target->HideClickMarker();
            // The handshake may have changed the queue: the served target leaves it once.
            auto served = std::find(targets.begin(), targets.end(), target);
            if (served != targets.end()) {
                targets.erase(served);
            }
        } else {
            // Clicks are reset first, because ClearTargets empties the queue that this loop needs.
            for (QCPickItem* queued : targets) queued->ResetClicks();
            ClearTargets();
        }
    } else if (!WalkTo(target->name, GetMoveSpeed())) {
        ClearTargets();
    }
    MarkZOrderDirty();
}

void QCMoveItem::Update() {
    QCItem::Update();
    const float dt = FrameSeconds;
    if (walking) {
        int x = 0;
        int y = 0;
        int stepX = 0;
        int stepY = 0;
        walking = navigator != nullptr && navigator->Advance(dt, x, y, stepX, stepY);
        if (navigator != nullptr) {
            OrientTo(stepX, stepY);
            // The position is taken over even when Advance has just returned false, so Advance has
            // to fill in the coordinates on its last call too.
            posX = x;
            posY = y;
            UpdateOrderPoints();
        }
        MarkZOrderDirty();
    }
    if (!targets.empty() && !IsBusy()) {
        ServeTarget();
    }
    AfterUpdate();
    // Runs with the trail off as well, so ghosts already dropped go on fading.
    for (auto& part : parts) part->AgeTrailGhosts(trailFadeRate * dt);
    if (trailOn) {
        trailTimer += dt;
        if (trailTimer >= trailInterval) {
            DropTrailGhosts();
            // Set to 0 rather than reduced by the interval: with 0.1 and frames of 0.04 a ghost
            // drops on the third frame, at 0.12, and the extra 0.02 is lost.
            trailTimer = 0.0f;
        }
    }
}
