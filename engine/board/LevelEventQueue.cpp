/*
 * Runs the event list of one level: loads it, compares the event under the cursor with the level
 * time and moves on when that event is taken. The cursor, the level time and the list are shared
 * by both modes, but a fixed list keeps its records while a generated one replaces its single
 * pending record. Loading adds to what is already there, so a Clear belongs before another Load. A
 * caller polls PeekDueEvent, uses the record and then calls TakeEvent.
 */
#include "engine/board/LevelEventQueue.h"

#include <algorithm>
#include <cstdint>

#include "engine/board/LevelEvent.h"
#include "engine/effects/GameClock.h"
#include "engine/scene/SceneXml.h"

namespace {

constexpr int TEXT_SIZE = 128;

} // namespace

LevelEventQueue::LevelEventQueue() = default;

LevelEventQueue::~LevelEventQueue() { Clear(); }

void LevelEventQueue::Load(const XmlNode& level) {
    if (mode == MODE_FIXED) {
        LoadFixedEvents(level);
    } else if (mode == MODE_GENERATED) {
        LoadGeneratedEvents(level);
    }
}

void LevelEventQueue::LoadFixedEvents(const XmlNode& level) {
    XmlNode queue = level ? level.selectSingleNode(u"events_queue") : XmlNode();
    if (!queue) {
        return;
    }
    XmlNodeList points = queue.selectNodes(u"time_point");
    for (long i = 0; i < points.length(); ++i) {
        XmlNode point = points.item(i);
        auto* record = new LevelEvent();
        // A point without a time keeps the record's 0, so it is due as soon as the cursor reaches
        // it.
        XmlGetAttrFloat(point, u"time", record->time);
        record->type = SceneAttrText(point, u"type", TEXT_SIZE);
        record->event = SceneAttrText(point, u"event", TEXT_SIZE);
        XmlNodeList params = point.selectNodes(u"param");
        for (long p = 0; p < params.length(); ++p) {
            XmlNode param = params.item(p);
            // A "param" without a name is no order.
            if (XmlGetAttributeNode(param, u"name")) {
                record->orderNames.push_back(SceneAttrText(param, u"name", TEXT_SIZE));
            }
        }
        events.push_back(record);
    }
    cursor = 0;
}

void LevelEventQueue::LoadGeneratedEvents(const XmlNode& level) {
    XmlNode queue = level ? level.selectSingleNode(u"events_queue") : XmlNode();
    if (queue) {
        XmlNodeList nodes = queue.selectNodes(u"templates/order_template");
        for (long i = 0; i < nodes.length(); ++i) {
            std::unique_ptr<OrderTemplate> entry = ReadOrderTemplate(nodes.item(i));
            // The first template of a name counts.
            templates.emplace(entry->name, std::move(entry));
        }
        // Stages come after the templates because ReadEventStage resolves template names to
        // pointers into this map.
        XmlNodeList stageNodes = queue.selectNodes(u"stages/stage");
        for (long i = 0; i < stageNodes.length(); ++i) {
            stages.push_back(ReadEventStage(stageNodes.item(i), templates));
        }
    }
    stageCursor = 0;
    GenerateNext();
    previousGoal = 0;
    currentGoal = stages.empty() ? 0 : stages.front().points;
}

void LevelEventQueue::AdvanceTime() { levelTime += FrameSeconds; }

bool LevelEventQueue::IsFinished() const { return cursor >= events.size(); }

LevelEvent* LevelEventQueue::PeekDueEvent() const {
    if (IsFinished()) {
        return nullptr;
    }
    // The record is handed out without a reference. In generated mode a caller that keeps it must
    // call AddRef before TakeEvent, which otherwise empties and recycles it.
    LevelEvent* record = events[cursor];
    return record->time <= levelTime ? record : nullptr;
}

void LevelEventQueue::TakeEvent() {
    if (mode == MODE_FIXED) {
        if (!IsFinished()) {
            ++cursor;
            ++consumed;
        }
        return;
    }
    if (mode != MODE_GENERATED) {
        return;
    }
    if (!IsFinished()) {
        LevelEvent* used = events[cursor];
        events.erase(events.begin() + static_cast<std::ptrdiff_t>(cursor));
        // Nobody keeps a record the game did not take a reference on: it is recycled at once.
        if (used->refCount <= 0 && !LevelEventPool::Contains(used)) {
            // The pool check covers a record the game took and already released: Release has
            // appended it, and a second entry would let Take hand out the same record twice. A
            // record still held is only dropped from the list and reaches the pool through its
            // last Release.
            used->Empty();
            LevelEventPool::Append(used);
        }
    }
    GenerateNext();
}

void LevelEventQueue::GenerateNext() {
    if (stages.empty()) {
        // A cursor at the end of the list makes IsFinished true, so PeekDueEvent gives null.
        cursor = events.size();
        return;
    }
    LevelEvent* record = LevelEventPool::Take();
    if (record == nullptr) {
        record = new LevelEvent();
    }
    const float delay = stages[stageCursor].GenerateEvent(*record);
    // The delay counts from the moment of generation: a delay of 3 drawn at level time 10 makes
    // the event due at 13.
    record->time = delay + levelTime;
    events.push_back(record);
    cursor = events.size() - 1;
}

float LevelEventQueue::GetProgress() const {
    if (events.empty()) {
        return 0.0f;
    }
    return static_cast<float>(consumed) / static_cast<float>(events.size());
}

void LevelEventQueue::NextStage() {
    // Written as an addition because the sizes are unsigned: with no stages, size() - 1 would wrap
    // to a huge number.
    if (stageCursor + 1 < stages.size()) {
        ++stageCursor;
        previousGoal = currentGoal;
        currentGoal = stages[stageCursor].points;
        return;
    }
    // In 64 bits and held to the 32-bit range: goals read from a document may be any integers.
    const int64_t next = 2 * static_cast<int64_t>(currentGoal) - previousGoal;
    // Moved up before currentGoal is overwritten, as the next step needs both. With goals 0 and
    // 2000000000, next is 4000000000 and is held at 2147483647.
    previousGoal = currentGoal;
    currentGoal = static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
}

const OrderTemplate* LevelEventQueue::FindOrderTemplate(const std::string& name) const {
    auto found = templates.find(name);
    return found != templates.end() ? found->second.get() : nullptr;
}

void LevelEventQueue::Reset() {
    // A record of this list that the game released is in the pool too; it stays in the list.
    for (LevelEvent* record : events) LevelEventPool::Remove(record);
    LevelEventPool::FreeAll();
    levelTime = 0.0f;
    cursor = 0;
    consumed = 0;
    stageCursor = 0;
}

void LevelEventQueue::Clear() {
    // From here until stages.clear() the stages point at freed templates, so no event may be
    // generated in between.
    templates.clear();
    for (LevelEvent* record : events) {
        LevelEventPool::Remove(record);
        delete record;
    }
    events.clear();
    LevelEventPool::FreeAll();
    stages.clear();
    // Must follow events.clear(), since Reset walks the list and would otherwise pass on pointers
    // to deleted records.
    Reset();
}
