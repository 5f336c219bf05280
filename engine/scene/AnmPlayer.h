#pragma once
// The animation player of one item part: an ANM animation set (engine/scene/AnmSet.h) and the
// animation of it that plays, run on a private effect timer whose controls turn the timer's
// progress into a frame index, report the end of the animation and hold it at a requested stop
// frame.
//
// Rules kept here:
// - Names: an exact animation name always wins; otherwise the name is a group whose members are
//   the animations "<name>01", "<name>02", ... up to the first number missing (at most 09), built
//   once per name, and a random member plays (RandomInt over the members).
// - Timing: an animation lasts frame count / frames per second seconds (0 for one frame or a rate
//   of 0, which never runs). Play mode 0 loops (a cycle timer), 1 plays once forward, 2 once
//   backward (usual timers). The timer moves by FrameSeconds per Update, or, while the phase is
//   locked, forward to the locked share of the duration.
// - Frames: frame = trunc((count - 1) x progress) on every pass; a backward animation runs from the
//   last frame to frame 0. The frame handed out is always kept inside 0 .. count - 1.
// - End: a once animation reports finished once, when its timer reaches the animation's end (the
//   duration going forward, time 0 going backward), and stays on its last shown frame. A loop
//   never reports it unless a stop frame is set.
// - Stop frame: when the timer passes stop frame / fps, the frame shows the stop frame, the next
//   Update holds the animation (state Held, timer stopped) one frame later in time and reports
//   finished; Resume continues from there.
// - States: None (nothing started), Playing, Held (paused or at a stop frame), Stopped.
// - Stop tells the owner that the animation ended when its timer was running; the owner hears it
//   after the player has rewound, so the owner may start another animation from there.
// - Images: an animation's image is acquired through the application's shared images when it is
//   started (nothing without an application).
// - Loaded on a loading thread; played, updated and drawn on the main thread.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/AnmSet.h"

class QCEffect;
class QCTimer;

namespace AnmPlayerState {
enum : int { None = 0, Playing = 1, Held = 2, Stopped = 3 };
}

// Whoever a player reports to when Stop ends an animation whose timer ran.
class AnmPlayerOwner {
public:
    virtual void OnAnimationStopped() = 0;

protected:
    ~AnmPlayerOwner() = default;
};

class AnmPlayer {
public:
    // The ids of the timer's controls.
    static constexpr int FRAME_CONTROL = 0;
    static constexpr int END_CONTROL = 1;
    static constexpr int STOP_FRAME_CONTROL = 2;
    // The index of the timer in the private effect.
    static constexpr int TIMER_INDEX = 1;

    explicit AnmPlayer(AnmPlayerOwner* owner);
    ~AnmPlayer();
    AnmPlayer(const AnmPlayer&) = delete;
    AnmPlayer& operator=(const AnmPlayer&) = delete;

    // Loads "anm\<set name>.anm" through the archive helpers. False when the file cannot be read
    // or is damaged (ErrorText says why); the player then holds no set and plays nothing. A
    // reload restarts the animation of the same index in the new set.
    bool Load(const std::string& setName);
    bool LoadPath(const std::string& path);
    const std::string& ErrorText() const { return error_; }

    // Index of the first animation of that exact name; -1 when none.
    int FindAnimation(const std::string& name) const;
    // Plays an animation or a random member of the group of that name; false (nothing changes)
    // without a set, with an empty name or when neither exists. Without keep time the current
    // animation stops first and the new one starts from its beginning.
    bool Play(const std::string& name, bool keepTime);
    // -1 when the group was never built or is empty; else one of its members at random.
    int PickGroupMember(const std::string& group) const;
    // Switches to a random member of the group at the current time; the state stays.
    void PlayRandomVariant(const std::string& group);
    void Start(int index, bool keepTime);
    // Holds at the frame (frame <= the current animation's frame count); else nothing.
    void SetStopFrame(int frame);
    void ClearStopFrame();
    bool Stop();
    // Playing -> Held (timer stopped); false otherwise.
    bool Pause();
    // Held -> Playing (timer running); false otherwise.
    bool Resume();
    // Advances the animation by one play frame; true once when it finished or reached its stop
    // frame.
    bool Update();

    // While locked, each Update moves the timer forward to `phase` (0 to 1) of the duration.
    void LockPhase(bool locked, float phase) {
        phaseLocked_ = locked;
        targetPhase_ = phase;
    }
    bool PhaseLocked() const { return phaseLocked_; }
    float LockedPhase() const { return targetPhase_; }

    // The current animation while playing or held, else null.
    AnmAnimation* GetAnimation();
    // The current frame while playing or held; false otherwise (or when it has no frames).
    bool GetFrame(AnmFrame& frame) const;
    // count / fps of the current animation; 0 without one or with a rate of 0.
    float GetLength() const;

    int State() const { return state_; }
    int Index() const { return index_; }
    int FrameIndex() const { return frame_; }
    int StopFrame() const { return stopFrame_; }
    bool HasSet() const { return set_ != nullptr; }
    AnmSet* Set() { return set_.get(); }
    QCTimer* Timer() const;

private:
    void SetControl(int id, int kind, float start, float end, bool active);

    std::unique_ptr<AnmSet> set_;
    int index_ = -1;
    std::map<std::string, std::vector<int>> groups_;
    int state_ = AnmPlayerState::None;
    int frame_ = 0;
    std::unique_ptr<QCEffect> timerEffect_;
    AnmPlayerOwner* owner_;
    bool finished_ = false;
    int stopFrame_ = -1;
    bool phaseLocked_ = false;
    float targetPhase_ = 0.0f;
    std::string error_;
};

// Acquires the animation's image through the application's shared images unless it holds one
// already (a failed load is not retried); nothing without an application.
void AcquireAnimationImage(AnmAnimation& animation);
