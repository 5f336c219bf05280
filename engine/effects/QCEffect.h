#pragma once
// An effect: timers whose controls call effect functions, named messages that start, stop, pause
// or resume those timers or call a function when the owner sends an event, and a table of
// parameters through which the functions reach the owner's state.
//
// Rules kept here:
// - Definitions come from "cfg\effect.xml" (EffectDefinitions.h); CreateEffect builds a new,
//   independent instance from the definition of that name each time.
// - Timers read from a definition get the indices 0, 1, 2, … in document order; their "name"
//   only links messages to them while loading (a later timer of the same name takes it over).
// - Messages keep document order among equal names. SendEvent runs every enabled message of the
//   name, then advances the timers by 0 seconds so that whatever lies at a timer's start fires in
//   the same call; it answers false only when no message bears the name (owners then show or hide
//   themselves).
// - Parameters are pointer-sized values keyed by EffectParamId; they point into the owner or are
//   plain integers; the effect owns none of them.
// - Created on any loading thread, driven only on the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/base/XmlAccess.h"
#include "engine/effects/EffectFunctions.h"
#include "engine/effects/QCTimer.h"

class QCIEffect;

// The keys of the parameter table.
namespace EffectParamId {
enum : int {
    FrameIndex = 1,    // animation player: the current frame index (int*)
    AnimRecord = 2,    // animation player: the current animation record
    Offset = 3,        // widget: its offset pair (int x, int y); animation player: finished flag
    ScalePoint = 5,    // widget: its scale-point pair
    Widget = 6,        // widget: the QCCandyWidget itself
    TargetList = 7,    // widget: the offset and scale-point pairs of its named children
    PartTable = 256,   // item, item part: the ItemPartParamTable
    VisibleFlag = 257, // item, item part: the visible flag (bool*)
    Particles0 = 258,  // particle functions: up to four ParticleSystem* (258..261)
    Graphics = 262,    // the Graphics of the drawing in progress ("render_ps")
    EmitterX = 263,    // item part: the particle emitter position, as integers
    EmitterY = 264,
    Orientation = 265, // item part: its orientation name
    Mirror = 266,      // item part: its mirror flag (bool*)
};
}

namespace EffectCommand {
enum : int { None = 0, Stop = 1, Start = 2, Resume = 3, Pause = 4, Call = 5 };
}

struct EffectMessage {
    QCTimer* timer = nullptr; // a timer of the same effect, not owned
    int command = EffectCommand::None;
    bool enabled = true;
    EffectFunction function = nullptr; // for "call"
};

class QCEffect {
public:
    QCEffect() = default;
    virtual ~QCEffect();
    QCEffect(const QCEffect&) = delete;
    QCEffect& operator=(const QCEffect&) = delete;

    // Reads an "effect" element: "timers/timer" and "messages/message".
    void Load(const XmlNode& element);
    // Ticks every running timer that has not finished, in index order.
    void Update(float seconds);
    bool SendEvent(const std::string& name);
    void SetMessageEnabled(const std::string& name, bool enabled);
    // True when at least one message bears the name and every one of them is enabled.
    bool IsMessageEnabled(const std::string& name) const;
    bool HasMessage(const std::string& name) const;

    QCTimer* GetTimer(int index) const;
    // False when the index is taken (nothing changes); else a new stopped timer is stored there.
    bool AddTimer(int index);

    void* GetParam(int key) const;
    intptr_t GetParamInt(int key) const { return reinterpret_cast<intptr_t>(GetParam(key)); }
    void SetParam(int key, void* value) { params_[key] = value; }
    void SetParamInt(int key, intptr_t value) { params_[key] = reinterpret_cast<void*>(value); }
    void RemoveParam(int key) { params_.erase(key); }

    QCIEffect* Owner() const { return owner_; }
    void SetOwner(QCIEffect* owner) { owner_ = owner; }
    bool IsAlive() const { return alive_; }
    size_t TimerCount() const { return timers_.size(); }

private:
    bool alive_ = true;
    std::map<int, std::unique_ptr<QCTimer>> timers_;
    std::map<int, void*> params_;
    QCIEffect* owner_ = nullptr;
    std::multimap<std::string, EffectMessage> messages_;
};

// A new effect from the definition of that name in "cfg\effect.xml"; null when the definitions
// are missing or none bears the name. The caller sets the parameters and the owner.
std::unique_ptr<QCEffect> CreateEffect(const std::string& name);
