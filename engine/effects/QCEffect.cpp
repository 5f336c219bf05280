/*
 * Builds effects from XML definitions and drives them by named events. Load creates the timers
 * first and then the messages, which hold plain pointers to those timers. SendEvent applies each
 * enabled message of a name to its timer or calls its function, then runs Update with 0 seconds;
 * ordinary time also enters through Update. Timers belong to the effect, and messages are only
 * valid while those timers live.
 */
#include "engine/effects/QCEffect.h"

#include <cstring>

#include "engine/base/EngineServices.h"
#include "engine/effects/EffectDefinitions.h"
#include "engine/effects/ParticleRegistry.h"
#include "framework/base/StringHelpers.h"
#include "platform/win32/CodePage.h"

namespace {

constexpr int NAME_SIZE = 128;

// Names are read into a zeroed buffer of NAME_SIZE bytes in the ANSI code page, so names that are
// compared with each other have gone through the same conversion.
std::string ReadName(const XmlNode& node, const char16_t* attribute) {
    char text[NAME_SIZE] = {};
    XmlGetAttrString(node, attribute, text, NAME_SIZE, win32::CP_ACP);
    return text;
}

// The match is exact and case-sensitive. Any other text gives None, which SendEvent passes over
// without touching the timer.
int CommandOf(const std::string& text) {
    if (text == "stop") return EffectCommand::Stop;
    if (text == "start") return EffectCommand::Start;
    if (text == "resume") return EffectCommand::Resume;
    if (text == "pause") return EffectCommand::Pause;
    if (text == "call") return EffectCommand::Call;
    return EffectCommand::None;
}

} // namespace

QCEffect::~QCEffect() {
    // The particle systems the effect started go with it.
    if (EngineServices* engine = GetServices(); engine != nullptr && engine->Particles()) {
        // The registry finds the systems by this address, so they must be removed before the
        // memory can be reused by another effect.
        engine->Particles()->RemoveOwner(this);
    }
    params_.clear();
    timers_.clear();
    alive_ = false;
    messages_.clear();
}

// Meant to run once per effect: a second load would replace the timers from index 0 up while
// earlier messages still pointed at the old ones.
void QCEffect::Load(const XmlNode& element) {
    // Timer names live only while loading: they connect messages to timers.
    std::map<std::string, QCTimer*> names;
    XmlNodeList timerNodes = element.selectNodes(u"timers/timer");
    long timerCount = timerNodes.length();
    for (long i = 0; i < timerCount; ++i) {
        XmlNode node = timerNodes.item(i);
        auto timer = std::make_unique<QCTimer>(this);
        timer->Load(node);
        // The pointer stays good after the move below, since only ownership passes to `timers_`.
        names[ReadName(node, u"name")] = timer.get();
        timers_[static_cast<int>(i)] = std::move(timer);
    }

    XmlNodeList messageNodes = element.selectNodes(u"messages/message");
    long messageCount = messageNodes.length();
    for (long i = 0; i < messageCount; ++i) {
        XmlNode node = messageNodes.item(i);
        std::string timerId = ReadName(node, u"timer_id");
        EffectMessage message;
        auto named = names.find(timerId);
        message.timer = named != names.end() ? named->second : nullptr;
        message.command = CommandOf(ReadName(node, u"command"));
        if (message.command == EffectCommand::Call) {
            // For "call", the timer_id attribute holds the function's name. Only functions entered
            // as Effect or Either are found; otherwise the pointer is null and the message does
            // nothing.
            message.function = FindEffectFunction(timerId, EffectArg::Effect);
        }
        message.enabled = true;
        messages_.emplace(ReadName(node, u"name"), message);
    }
}

void QCEffect::Update(float seconds) {
    if (!alive_) {
        return;
    }
    for (auto& [index, timer] : timers_) {
        // Stopped and finished timers get no tick, not even the 0-second one from SendEvent.
        if (timer->IsRunning() && !timer->IsFinished()) {
            timer->Tick(seconds);
        }
    }
}

// True means the name exists, not that something ran: with all its messages disabled the result is
// still true.
bool QCEffect::SendEvent(const std::string& name) {
    auto [first, last] = messages_.equal_range(name);
    if (first == last) {
        return false;
    }
    for (auto it = first; it != last; ++it) {
        const EffectMessage& message = it->second;
        if (!message.enabled) {
            continue;
        }
        if (message.command == EffectCommand::Call) {
            if (message.function != nullptr) {
                message.function(this);
            }
            continue;
        }
        QCTimer* timer = message.timer;
        if (timer == nullptr) {
            continue;
        }
        switch (message.command) {
        case EffectCommand::Stop:
            timer->SetRunning(false);
            // Stop and start both reset the timer; pause and resume change only the running flag,
            // so the timer goes on from where it was.
            timer->Reset();
            break;
        case EffectCommand::Start:
            timer->Reset();
            timer->SetRunning(true);
            break;
        case EffectCommand::Resume:
            timer->SetRunning(true);
            break;
        case EffectCommand::Pause:
            timer->SetRunning(false);
            break;
        default:
            break;
        }
    }
    if (alive_) {
        // This ticks all running timers of the effect, not just those the messages named.
        Update(0.0f);
    }
    return true;
}

// Applies to all messages that share the name; an unknown name changes nothing.
void QCEffect::SetMessageEnabled(const std::string& name, bool enabled) {
    auto [first, last] = messages_.equal_range(name);
    for (auto it = first; it != last; ++it) {
        it->second.enabled = enabled;
    }
}

bool QCEffect::IsMessageEnabled(const std::string& name) const {
    auto [first, last] = messages_.equal_range(name);
    if (first == last) {
        return false;
    }
    for (auto it = first; it != last; ++it) {
        if (!it->second.enabled) {
            return false;
        }
    }
    return true;
}

bool QCEffect::HasMessage(const std::string& name) const { return messages_.count(name) != 0; }

QCTimer* QCEffect::GetTimer(int index) const {
    auto found = timers_.find(index);
    return found != timers_.end() ? found->second.get() : nullptr;
}

bool QCEffect::AddTimer(int index) {
    // Replacing a timer would leave messages pointing at a deleted one, so a taken index is
    // refused.
    if (timers_.count(index) != 0) {
        return false;
    }
    timers_[index] = std::make_unique<QCTimer>(this);
    return true;
}

// Null stands both for a missing key and for a stored null or 0, so GetParamInt cannot tell them
// apart either.
void* QCEffect::GetParam(int key) const {
    auto found = params_.find(key);
    return found != params_.end() ? found->second : nullptr;
}

std::unique_ptr<QCEffect> CreateEffect(const std::string& name) {
    XmlNode effects = EffectDefinitionsRoot();
    // A quote cannot occur in a name matched this way, and must not end the query's literal.
    if (!effects || name.find('"') != std::string::npos) {
        return nullptr;
    }
    // The name "spark" gives the query effect[@name="spark"], evaluated from the definitions'
    // root.
    std::u16string path = Dovra::FormatWideText(u"effect[@name=\"%S\"]", name.c_str());
    XmlNode element = effects.selectSingleNode(path);
    if (!element) {
        return nullptr;
    }
    auto effect = std::make_unique<QCEffect>();
    effect->Load(element);
    return effect;
}
