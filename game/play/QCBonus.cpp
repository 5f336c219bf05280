/*
 * Counts the boss's chain actions and fires the configured stage that the count has reached.
 * HandleEvent lengthens the chain and restarts the rush timer, Update lets that timer run out, and
 * both can end in Reset. The current stage is kept as an index into the stage list, so loading a
 * new configuration has to clear it.
 */
#include "game/play/QCBonus.h"

#include "engine/base/LocTable.h"
#include "platform/win32/CodePage.h"

namespace {

// "loc_str" is a narrow text of at most 259 characters.
constexpr int LOC_ID_SIZE = 260;

} // namespace

void QCBonus::LoadConfig(const XmlNode& root, const LocTable* texts) {
    stages.clear();
    XmlNode config = root ? root.selectSingleNode(u"bonus_config") : XmlNode();
    if (config) {
        XmlGetAttrFloat(config, u"rush_timeout", rushTimeout);
        XmlNodeList list = config.selectNodes(u"bonus_stages");
        for (long i = 0; i < list.length(); ++i) {
            XmlNode node = list.item(i);
            BonusStage stage;
            // Taken before the push, so the size is this stage's own position.
            stage.index = static_cast<int32_t>(stages.size());
            XmlGetAttrInt(node, u"action", stage.action);
            XmlGetAttrInt(node, u"bonus", stage.bonus);
            char id[LOC_ID_SIZE] = {};
            if (XmlGetAttrString(node, u"loc_str", id, sizeof id, win32::CP_ACP) &&
                texts != nullptr) {
                stage.text = texts->Get(id);
            }
            stages.push_back(std::move(stage));
        }
    }
    currentStage.reset();
}

const BonusStage* QCBonus::CurrentStage() const {
    // Points into the stage list, so the pointer does not outlive the next LoadConfig.
    return currentStage ? &stages[*currentStage] : nullptr;
}

void QCBonus::Reset() {
    rushTimer = 0.0f;
    chainCount = 0;
    currentStage.reset();
}

void QCBonus::HandleEvent(int kind, QCItem* object) {
    if (kind == BONUS_RESET) {
        Reset();
        return;
    }
    if (kind != BONUS_CHAIN_ACTION) {
        return;
    }
    ++chainCount;
    rushTimer = 0.0f;
    // Without a match the earlier stage stays current. With actions 3 and 5, counts 1 and 2 fire
    // nothing, 3 and 4 fire stage 0, and 5 fires stage 1.
    for (size_t i = 0; i < stages.size(); ++i) {
        if (stages[i].action == chainCount) {
            currentStage = i;
            break;
        }
    }
    if (currentStage) {
        FireStage(object);
    }
}

void QCBonus::Update(float seconds) {
    rushTimer += seconds;
    if (rushTimer >= rushTimeout) {
        Reset();
    }
}

void QCBonus::FireStage(QCItem* object) {
    const BonusStage* stage = CurrentStage();
    if (stage == nullptr) {
        return;
    }
    // The outputs may reach back into this chain; work on a copy of the stage.
    const BonusStage fired = *stage;
    if (object != nullptr && showPopup) {
        showPopup(object, fired.bonus, fired.text);
    }
    if (feedMiniGame) {
        feedMiniGame(fired.index);
    }
}
