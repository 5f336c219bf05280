/*
 * Moves a time value along a timeline and calls the functions of the controls it passes. Tick
 * splits a step into periods, Advance moves time_ and handles the end, and FireControls compares
 * the pass with the stored controls and makes the calls. A called function may come back into the
 * timer, so interrupted_ and finished_ are tested again between passes. Load leaves running_
 * alone, so a freshly loaded timer moves only once SetSettings or SetRunning starts it.
 */
#include "engine/effects/QCTimer.h"

#include <cstring>
#include <utility>

#include "engine/effects/QCEffect.h"
#include "platform/win32/CodePage.h"

namespace {

// Attribute texts of timers and controls: at most 127 characters.
constexpr int NAME_SIZE = 128;

// The buffer is emptied first because Load uses one buffer for several attributes.
bool ReadName(const XmlNode& node, const char16_t* attribute, char (&text)[NAME_SIZE]) {
    text[0] = '\0';
    return XmlGetAttrString(node, attribute, text, NAME_SIZE, win32::CP_ACP);
}

} // namespace

QCTimer::QCTimer(QCEffect* owner) : effect_(owner) {}

QCTimer::~QCTimer() {
    controls_.clear();
    queue_.clear();
}

void QCTimer::Load(const XmlNode& element) {
    char text[NAME_SIZE];
    if (ReadName(element, u"type", text)) {
        if (std::strcmp(text, "usual") == 0) {
            type_ = TimerType::Usual;
        } else if (std::strcmp(text, "self_destructive") == 0) {
            type_ = TimerType::SelfDestructive;
        } else if (std::strcmp(text, "cycle") == 0) {
            type_ = TimerType::Cycle;
        } else if (std::strcmp(text, "ping_pong") == 0) {
            type_ = TimerType::PingPong;
        }
    }
    // Read before the direction, because a backward timer starts at ftime_.
    XmlGetAttrFloat(element, u"ftime", ftime_);
    if (ReadName(element, u"direction", text)) {
        if (std::strcmp(text, "forward") == 0) {
            direction_ = TimerDirection::Forward;
            time_ = 0.0;
            legForward_ = true;
        } else if (std::strcmp(text, "backward") == 0) {
            direction_ = TimerDirection::Backward;
            time_ = ftime_;
            legForward_ = false;
        }
    }

    XmlNodeList list = element.selectNodes(u"control");
    long count = list.length();
    for (long i = 0; i < count; ++i) {
        XmlNode node = list.item(i);
        TimerControl control;
        XmlGetAttrInt(node, u"id", control.id);
        XmlGetAttrFloat(node, u"starttime", control.startTime);
        XmlGetAttrFloat(node, u"endtime", control.endTime);
        if (ReadName(node, u"function", text)) {
            control.function = FindEffectFunction(text, EffectArg::Frame);
            if (control.function != nullptr) {
                // AddControl drops the function of a record without this bit. A control without a
                // function is still stored; its calls are gathered and then skipped.
                control.kindFlags |= TimerControlKind::FunctionValid;
            }
        }
        if (ReadName(node, u"type", text)) {
            if (std::strcmp(text, "point") == 0) {
                control.kindFlags |= TimerControlKind::Point;
            } else if (std::strcmp(text, "range") == 0) {
                control.kindFlags |= TimerControlKind::Range;
            }
        }
        control.effect = effect_;
        control.userValue = 0;
        XmlGetAttrBool(node, u"active", control.active);
        AddControl(control);
    }
}

// The flags guard only length, type and direction. The run state and the skipping of whole periods
// are taken from every record, so a caller changing one setting must fill in both. finished_ is
// not touched: a finished timer given a new length stands still until Reset.
void QCTimer::SetSettings(const TimerSettings& s) {
    skipWholePeriods_ = (s.flags & TimerFlag::SkipWholePeriods) != 0;
    if (s.flags & TimerFlag::Length) {
        ftime_ = s.ftime;
        interrupted_ = true;
        time_ = 0.0;
    }
    if (s.flags & TimerFlag::Type) {
        type_ = s.type;
    }
    if (s.flags & TimerFlag::Direction) {
        direction_ = s.direction;
        legForward_ = direction_ == TimerDirection::Forward;
    }
    // A timer without a positive length is never started this way.
    running_ = s.run && ftime_ > 0.0f;
    // Applies whichever flags were set: for a backward timer of length 2 at time 0.5, a call that
    // only sets run puts the time back to 2.
    if (direction_ == TimerDirection::Backward) {
        time_ = ftime_;
    }
}

// The caller's flags choose which fields are filled. The skip bit is added when it is on here but
// never removed, so it should arrive clear.
void QCTimer::GetSettings(TimerSettings& s) const {
    if (skipWholePeriods_) {
        s.flags |= TimerFlag::SkipWholePeriods;
    }
    if (s.flags & TimerFlag::Length) {
        s.ftime = ftime_;
    }
    if (s.flags & TimerFlag::Direction) {
        s.direction = direction_;
    }
    if (s.flags & TimerFlag::Type) {
        s.type = type_;
    }
    s.run = running_;
}

void QCTimer::Reset() {
    time_ = direction_ == TimerDirection::Backward ? ftime_ : 0.0;
    finished_ = false;
}

// Duplicate ids are accepted. The lookups below stop at the first match, so a second control with
// the same id is out of their reach until the first is removed.
bool QCTimer::AddControl(const TimerControl& control) {
    TimerControl copy = control;
    if ((copy.kindFlags & TimerControlKind::FunctionValid) == 0) {
        copy.function = nullptr;
    }
    // FireControls compares the kind for equality, so the bit must go: 2 with 4 added is 6, which
    // is neither point nor range.
    copy.kindFlags &= ~TimerControlKind::FunctionValid;
    copy.inside = false;
    controls_.push_back(copy);
    return true;
}

// Stores the record as given, without AddControl's handling of the function bit, so kindFlags must
// be plain 1 or 2. As inside is cleared, a range replaced while the time lies in it gets no end
// call when the time leaves.
bool QCTimer::UpdateControl(const TimerControl& control) {
    for (TimerControl& stored : controls_) {
        if (stored.id == control.id) {
            stored = control;
            stored.inside = false;
            return true;
        }
    }
    return false;
}

// inside is kept, so a range switched off midway and on again before its end still gets its end
// call.
bool QCTimer::EnableControl(int id, bool enable) {
    for (TimerControl& stored : controls_) {
        if (stored.id == id) {
            stored.active = enable;
            return true;
        }
    }
    return false;
}

bool QCTimer::RemoveControl(int id) {
    for (auto it = controls_.begin(); it != controls_.end(); ++it) {
        if (it->id == id) {
            controls_.erase(it);
            return true;
        }
    }
    return false;
}

void QCTimer::Tick(double step) {
    // running_ is looked at only here: a called function that clears it does not cut the current
    // step short, whereas one that sets a new length does.
    if (!running_ || finished_) {
        return;
    }
    interrupted_ = false;
    // Whole periods first (an endless timer takes the step at once); a finished timer drops the
    // rest of the step like an interrupted one.
    if (ftime_ >= 0.0f && step > ftime_) {
        // With length 1, a step of 2.5 gives advances of 1, 1 and 0.5; a step of exactly 2 gives 1
        // and 1, since the loop leaves a full period for the last Advance. When skipping, 2.5
        // moves the timer by 0.5 only.
        do {
            if (!interrupted_ && !finished_ && !skipWholePeriods_) {
                Advance(ftime_);
            }
            // A length of 0 would never shorten the step, and the loop would not end.
            if (ftime_ == 0.0f) {
                break;
            }
            step -= ftime_;
        } while (step > ftime_);
    }
    if (!interrupted_ && !finished_) {
        Advance(step);
    }
}

void QCTimer::Advance(double dt) {
    const bool pingPong = type_ == TimerType::PingPong;
    // A ping_pong timer follows its leg, not direction_. For other types without a direction
    // neither branch runs and the time stands still.
    const bool forward = pingPong ? legForward_ : direction_ == TimerDirection::Forward;
    const bool backward = pingPong ? !legForward_ : direction_ == TimerDirection::Backward;
    const bool endless = ftime_ < 0.0f;
    const bool ends = type_ == TimerType::Usual || type_ == TimerType::SelfDestructive;

    if (forward) {
        double old = time_;
        time_ += dt;
        if (endless || time_ < ftime_) {
            FireControls(old, time_);
            return;
        }
        // Set before the calls, so that a called function sees the finished state and its Reset is
        // not overwritten afterwards.
        finished_ = ends;
        FireControls(old, ftime_);
        if (finished_ || interrupted_) {
            return;
        }
        if (pingPong) {
            // With length 1, time 0.8 and a step of 0.5, the time reaches 1.3; after the pass to 1
            // it is mirrored to 0.7, with a second pass from 1 back to 0.7.
            time_ = ftime_ - (time_ - ftime_);
            if (time_ != ftime_) {
                FireControls(ftime_, time_);
            }
            legForward_ = false;
        }
        if (interrupted_) {
            return;
        }
        if (type_ == TimerType::Cycle) {
            // The same 1.3 becomes 0.3 here, with a pass from 0. Landing exactly on the end gives
            // 0 and no second pass.
            time_ -= ftime_;
            if (time_ != 0.0) {
                FireControls(0.0, time_);
            }
        }
    } else if (backward) {
        double old = time_;
        time_ -= dt;
        if (endless || time_ > 0.0) {
            FireControls(old, time_);
            return;
        }
        finished_ = ends;
        FireControls(old, 0.0);
        if (finished_ || interrupted_) {
            return;
        }
        if (pingPong) {
            // Mirrors at 0: time 0.2 less a step of 0.5 is -0.3, which becomes 0.3.
            time_ = -time_;
            if (time_ != 0.0) {
                FireControls(0.0, time_);
            }
            legForward_ = true;
        }
        if (interrupted_) {
            return;
        }
        if (type_ == TimerType::Cycle) {
            // Here -0.3 with length 1 becomes 0.7, and the pass runs from 1 down to it.
            time_ += ftime_;
            if (time_ != ftime_) {
                FireControls(ftime_, time_);
            }
        }
    }
}

void QCTimer::Queue(const TimerControl& control, float value) {
    EffectFrame frame;
    frame.kind = control.kindFlags;
    frame.id = control.id;
    frame.effect = control.effect;
    frame.userValue = control.userValue;
    frame.value = value;
    queue_.push_back(QueuedCall{control.function, frame});
}

void QCTimer::FireControls(double from, double to) {
    // A pass of no length counts as forward.
    const bool forward = from <= to;
    for (TimerControl& c : controls_) {
        if (!c.active) {
            continue;
        }
        const double start = c.startTime;
        const double end = c.endTime;
        if (c.kindFlags == TimerControlKind::Point) {
            // Both ends count: a point at 0.5 fires for a pass from 0.2 to 0.5 and again for one
            // from 0.5 to 0.8.
            if (forward ? (from <= start && start <= to) : (to <= start && start <= from)) {
                Queue(c, static_cast<float>(to));
            }
            continue;
        }
        if (c.kindFlags != TimerControlKind::Range) {
            continue;
        }
        bool begin = false;
        bool progress = false;
        bool finish = false;
        if (forward) {
            // For a range from 0.2 to 0.6, the passes 0 to 0.3, 0.3 to 0.5 and 0.5 to 0.7 match
            // the second, fourth and third rows and queue 0, 0.25, 0.75 and 1. A range crossed in
            // one pass gets just 0 and 1. A range whose start equals its end can match only this
            // first row, so the division below never meets a zero length.
            if (from <= start && end <= to) {
                begin = finish = true;
            } else if (from <= start && start <= to && to <= end) {
                progress = true;
                begin = !c.inside;
                c.inside = true;
            } else if (start < from && from < end && end <= to) {
                finish = c.inside;
                c.inside = false;
            } else if (start < from && to <= end) {
                progress = true;
                finish = end == to;
            }
        } else {
            // The range is entered at its end here: the same three passes run backward queue 1,
            // 0.75, 0.25 and 0.
            if (to <= start && end <= from) {
                begin = finish = true;
            } else if (start <= to && to <= end && end <= from) {
                progress = true;
                begin = !c.inside;
                c.inside = true;
            } else if (to <= start && start < from && from < end) {
                finish = c.inside;
                c.inside = false;
            } else if (start <= to && from < end) {
                progress = true;
                finish = start == to;
            }
        }
        if (begin) {
            Queue(c, forward ? 0.0f : 1.0f);
        }
        if (progress) {
            // Measured from the timer's own time, which lies past the pass's end at a wrap;
            // limited above only.
            double value = (time_ - c.startTime) / (c.endTime - c.startTime);
            Queue(c, static_cast<float>(value < 1.0 ? value : 1.0));
        }
        if (finish) {
            Queue(c, forward ? 1.0f : 0.0f);
        }
    }

    // The calls run after the walk; a called function may change this timer's controls or drive
    // the effect again, so the gathered calls leave the member queue first.
    std::vector<QueuedCall> calls;
    calls.swap(queue_);
    // A called function must not destroy this timer, because Advance and Tick read its members
    // after the calls return.
    for (QueuedCall& call : calls) {
        if (call.function != nullptr) {
            call.function(&call.frame);
        }
    }
}

void AddEffectTimers(QCEffect* effect, int count, const TimerDescription* descriptions,
                     const int* controlCounts, const TimerControl* controls) {
    for (int i = 0; i < count; ++i) {
        effect->AddTimer(descriptions[i].index);
        QCTimer* timer = effect->GetTimer(descriptions[i].index);
        if (timer == nullptr) {
            continue;
        }
        timer->SetSettings(descriptions[i].settings);
        for (int c = 0; c < controlCounts[i]; ++c) {
            // AddControl does not fill in the effect, so each record must carry its own pointer,
            // and the function bit if its function is to be called.
            timer->AddControl(controls[c]);
        }
    }
}
