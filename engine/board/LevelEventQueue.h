#pragma once
// The events of a level, which the play board advances every play frame and hands to the game one
// at a time (engine/board/QCBoard_Game.h).
//
// Rules kept here:
// - Mode 1 (a career day): the "time_point" records of "events_queue" in document order. They are
//   handed out strictly in that order, each once its own time has come, so an event listed after a
//   later-timed one waits for it. TakeEvent moves the cursor on; the records stay in the list
//   until Clear. Progress is consumed / count (0 for an empty list).
// - Mode 2 (survival): at most one pending event, drawn from the current stage whenever the
//   previous one was taken (engine/board/LevelEventTemplates.h has the draws); its time is the
//   drawn delay plus the level time. Its record comes from the front of the pool
//   (engine/board/LevelEvent.h) before a new one is made. A taken record that the game did not keep
//   (count 0) goes straight back to the pool, so no record is ever lost. Without a stage nothing is
//   generated and the queue is finished.
// - Goals: the first stage's points; NextStage moves to the next stage, and after the last one
//   the goals go on linearly by the last step (100, 250 give 400, 550, ...; a single stage of 100
//   gives 200, 300). The last stage keeps generating the events.
// - Reset (level start) frees the pool's records (never one that this queue's list still holds),
//   and rewinds time, cursor, consumed and the stage cursor; the goals stay. Clear frees every
//   template, stage and record, the pool's too, each exactly once, then resets.
// - Load and Clear run on the level-loading thread while play is stopped; the rest on the main
//   thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "engine/board/LevelEventTemplates.h"

class LevelEvent;

class LevelEventQueue {
public:
    enum Mode : int32_t {
        MODE_NONE = 0,
        MODE_FIXED = 1,
        MODE_GENERATED = 2,
    };

    LevelEventQueue();
    ~LevelEventQueue();
    LevelEventQueue(const LevelEventQueue&) = delete;
    LevelEventQueue& operator=(const LevelEventQueue&) = delete;

    // By the mode: the fixed list or the generated events; any other mode reads nothing.
    void Load(const XmlNode& level);
    void LoadFixedEvents(const XmlNode& level);
    void LoadGeneratedEvents(const XmlNode& level);

    // Level time += FrameSeconds.
    void AdvanceTime();
    // The cursor is past the last event.
    bool IsFinished() const;
    // The event under the cursor when its time has come (time <= level time); else null.
    LevelEvent* PeekDueEvent() const;
    // After the game used the due event: the next one.
    void TakeEvent();
    float GetProgress() const;
    int GetStageGoal() const { return currentGoal; }
    void NextStage();
    void Reset();
    void Clear();

    int32_t mode = MODE_NONE;
    float levelTime = 0.0f;
    int32_t consumed = 0;
    int32_t previousGoal = 0;
    int32_t currentGoal = 0;

    const std::vector<LevelEvent*>& Events() const { return events; }
    const std::vector<EventStage>& Stages() const { return stages; }
    size_t StageIndex() const { return stageCursor; }
    const OrderTemplate* FindOrderTemplate(const std::string& name) const;

private:
    // Fills a record from the current stage and makes it the pending event.
    void GenerateNext();

    std::vector<LevelEvent*> events; // owned
    size_t cursor = 0;
    std::vector<EventStage> stages;
    size_t stageCursor = 0;
    std::map<std::string, std::unique_ptr<OrderTemplate>> templates;
};
