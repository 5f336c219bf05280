/*
 * Drives the real play board from test code: small XML documents are built as text, written to
 * disk, loaded by the board and played frame by frame. The constructor writes a default UI, an
 * empty configuration and an empty scene, and a test may overwrite them before they are read. The
 * board is built lazily, and the day, frame and HUD helpers reach it through Board(), so the first
 * such call fixes the UI document in use. The destructor takes the board down first, then the
 * shared state and the engine under it.
 */
#include "tests/game/play/CafeDayKit.h"

#include <cstdio>

#include "engine/board/LevelEvent.h"
#include "engine/scene/ItemClassTable.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/widgets/QCCandyWidget.h"
#include "engine/widgets/QCDialog.h"
#include "framework/base/PakInterface.h"
#include "game/base/GameSounds.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/CRandom.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Threads.h"
#include "tests/engine/base/XmlTestFiles.h"
#include "tests/support/WaitUntil.h"

namespace cafetest {

namespace {

// Name and type are widened one char at a time, which suits plain ASCII only. Nothing is escaped:
// `body` must be well-formed XML, and `extra` must begin with a space because it follows a closing
// quote.
std::u16string Element(const char* type, const std::string& name, const std::u16string& body = u"",
                       const std::u16string& extra = u"") {
    const std::u16string wideName(name.begin(), name.end());
    const std::u16string wideType(type, type + std::char_traits<char>::length(type));
    return u"<element type=\"" + wideType + u"\" name=\"" + wideName +
           u"\" width=\"40\" height=\"30\"" + extra + u">" + body + u"</element>";
}

std::u16string HudDialog() {
    auto dialog = [](const std::string& name, const std::u16string& body = u"") {
        return Element("qcdialog", name, body);
    };
    std::u16string lives;
    for (int i = 0; i < 4; ++i) lives += dialog("life_" + std::to_string(i));
    std::u16string money;
    for (const char* name : {"goal_value", "expert_value", "goal_bkg", "expert_bkg", "goal_text",
                             "expert_text", "money_goal_value", "money_expert_value",
                             "money_goal_value_ghost", "money_expert_value_ghost"}) {
        money += dialog(name);
    }
    std::u16string achievements;
    for (int a = 1; a <= 4; ++a) achievements += dialog("ach_" + std::to_string(a));
    // Steps exist for the first three achievements only, with a two-digit step number: a = 2 and s
    // = 5 gives "ach_2_05".
    for (int a = 1; a <= 3; ++a) {
        for (int s = 1; s <= 5; ++s) {
            char name[32];
            std::snprintf(name, sizeof name, "ach_%d_%02d", a, s);
            achievements += dialog(name);
        }
    }
    // The same clock text goes into the career part and the survival part, so a test tells them
    // apart by path, such as "left_part/clock".
    const std::u16string clock =
            Element("qctext", "clock", u"<texture id=\"normal\"/>", u" text=\"\"");
    return u"<element type=\"qcdialog\" name=\"hud\" width=\"800\" height=\"600\">" +
           dialog("survival_life", lives) + dialog("goal_splash", dialog("goal_stars")) +
           dialog("expert_splash", dialog("expert_stars")) +
           dialog("left_part", dialog("alarm") + dialog("closed") + clock) +
           dialog("left_survival_part",
                  Element("qcbutton", "upgrade_btn") + dialog("upgrade_back") + clock) +
           dialog("right_part", money) + Element("qcbutton", "menu_btn") +
           dialog("globalclean", dialog("globalcleaning")) +
           dialog("freeze", dialog("step_1") + dialog("step_2") + dialog("step_3")) +
           dialog("tutorial1") + dialog("tutorial3") + dialog("tutor_bg") +
           dialog("achievments", achievements) + u"</element>";
}

} // namespace

const std::u16string& HudFixture() {
    // The string is built once and never changed, so the pointer taken from c_str() below stays
    // valid until the program ends.
    static const std::u16string text = HudDialog();
    return text;
}

const char16_t* const kHudDialog = HudFixture().c_str();

const std::u16string& MiniGameFixture() {
    static const std::u16string text = [] {
        std::u16string children;
        for (int i = 0; i < 16; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d", i);
            children += Element("qcbutton", std::string("tray") + name) +
                        Element("qctext", std::string("effect_ele") + name, u"", u" text=\"\"");
        }
        return u"<element type=\"qcdialog\" name=\"minigame\" width=\"800\" height=\"60\">" +
               children + u"</element>";
    }();
    return text;
}

const char16_t* const kMiniGameDialog = MiniGameFixture().c_str();

// `attributes` is pasted straight after a closing quote, so it needs a leading space, as in "
// upgrade=\"vis\"".
std::u16string LevelDocument(const std::u16string& body, const std::u16string& attributes) {
    return u"<level doc=\"scene\\s.xml\"" + attributes + u">" + body + u"</level>";
}

CafeDayKit::CafeDayKit() {
    win32::CoInitialize(nullptr);
    engine = std::make_unique<enginetest::SceneEngine>();
    EXPECT_TRUE(engine->StartDisplay());
    // The documents of a day come from the scratch folder, not from the archives the engine
    // mounted next to the test program.
    engine->pakInterface.reset();
    // Must precede the writes below, whose relative paths such as "cfg/ui.xml" resolve against the
    // current folder.
    folder.emplace();
    // A fixed seed gives each kit the same random sequence, whatever tests ran before.
    win32::srand(1);
    win32::ClearDebugOutputLog();
    // The listener captures `this`, so the destructor has to remove it before the kit is gone.
    SetGameSoundListener([this](const std::string& name) { sounds.push_back(name); });
    prefs.SetFilePath(enginetest::ScratchFile("player/pref.dat"));
    prefs.Load();
    WriteUi(std::u16string(kHudDialog) + kMiniGameDialog);
    WriteConfig(u"");
    WriteScene(u"");
}

CafeDayKit::~CafeDayKit() {
    if (board != nullptr) {
        board->Shutdown();
        delete board;
    }
    SetGameSoundListener(nullptr);
    DeleteItems();
    ClearNamedItems();
    ResetItemClasses();
    LevelEventPool::FreeAll();
    // Released only after the board, which was built from a node of this document.
    ui.reset();
    folder.reset();
    engine.reset();
    host::Headless()->Reset();
    win32::CoUninitialize();
}

void CafeDayKit::WriteUi(const std::u16string& dialogs) {
    enginetest::WriteXml("cfg/ui.xml", u"<root>" + dialogs + u"</root>");
}

void CafeDayKit::WriteConfig(const std::u16string& sections) {
    enginetest::WriteXml("cfg/cfg.xml", u"<root>" + sections + u"</root>");
}

void CafeDayKit::WriteScene(const std::u16string& objects, const std::u16string& extra) {
    enginetest::WriteXml("scene/s.xml",
                         u"<root><objects>" + objects + u"</objects>" + extra + u"</root>");
}

// Survival picks the other file family: level 2 goes to "cfg/l2.xml" in a career and to
// "cfg/e2.xml" in survival.
void CafeDayKit::WriteLevel(int level, bool survival, const std::u16string& document) {
    char name[32];
    std::snprintf(name, sizeof name, survival ? "cfg/e%d.xml" : "cfg/l%d.xml", level);
    enginetest::WriteXml(name, document);
}

// `format` needs exactly one int conversion. The files hold the bytes "image" rather than a
// picture, so they serve registration, not decoding.
void CafeDayKit::RegisterImages(const char* format, int count) {
    for (int i = 0; i < count; ++i) {
        char id[64];
        std::snprintf(id, sizeof id, format, i);
        const std::string file = "images/" + std::string(id) + ".png";
        enginetest::WriteBytes(enginetest::ScratchFile(file), "image");
        EXPECT_TRUE(engine->imageRegistry->Register(id, file)) << id;
    }
}

QCBoard_Game3& CafeDayKit::Board() {
    if (board == nullptr) {
        ui = XmlOpenFile("cfg\\ui.xml");
        // A missing UI file or root yields an empty node instead of a null dereference.
        board = new QCBoard_Game3(ui ? ui->selectSingleNode(u"root") : XmlNode());
        board->SetPrefs(&prefs);
        board->LoadGameConfig();
    }
    return *board;
}

QBoard_Hud& CafeDayKit::Hud() { return *Board().hud; }

void CafeDayKit::StartDay(int level, bool survival, bool keepBriefing) {
    QCBoard_Game3& b = Board();
    // Cleared before the load starts; a true left over from the previous day would end the wait at
    // once.
    engine->loadingDone = false;
    b.StartLevel(level, survival);
    // On a timeout this leaves StartDay only; the calling test runs on with the failure recorded.
    ASSERT_TRUE(tovina::test::WaitUntil([&] { return engine->loadingDone.load(); }, 30));
    if (b.IsLoading()) {
        b.OnLevelLoaded();
    }
    if (!keepBriefing && b.briefing != nullptr && b.briefing->visible) {
        b.briefing->Hide();
    }
}

void CafeDayKit::Frames(int count) {
    QCBoard_Game3& b = Board();
    for (int i = 0; i < count; ++i) {
        // The board goes first, so the HUD updates against the state of the same frame.
        b.Update();
        b.hud->Update();
    }
}

// Returns 0 when the board is not playing to begin with. A result equal to `limit` may also mean
// the day ended on the last frame, so check `playing` to tell.
int CafeDayKit::PlayUntilDayEnds(int limit) {
    int frames = 0;
    while (frames < limit && Board().playing) {
        Frames(1);
        ++frames;
    }
    return frames;
}

void CafeDayKit::ClickItemByName(const std::string& name) { Board().ClickItemByName(name); }

QCCandyWidget* CafeDayKit::HudWidget(const std::string& path) {
    QCCandyWidget* widget = &Hud();
    size_t start = 0;
    while (widget != nullptr && start <= path.size()) {
        const size_t end = path.find('/', start);
        // For "right_part/goal_value" the first pass takes 10 characters and moves `start` to 11;
        // the second finds no slash, and substr clips the huge length to the rest of the path.
        widget = widget->FindChild(path.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return widget;
}

// Looks at the widget's own flag, not its parents'. A misspelt path also gives false, so a
// negative check alone doesn't prove the widget exists.
bool CafeDayKit::HudShows(const std::string& path) {
    QCCandyWidget* widget = HudWidget(path);
    return widget != nullptr && widget->visible;
}

// Counts exact matches since the kit was made; starting another day doesn't reset the list.
int CafeDayKit::Played(const std::string& name) const {
    int count = 0;
    for (const std::string& sound : sounds) count += sound == name;
    return count;
}

} // namespace cafetest
