/*
 * Looks the skin up in both documents and lets the level's value win, one attribute at a time.
 */
#include "tools/cafegen/WorkerTimes.h"

WorkerTimes ReadWorkerTimes(const std::string& skin, const pugi::xml_node& level,
                            const pugi::xml_node& cfg) {
    WorkerTimes times;
    times.record = cfg.child("workers").find_child_by_attribute("worker", "name", skin.c_str());
    times.override =
            level.child("override_workers").find_child_by_attribute("worker", "name", skin.c_str());
    // An override without this attribute falls back to the record's value; pugixml reads missing
    // nodes as empty, giving 0 without either.
    times.workTime = times.override.attribute("work_time")
                             .as_double(times.record.attribute("work_time").as_double());
    times.tidinessDown = times.override.attribute("tidiness_down")
                                 .as_double(times.record.attribute("tidiness_down").as_double());
    return times;
}
