#pragma once
// What a worker's work costs on one level: cfg\cfg.xml's record of its skin ("workers/worker"),
// with the level's "override_workers" entry of that skin where it has one. The rules that weigh a
// day's work against its script or its wishes read the times here, so both see the same override.
#include <string>

#include <pugixml.hpp>

struct WorkerTimes {
    pugi::xml_node record;   // cfg.xml's record of the skin; empty when there is none
    pugi::xml_node override; // the level's override of the skin; empty when there is none
    double workTime = 0;     // seconds a product takes
    double tidinessDown = 0; // tidiness points lost a second of work
};

WorkerTimes ReadWorkerTimes(const std::string& skin, const pugi::xml_node& level,
                            const pugi::xml_node& cfg);
