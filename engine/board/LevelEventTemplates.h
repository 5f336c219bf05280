#pragma once
// The tables from which survival levels draw their events: order templates (what a client asks
// for at the counter and at a table) and stages (which kind of event comes after how long, and
// the stage's money goal), read from "events_queue" of the level document.
//
// Rules kept here (every draw is RandomFloat, engine/base/EngineHelpers.h, in exactly this order):
// - EventStage::GenerateEvent: r in [0, total weight]; the record is emptied; the first template in
//   document order whose prob > r is chosen (r -= each passed prob). None chosen (r reached the
//   total): the record stays empty and the delay is 0. Otherwise event and type are copied, the
//   delay is drawn in [time_min, time_max], then the orders (OrderTemplate::ChooseOrders).
// - OrderTemplate::ChooseOrders: a in [0, sit prob + stand prob] decides the seat (a > stand prob);
//   b in [0, stand total] walks the stand lists while b > 0, each visited list adding one order
//   and then taking its prob off b (a list's prob is the chance to go on to the next list, not a
//   choice between lists); a seated client then walks the sit lists the same way with c in
//   [0, sit total], its orders after the stand orders.
// - OrderList::ChooseOrder: r in [0, total]; the first choice whose prob > r is appended (r -= each
//   passed prob); none qualifies: nothing is appended.
// - Numbers missing from the document are 0; texts are read narrow, at most 127 characters.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"

class LevelEvent;

struct OrderChoice {
    float prob = 0.0f;
    std::string name;
};

struct OrderList {
    float prob = 0.0f;
    float total = 0.0f; // the sum of the choices' prob
    std::vector<OrderChoice> choices;

    void ChooseOrder(LevelEvent& record) const;
};

struct OrderTemplate {
    std::string name;
    float standProb = 0.0f;
    float standTotal = 0.0f; // the sum of the stand lists' prob
    std::vector<OrderList> standLists;
    float sitProb = 0.0f;
    float sitTotal = 0.0f;
    std::vector<OrderList> sitLists;

    void ChooseOrders(LevelEvent& record) const;
};

struct TimePointTemplate {
    float prob = 0.0f;
    std::string type;
    std::string event;
    float timeMin = 0.0f;
    float timeMax = 0.0f;
    const OrderTemplate* orderTemplate = nullptr; // not owned; null: events without orders

    // Copies event and type into the record; the drawn delay.
    float FillEvent(LevelEvent& record) const;
};

struct EventStage {
    int points = 0;
    float totalWeight = 0.0f; // the sum of the templates' prob
    std::vector<TimePointTemplate> templates;

    // Fills the record; the drawn delay (0 when no template was chosen).
    float GenerateEvent(LevelEvent& record) const;
};

// An "order_template" element.
std::unique_ptr<OrderTemplate> ReadOrderTemplate(const XmlNode& node);
// A "stage" element; order templates are looked up by name among `templates`.
EventStage ReadEventStage(const XmlNode& node,
                          const std::map<std::string, std::unique_ptr<OrderTemplate>>& templates);
