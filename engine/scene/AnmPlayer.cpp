/*
 * Turns timer progress into frame numbers for one animation of a set. Play resolves a name to an
 * index, Start loads that animation's length, direction and controls into the private timer, and
 * Update steps the timer, whose callbacks write frame_ and finished_ through addresses stored as
 * effect parameters. GetFrame then clamps frame_ and has the set decode the rectangle. state_
 * decides whether Update moves anything, while index_, the cached groups and the frames parameter
 * refer to the loaded set and must change along with it.
 */
#include "engine/scene/AnmPlayer.h"

#include <cstdio>

#include "engine/base/EngineHelpers.h"
#include "engine/effects/GameClock.h"
#include "engine/effects/QCEffect.h"
#include "engine/effects/QCTimer.h"
#include "framework/core/DovraAppBase.h"

namespace {

// The parameters of the private timer effect.
constexpr int FRAME_PARAM = EffectParamId::FrameIndex;
constexpr int FRAMES_PARAM = EffectParamId::AnimRecord;
constexpr int FINISHED_PARAM = 3;

// Range control over the whole animation: the frame follows the timer's progress.
int AnmFrameCallback(void* argument) {
    auto* call = static_cast<EffectFrame*>(argument);
    // The parameters are addresses: this one leads to the player's frame_, and the next to the
    // frames header inside the loaded set, which is null while no animation is started.
    auto* frame = static_cast<int*>(call->effect->GetParam(FRAME_PARAM));
    auto* frames = static_cast<const AnmFrames*>(call->effect->GetParam(FRAMES_PARAM));
    // With 10 frames, progress 0.5 gives 9 x 0.5 = 4.5, so frame 4; frame 9 appears when the
    // progress reaches 1. An empty animation is left out because count - 1 would be negative.
    if (frame != nullptr && frames != nullptr && frames->count > 0) {
        *frame = static_cast<int>(static_cast<float>(frames->count - 1) * call->value);
    }
    return 1;
}

// Point control at the animation's end.
int AnmEndCallback(void* argument) {
    auto* call = static_cast<EffectFrame*>(argument);
    // The flag stays set until Update reads and clears it.
    if (auto* finished = static_cast<bool*>(call->effect->GetParam(FINISHED_PARAM))) {
        *finished = true;
    }
    return 1;
}

// Point control at the stop frame: the frame is the one the timer's time reached in this step.
int AnmStopFrameCallback(void* argument) {
    auto* call = static_cast<EffectFrame*>(argument);
    if (auto* finished = static_cast<bool*>(call->effect->GetParam(FINISHED_PARAM))) {
        *finished = true;
    }
    auto* frame = static_cast<int*>(call->effect->GetParam(FRAME_PARAM));
    auto* frames = static_cast<const AnmFrames*>(call->effect->GetParam(FRAMES_PARAM));
    // At 10 frames per second a time of 0.57 gives 5.7, so frame 5.
    if (frame != nullptr && frames != nullptr) {
        *frame = static_cast<int>(static_cast<float>(frames->fps) * call->value);
    }
    return 1;
}

EffectFunction ControlFunction(int id) {
    switch (id) {
    case AnmPlayer::FRAME_CONTROL:
        return AnmFrameCallback;
    case AnmPlayer::END_CONTROL:
        return AnmEndCallback;
    default:
        return AnmStopFrameCallback;
    }
}

// Seconds at which a frame starts; 0 for a rate of 0 (such an animation never runs).
float FrameTime(int frame, int fps) {
    return fps != 0 ? static_cast<float>(frame) / static_cast<float>(fps) : 0.0f;
}

} // namespace

void AcquireAnimationImage(AnmAnimation& animation) {
    if (animation.image.Entry() != nullptr || Dovra::AppInstance == nullptr) {
        return;
    }
    animation.image = Dovra::AppInstance->AcquireSharedImage(animation.imageFile, "", nullptr);
}

// The timer starts with length 0 and stopped, and its three controls are added inactive, so that
// later calls have only to update them by id. The effect keeps the addresses of frame_ and
// finished_, which is why a player must stay at one place in memory; copying is deleted in the
// class.
AnmPlayer::AnmPlayer(AnmPlayerOwner* owner)
    : timerEffect_(std::make_unique<QCEffect>()), owner_(owner) {
    timerEffect_->AddTimer(TIMER_INDEX);
    TimerSettings settings;
    settings.flags = TimerFlag::Length | TimerFlag::Direction | TimerFlag::Type;
    settings.ftime = 0.0f;
    settings.direction = TimerDirection::Forward;
    settings.type = TimerType::Usual;
    settings.run = false;
    Timer()->SetSettings(settings);
    for (int id : {FRAME_CONTROL, END_CONTROL, STOP_FRAME_CONTROL}) {
        TimerControl control;
        // The frame control works over a stretch of time, the other two at a single moment.
        control.kindFlags =
                (id == FRAME_CONTROL ? TimerControlKind::Range : TimerControlKind::Point) |
                TimerControlKind::FunctionValid;
        control.id = id;
        control.function = ControlFunction(id);
        control.effect = timerEffect_.get();
        control.active = false;
        Timer()->AddControl(control);
    }
    timerEffect_->SetParam(FRAME_PARAM, &frame_);
    timerEffect_->SetParam(FRAMES_PARAM, nullptr);
    timerEffect_->SetParam(FINISHED_PARAM, &finished_);
}

// Defined here because the header only declares QCEffect, and unique_ptr needs the complete type
// to delete it.
AnmPlayer::~AnmPlayer() = default;

QCTimer* AnmPlayer::Timer() const { return timerEffect_->GetTimer(TIMER_INDEX); }

// Describes the whole control again, callback and effect included, since a fresh TimerControl
// carries none of the values given in the constructor.
void AnmPlayer::SetControl(int id, int kind, float start, float end, bool active) {
    TimerControl control;
    control.kindFlags = kind;
    control.id = id;
    control.startTime = start;
    control.endTime = end;
    control.function = ControlFunction(id);
    control.effect = timerEffect_.get();
    control.active = active;
    Timer()->UpdateControl(control);
}

bool AnmPlayer::Load(const std::string& setName) { return LoadPath("anm\\" + setName + ".anm"); }

bool AnmPlayer::LoadPath(const std::string& path) {
    frame_ = 0;
    auto loaded = std::make_unique<AnmSet>();
    // The new set is loaded beside the old one, which stays whole until the outcome is known.
    if (!loaded->LoadFile(path)) {
        // Nothing of the old set stays reachable: the controls would read its records.
        error_ = loaded->ErrorText();
        ClearStopFrame();
        Timer()->EnableControl(FRAME_CONTROL, false);
        Timer()->EnableControl(END_CONTROL, false);
        Timer()->SetRunning(false);
        Timer()->Reset();
        set_.reset();
        groups_.clear();
        index_ = -1;
        state_ = AnmPlayerState::None;
        timerEffect_->SetParam(FRAMES_PARAM, nullptr);
        return false;
    }
    error_.clear();
    // This pointer leads into the old set, which the next assignment destroys. Until Start sets a
    // new one, the callbacks find null and leave the frame alone.
    timerEffect_->SetParam(FRAMES_PARAM, nullptr);
    set_ = std::move(loaded);
    // The cached groups hold indices into the old set, so they have to be built again from the new
    // one.
    groups_.clear();
    Timer()->EnableControl(STOP_FRAME_CONTROL, false);
    stopFrame_ = -1;
    // An index that was valid before may not exist now: index 7 in a new set of 5 animations
    // becomes -1, and Start below then returns at once.
    if (index_ >= set_->Count()) {
        index_ = -1;
        state_ = AnmPlayerState::None;
    }
    Start(index_, false);
    return true;
}

int AnmPlayer::FindAnimation(const std::string& name) const { return set_ ? set_->Find(name) : -1; }

bool AnmPlayer::Play(const std::string& name, bool keepTime) {
    if (!set_ || name.empty()) {
        return false;
    }
    int index = FindAnimation(name);
    if (index < 0) {
        // A group without members is cached too, so asking again for an unknown name skips the
        // numbered searches.
        if (groups_.find(name) == groups_.end()) {
            std::vector<int>& members = groups_[name];
            // For "walk" with walk01, walk02 and walk04 the group gets two members, because the
            // search ends at walk03.
            for (int i = 1; i <= 9; ++i) {
                char member[300];
                // The size limit cuts a very long name short instead of writing past the buffer.
                std::snprintf(member, sizeof member, "%s%02d", name.c_str(), i);
                int found = FindAnimation(member);
                if (found < 0) {
                    break;
                }
                members.push_back(found);
            }
        }
        index = PickGroupMember(name);
        if (index < 0) {
            return false;
        }
    }
    if (!keepTime) {
        // Stop can call the owner, which may start something else or load another set. Start
        // therefore checks the index against the set present at that time, and replaces whatever
        // the owner started.
        Stop();
    }
    Start(index, keepTime);
    // Set after Start, because Stop leaves the state at Stopped. An animation without a length
    // also counts as playing: its timer stands still and GetFrame keeps handing out a frame.
    state_ = AnmPlayerState::Playing;
    return true;
}

int AnmPlayer::PickGroupMember(const std::string& group) const {
    auto it = groups_.find(group);
    if (it == groups_.end() || it->second.empty()) {
        return -1;
    }
    const std::vector<int>& members = it->second;
    // A single member is returned without drawing a random number.
    if (members.size() == 1) {
        return members[0];
    }
    return members[static_cast<size_t>(RandomInt(0, static_cast<int>(members.size()) - 1))];
}

// Looks just at groups that Play has already built; for another name it does nothing.
void AnmPlayer::PlayRandomVariant(const std::string& group) {
    int index = PickGroupMember(group);
    if (index >= 0) {
        Start(index, true);
    }
}

// Leaves state_ to its callers: Play sets it to Playing afterwards, while LoadPath and
// PlayRandomVariant keep what it was.
void AnmPlayer::Start(int index, bool keepTime) {
    if (index < 0 || !set_ || index >= set_->Count()) {
        return;
    }
    QCTimer* timer = Timer();
    double saved = 0.0;
    if (keepTime) {
        // Read before the timer gets its new settings, and put back after them.
        saved = timer->Time();
    } else {
        frame_ = 0;
    }
    AnmAnimation& animation = set_->Animation(index);
    AcquireAnimationImage(animation);

    const float duration = animation.Duration();
    // A time beyond the new animation falls back to 0: 1.5 s carried into a 0.8 s animation
    // restarts it, while 0.5 s is kept.
    if (keepTime && duration < saved) {
        saved = 0.0;
    }
    const int mode = animation.frames.playMode;
    const bool backward = mode == AnmPlayMode::OnceBackward;
    TimerSettings settings;
    settings.flags = TimerFlag::Length | TimerFlag::Direction | TimerFlag::Type;
    settings.ftime = duration;
    settings.direction = backward ? TimerDirection::Backward : TimerDirection::Forward;
    // Only play mode 0 cycles. A mode outside the three known ones plays once forward, as it
    // matches neither test.
    settings.type = mode == AnmPlayMode::Loop ? TimerType::Cycle : TimerType::Usual;
    settings.run = duration > 0.0f;
    timer->SetSettings(settings);
    if (keepTime) {
        timer->SetTime(saved);
    }

    SetControl(FRAME_CONTROL, TimerControlKind::Range, 0.0f, duration, duration > 0.0f);
    // The end of a backward animation is time 0, where its timer finishes.
    const float end = backward ? 0.0f : duration;
    SetControl(END_CONTROL, TimerControlKind::Point, end, end,
               settings.type != TimerType::Cycle && animation.frames.count > 1 && duration > 0.0f);
    // The record is read in place, not copied, so the pointer is good only as long as the set is
    // loaded.
    timerEffect_->SetParam(FRAMES_PARAM, &animation.frames);
    index_ = index;
}

void AnmPlayer::SetStopFrame(int frame) {
    if (!set_ || index_ < 0 || index_ >= set_->Count()) {
        return;
    }
    const AnmFrames& frames = set_->Animation(index_).frames;
    // A frame equal to the count is accepted and lies at the very end: frame 20 of 20 at 10 per
    // second is at 2.0 s. GetFrame later brings such an index back to 19.
    if (frame > frames.count) {
        return;
    }
    const float at = FrameTime(frame, frames.fps);
    SetControl(STOP_FRAME_CONTROL, TimerControlKind::Point, at, at, true);
    stopFrame_ = frame;
}

void AnmPlayer::ClearStopFrame() {
    Timer()->EnableControl(STOP_FRAME_CONTROL, false);
    stopFrame_ = -1;
}

bool AnmPlayer::Stop() {
    if (state_ != AnmPlayerState::Playing && state_ != AnmPlayerState::Held) {
        return false;
    }
    QCTimer* timer = Timer();
    ClearStopFrame();
    // Must be read before the timer is stopped below. An animation held by Pause has a stopped
    // timer already, so ending it does not reach the owner.
    const bool wasRunning = timer->IsRunning();
    state_ = AnmPlayerState::Stopped;
    timer->EnableControl(FRAME_CONTROL, false);
    timer->EnableControl(END_CONTROL, false);
    timer->SetRunning(false);
    timer->Reset();
    // Comes last, with the state already Stopped: a Stop called from inside the callback returns
    // false at once, and an animation started there is not undone by the steps above.
    if (wasRunning && owner_ != nullptr) {
        owner_->OnAnimationStopped();
    }
    return true;
}

bool AnmPlayer::Pause() {
    if (state_ != AnmPlayerState::Playing) {
        return false;
    }
    state_ = AnmPlayerState::Held;
    Timer()->SetRunning(false);
    return true;
}

bool AnmPlayer::Resume() {
    if (state_ != AnmPlayerState::Held) {
        return false;
    }
    state_ = AnmPlayerState::Playing;
    // An animation without a length has a timer that never runs.
    Timer()->SetRunning(Timer()->Length() > 0.0f);
    return true;
}

bool AnmPlayer::Update() {
    if (state_ != AnmPlayerState::Playing) {
        return false;
    }
    QCTimer* timer = Timer();
    float step = FrameSeconds;
    if (phaseLocked_) {
        // Always forward, onto the locked share of the duration.
        double length = timer->Length();
        double difference = targetPhase_ * length - timer->Time();
        // With length 2.0, phase 0.25 and time 1.8 the target is 0.5 and the difference -1.3;
        // adding the length gives a step of 0.7, which carries a loop through its end to 0.5.
        if (difference < 0.0) {
            difference += length;
        }
        step = static_cast<float>(difference);
    }
    timerEffect_->Update(step);
    if (stopFrame_ != -1 && finished_ && set_ && index_ >= 0) {
        const AnmFrames& frames = set_->Animation(index_).frames;
        // Stop frame 5 at 10 frames per second leaves the timer at 0.6 s. This must come before
        // ClearStopFrame, which sets stopFrame_ to -1.
        timer->SetTime(FrameTime(stopFrame_ + 1, frames.fps));
        ClearStopFrame();
        state_ = AnmPlayerState::Held;
        timer->SetRunning(false);
    }
    // Taking the flag and clearing it makes one finish give one true result.
    const bool finished = finished_;
    finished_ = false;
    return finished;
}

AnmAnimation* AnmPlayer::GetAnimation() {
    if ((state_ != AnmPlayerState::Playing && state_ != AnmPlayerState::Held) || !set_ ||
        index_ < 0 || index_ >= set_->Count()) {
        return nullptr;
    }
    return &set_->Animation(index_);
}

bool AnmPlayer::GetFrame(AnmFrame& frame) const {
    if ((state_ != AnmPlayerState::Playing && state_ != AnmPlayerState::Held) || !set_ ||
        index_ < 0 || index_ >= set_->Count()) {
        return false;
    }
    const AnmAnimation& animation = set_->Animation(index_);
    const int count = animation.frames.count;
    if (count <= 0) {
        return false;
    }
    // A fast backward pass or a stop frame at the count can put the index one past either end.
    int index = frame_ < 0 ? 0 : frame_;
    index = index >= count ? count - 1 : index;
    frame = set_->Frame(animation, index);
    return true;
}

// Asks for a chosen animation, not a playing one, so it still answers after Stop. An animation of
// one frame gives 0, because parsing sets its rate to 0.
float AnmPlayer::GetLength() const {
    if (!set_ || index_ < 0 || index_ >= set_->Count()) {
        return 0.0f;
    }
    const AnmFrames& frames = set_->Animation(index_).frames;
    return FrameTime(frames.count, frames.fps);
}
