#pragma once
// The scene item that walks: it stands on a named point of its walk graph, walks routes at its
// person's speed, turns to one of eight orientations on the way, serves a queue of clicked pick
// items one after the other, and can leave a trail of fading afterimages.
//
// Rules kept here:
// - The navigator is the play board's one stored under the item's name (taken at activation);
//   the person is the definition of the same name. The walker owns neither, nor its targets.
// - The current point becomes the destination as soon as a walk starts.
// - Each frame: the item's own update; the walk advances by FrameSeconds (position, orientation
//   from the step, order points); then, when idle, at most one target: at its point the walker
//   gets OnEvent(EVENT_TARGET_REACHED) and the two items' Interact handshake runs (test both, then
//   do both, sharing one int); a refusal resets and drops every queued target; elsewhere the
//   walker walks there, and a walk that cannot start drops every queued target.
// - Orientation: the bearing of the step, clockwise from screen-up in single precision, against
//   the thresholds at 11.25 + k * 22.5 / 67.5 degrees; a bearing exactly on a threshold keeps the
//   orientation below it; a step (0, 0) keeps the orientation.
// - Trail: afterimages fade by the fade rate each second, also while the trail is off; while it
//   is on, each part drops one when the timer reaches the interval.
// - Loaded on the level-loading thread; everything else on the main thread.

#include <deque>
#include <string>

#include "engine/scene/QCItem.h"

class QCPickItem;
class WalkNavigator;
struct PersonDef;

class QCMoveItem : public QCItem {
public:
    QCMoveItem();
    ~QCMoveItem() override;

    void Activate(bool on) override;
    bool IsMovable() const override { return true; }
    bool IsMoving() const override { return walking; }
    bool IsBusy() const override { return walking || HasPendingEvent(); }
    // The item, then "start_point": current point := start point := its value.
    void Load(const XmlNode& node) override;
    void Update() override;

    virtual void BindPersonDef();
    // Appends the target and shows one of its click markers; null does nothing.
    virtual void QueueTarget(QCPickItem* target);
    // Stores the item and returns the previous one, whose clicks are reset.
    virtual QCPickItem* SetHeldItem(QCPickItem* item);
    // Stands on the point when the working graph has it; otherwise nothing changes.
    virtual void PlaceAt(const std::string& point);
    // Called at the end of every update.
    virtual void AfterUpdate() {}
    // The person's speed; 0 without a person.
    virtual float GetMoveSpeed() const;

    // Starts a walk to the point; false when inactive, already there, or no route leads there.
    bool WalkTo(const std::string& point, float speed);
    // Turns to the orientation of the step (screen pixels, y down).
    void OrientTo(int dx, int dy);
    void SetTrail(bool on, float fadeRate, float interval);
    void DropTrailGhosts();
    // Every part's order points := (x - 20, y), (x, y), (x + 20, y) at the item's position.
    void UpdateOrderPoints();
    // Hides one click marker per queued target and empties the queue.
    void ClearTargets();

    // The orientation of a step; empty for (0, 0).
    static std::string OrientationOf(int dx, int dy);

    std::string currentPoint;
    std::string startPoint;
    bool walking = false;
    const PersonDef* person = nullptr;
    WalkNavigator* navigator = nullptr;
    bool trailOn = false;
    float trailInterval = 0.0f;
    float trailFadeRate = 0.0f;
    float trailTimer = 0.0f;
    std::deque<QCPickItem*> targets;
    QCPickItem* heldItem = nullptr;

private:
    void ServeTarget();
    static void MarkZOrderDirty();
};
