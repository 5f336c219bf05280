// The play board's level overrides: worker, client and boss values a level replaces while it is
// loaded, saved first and put back when it unloads.
#include "engine/board/PersonDef.h"
#include "game/base/BoardLinks.h"
#include "game/play/QCBoard_Game3.h"
#include "platform/win32/CodePage.h"

namespace {

// Size in bytes of the stack buffer that NameOf reads names into, terminator included.
constexpr int NAME_SIZE = 128;

// Zero-filling the buffer keeps it terminated even if the read writes nothing, so building the
// string from it cannot run past its end.
std::string NameOf(const XmlNode& node) {
    char text[NAME_SIZE] = {};
    XmlGetAttrString(node, u"name", text, sizeof text, win32::CP_ACP);
    return text;
}

void OverrideWorker(const XmlNode& node, WorkerOverrideFields& f) {
    // A record overridden twice in one level keeps the values saved the first time.
    if (*f.overridden == 0) {
        // RestoreLevelOverrides reads these slots back by position: 0 work time, 1 tidiness up, 2
        // tidiness down. Change the order in both places or in neither.
        f.saved[0] = *f.workTime;
        f.saved[1] = *f.tidinessUp;
        f.saved[2] = *f.tidinessDown;
        *f.overridden = 1;
    }
    XmlGetAttrFloat(node, u"work_time", *f.workTime);
    XmlGetAttrFloat(node, u"tidiness_up", *f.tidinessUp);
    XmlGetAttrFloat(node, u"tidiness_down", *f.tidinessDown);
    // The start value is written on every call, from the attribute or from the default, so an
    // earlier override of the same record does not linger in it.
    if (!XmlGetAttrFloat(node, u"worker_start_stamina", *f.startTidiness)) {
        *f.startTidiness = QCBoard_Game3::DEFAULT_START_STAMINA;
    }
}

void OverrideClient(const XmlNode& node, ClientOverrideFields& f) {
    // Saving has to come before the reads below, which overwrite the live values. Once the flag is
    // 1 those live values are a level's, and saving them again would lose the originals.
    if (*f.overridden == 0) {
        *f.savedPatienceSpeed = *f.patienceSpeed;
        for (int i = 0; i < CLIENT_MONEY_VALUES; ++i) {
            *f.savedMoney[i] = *f.money[i];
        }
        *f.overridden = 1;
    }
    XmlGetAttrFloat(node, u"client_patience_speed", *f.patienceSpeed);
    for (int i = 0; i < CLIENT_MONEY_VALUES; ++i) {
        XmlGetAttrInt(node, ClientMoneyAttributes[i], *f.money[i]);
    }
    if (!XmlGetAttrFloat(node, u"client_start_stamina", *f.startPatience)) {
        *f.startPatience = QCBoard_Game3::DEFAULT_START_STAMINA;
    }
}

} // namespace

// Applies on top of whatever is live. The flags stay at 1 until RestoreLevelOverrides runs, so
// loading twice without a restore still keeps the first originals. Entries whose name finds no
// record are skipped.
void QCBoard_Game3::LoadLevelOverrides(const XmlNode& level) {
    if (!level) {
        return;
    }
    XmlNodeList workers = level.selectNodes(u"override_workers/worker");
    for (long i = 0; i < workers.length(); ++i) {
        XmlNode node = workers.item(i);
        WorkerOverrideFields fields;
        if (FindWorkerOverrideFields(NameOf(node), fields)) {
            OverrideWorker(node, fields);
        }
    }
    XmlNodeList clients = level.selectNodes(u"override_clients/client");
    for (long i = 0; i < clients.length(); ++i) {
        XmlNode node = clients.item(i);
        ClientOverrideFields fields;
        if (FindClientOverrideFields(NameOf(node), fields)) {
            OverrideClient(node, fields);
        }
    }
    float speed = 0.0f;
    BossOverrideFields boss;
    PersonDef* person = FindPersonDefToChange("boss");
    // The speed is an attribute of the level node itself. Without it, or without the boss's record
    // or definition, nothing is saved or changed. Example: with a move speed of 100 and an
    // override of 150, 100 is saved and 150 goes live, until the restore writes 100 back.
    if (XmlGetAttrFloat(level, u"override_boss_speed", speed) &&
        FindPersOverrideFields("boss", boss) && person != nullptr) {
        if (*boss.overridden == 0) {
            *boss.savedSpeed = person->moveSpeed;
            *boss.overridden = 1;
        }
        person->moveSpeed = speed;
    }
}

// Touches just the records whose flag is set, so running it twice or with no overrides loaded
// changes nothing. Clearing the flag makes the next level save fresh originals.
void QCBoard_Game3::RestoreLevelOverrides() {
    ForEachWorkerOverrideFields([](WorkerOverrideFields& f) {
        if (*f.overridden == 0) {
            return;
        }
        *f.workTime = f.saved[0];
        *f.tidinessUp = f.saved[1];
        *f.tidinessDown = f.saved[2];
        *f.overridden = 0;
    });
    ForEachClientOverrideFields([](ClientOverrideFields& f) {
        if (*f.overridden == 0) {
            return;
        }
        *f.patienceSpeed = *f.savedPatienceSpeed;
        for (int i = 0; i < CLIENT_MONEY_VALUES; ++i) {
            *f.money[i] = *f.savedMoney[i];
        }
        *f.overridden = 0;
    });
    ForEachPersOverrideFields([](const std::string& name, BossOverrideFields& f) {
        if (*f.overridden == 0) {
            return;
        }
        // The definition is looked up again by name, as the record holds the saved speed but no
        // pointer to the person. The flag is cleared even if the lookup fails.
        if (PersonDef* person = FindPersonDefToChange(name)) {
            person->moveSpeed = *f.savedSpeed;
        }
        *f.overridden = 0;
    });
}
