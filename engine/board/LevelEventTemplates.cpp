/*
 * Reads the order templates and stages of a generated level and draws events from them. A stage
 * picks a weighted time point template, which fills in the event and its delay and may pass the
 * record on to an order template for the order names. The sums gathered while reading are the
 * upper bounds of the later draws, so they must match the stored entries. Drawing changes only the
 * record and the random sequence, never the tables.
 */
#include "engine/board/LevelEventTemplates.h"

#include "engine/base/EngineHelpers.h"
#include "engine/board/LevelEvent.h"
#include "engine/scene/SceneXml.h"

namespace {

// Texts of the event queue: narrow, at most 127 characters.
constexpr int TEXT_SIZE = 128;

float AttrFloat(const XmlNode& node, const char16_t* attribute) {
    // XmlGetAttrFloat leaves its output alone when the attribute is missing, so this start value
    // is the default.
    float value = 0.0f;
    XmlGetAttrFloat(node, attribute, value);
    return value;
}

OrderList ReadOrderList(const XmlNode& node) {
    OrderList list;
    list.prob = AttrFloat(node, u"prob");
    XmlNodeList orders = node.selectNodes(u"order");
    for (long i = 0; i < orders.length(); ++i) {
        XmlNode order = orders.item(i);
        OrderChoice choice;
        choice.name = SceneAttrText(order, u"name", TEXT_SIZE);
        choice.prob = AttrFloat(order, u"prob");
        list.total += choice.prob;
        list.choices.push_back(std::move(choice));
    }
    return list;
}

// The "prob" and "order_list" children of a "stand" or "sit" element; all 0 when it is absent.
void ReadPlace(const XmlNode& place, float& prob, float& total, std::vector<OrderList>& lists) {
    // The outputs keep the zeros and empty list they have in a new OrderTemplate.
    if (!place) {
        return;
    }
    prob = AttrFloat(place, u"prob");
    XmlNodeList nodes = place.selectNodes(u"order_list");
    for (long i = 0; i < nodes.length(); ++i) {
        lists.push_back(ReadOrderList(nodes.item(i)));
        total += lists.back().prob;
    }
}

// Walks the lists while the drawn value stays above 0: each visited list adds one order.
void WalkOrderLists(const std::vector<OrderList>& lists, float total, LevelEvent& record) {
    float left = RandomFloat(0.0f, total);
    for (const OrderList& list : lists) {
        // With list probs 1 and 0.5 the total is 1.5. A draw of 1.2 visits the first list, leaves
        // 0.2 and visits the second too; a draw of 0.8 stops after the first, and a draw of 0 adds
        // no order.
        if (!(left > 0.0f)) {
            break;
        }
        list.ChooseOrder(record);
        left -= list.prob;
    }
}

} // namespace

void OrderList::ChooseOrder(LevelEvent& record) const {
    float r = RandomFloat(0.0f, total);
    for (const OrderChoice& choice : choices) {
        // With probs 2 and 3, a draw of 3.5 passes the first choice, leaves 1.5 and picks the
        // second. The comparison is strict, so a choice of prob 0 is not picked even by a draw of
        // 0.
        if (choice.prob > r) {
            record.orderNames.push_back(choice.name);
            return;
        }
        r -= choice.prob;
    }
}

void OrderTemplate::ChooseOrders(LevelEvent& record) const {
    // Drawn before the stand walk although it is used after it; moving it would change which
    // random number decides what. If both probs are 0 the draw is not above 0 and the client is
    // not seated.
    const bool seated = RandomFloat(0.0f, sitProb + standProb) > standProb;
    WalkOrderLists(standLists, standTotal, record);
    if (seated) {
        WalkOrderLists(sitLists, sitTotal, record);
    }
}

float TimePointTemplate::FillEvent(LevelEvent& record) const {
    record.event = event;
    record.type = type;
    return RandomFloat(timeMin, timeMax);
}

float EventStage::GenerateEvent(LevelEvent& record) const {
    float r = RandomFloat(0.0f, totalWeight);
    // Needed because the record may have been used before and the order draws only append names.
    // The reference count is left as it is.
    record.Empty();
    for (const TimePointTemplate& entry : templates) {
        if (entry.prob > r) {
            // The delay is drawn here, ahead of the orders, and held until they have been added;
            // the caller turns it into a time.
            const float delay = entry.FillEvent(record);
            if (entry.orderTemplate != nullptr) {
                entry.orderTemplate->ChooseOrders(record);
            }
            return delay;
        }
        r -= entry.prob;
    }
    return 0.0f;
}

std::unique_ptr<OrderTemplate> ReadOrderTemplate(const XmlNode& node) {
    auto result = std::make_unique<OrderTemplate>();
    result->name = SceneAttrText(node, u"name", TEXT_SIZE);
    ReadPlace(node.selectSingleNode(u"stand"), result->standProb, result->standTotal,
              result->standLists);
    ReadPlace(node.selectSingleNode(u"sit"), result->sitProb, result->sitTotal, result->sitLists);
    return result;
}

EventStage ReadEventStage(const XmlNode& node,
                          const std::map<std::string, std::unique_ptr<OrderTemplate>>& templates) {
    EventStage stage;
    stage.points = SceneAttrInt(node, u"points");
    XmlNodeList nodes = node.selectNodes(u"time_point_template");
    for (long i = 0; i < nodes.length(); ++i) {
        XmlNode item = nodes.item(i);
        TimePointTemplate entry;
        entry.event = SceneAttrText(item, u"event", TEXT_SIZE);
        entry.type = SceneAttrText(item, u"type", TEXT_SIZE);
        entry.prob = AttrFloat(item, u"prob");
        entry.timeMin = AttrFloat(item, u"time_min");
        entry.timeMax = AttrFloat(item, u"time_max");
        // The pointer stays valid while the map grows, since the map holds the templates by
        // unique_ptr, but the stage must not be used once the map is cleared. An unknown name
        // gives null, and the event then carries no orders.
        auto found = templates.find(SceneAttrText(item, u"order_template", TEXT_SIZE));
        entry.orderTemplate = found != templates.end() ? found->second.get() : nullptr;
        stage.totalWeight += entry.prob;
        stage.templates.push_back(std::move(entry));
    }
    return stage;
}
