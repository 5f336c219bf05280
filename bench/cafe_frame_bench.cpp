// A busy survival frame of the café on the real play board: the sample café's room, art, texts,
// effects and settings from the build's archives, its scene with a fifth standing client and a
// second seated one added (6 clients with their order bubbles and patience bars), the three
// workers and the boss. A driver plays as a player would: whenever the boss stands idle it is sent
// on to the next place of a round (the workers' tables, every client's place, the trash bin), so
// it walks with products in its hands, starts and empties the workers and serves the clients; a
// money popup rises over a client every 0.4 s; every 10 s a happy and a clean mini-game result
// top up the clients' patience and the workers' tidiness, so the run never ends.
//
// Timed apart and together: a frame's update (the widget manager's tick: the play board, its
// clients, workers, boss, status displays, popups, event queue and HUD) and its draw (the board's
// parts in z-order and the HUD into an 800 x 600 display picture), printed beside the 10 ms play
// step. Needs the sample archives (target sample_archives).
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include "bench/BenchFiles.h"
#include "bench/BenchScene.h"
#include "bench/FrameBench.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/LocTable.h"
#include "engine/effects/EffectDefinitions.h"
#include "engine/media/ImageRegistry.h"
#include "engine/media/QCFont.h"
#include "engine/scene/ItemRegistry.h"
#include "framework/base/PakInterface.h"
#include "framework/core/ModalLayerFlags.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Graphics.h"
#include "game/app/ClientClasses.h"
#include "game/app/StaffClasses.h"
#include "game/cafe/GameTables.h"
#include "game/cafe/QCItemBonus.h"
#include "game/clients/QCClientSit.h"
#include "game/effects/EffectFuncs.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"
#include "game/play/QCMiniGame.h"
#include "game/player/QCPref.h"
#include "game/staff/QCBoss.h"
#include "game/staff/QCWorker.h"
#include "platform/host/TextCodec.h"
#include "platform/win32/CRandom.h"

namespace {

namespace fs = std::filesystem;

// The survival café's number: no archive holds "cfg\e3.xml", so the document written into the
// working folder is the one read.
constexpr int CAFE = 3;
constexpr int POPUP_FRAMES = 40;
constexpr int REFRESH_FRAMES = 1000;
constexpr int WARM_UP_FRAMES = 6000;
constexpr int CENSUS_FRAMES = 50;

// Draws with the images of the archives instead of the scene engine's made-up sprite sheets.
class ArchiveEngine : public enginetest::SceneEngine {
public:
    std::unique_ptr<Dovra::DDImage> LoadImageFile(const std::string& path, bool rescan) override {
        return QCEngine::LoadImageFile(path, rescan);
    }
};

std::unique_ptr<bench::BenchScene> gBench;
QCBoard_Game3* gBoard = nullptr;
QCPref gPrefs;
std::unique_ptr<XmlDocument> gUi;
std::unique_ptr<Dovra::DDImage> gScreen;
int gFrame = 0;

// The program's end, also after a failure: the board goes while the engine's services exist (the
// widget manager deletes it with the engine), the items before what they point at, then the rest.
// The globals hold nothing of the café afterwards, so the static objects go without it.
void End() {
    if (gBoard != nullptr) gBoard->Shutdown();
    gBoard = nullptr;
    if (gBench) gBench->ClearItems();
    gScreen.reset();
    gBench.reset();
    gUi.reset();
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    End();
    std::exit(1);
}

void WriteDocument(const fs::path& path, const pugi::xml_document& document) {
    std::ostringstream text;
    document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    bench::WriteUtf16Document(path, host::TextCodec::FromUtf8(text.str()));
}

pugi::xml_document ReadSample(const char* name) {
    pugi::xml_document document;
    const fs::path path = fs::path(TOVINA_SOURCE_DIR) / "data/sample/data/cfg" / name;
    if (!document.load_file(path.c_str(), pugi::parse_default | pugi::parse_declaration,
                            pugi::encoding_utf8)) {
        Fail("cannot read " + path.string());
    }
    return document;
}

void ShiftAttribute(pugi::xml_node node, const char* name, int by) {
    if (pugi::xml_attribute attribute = node.attribute(name)) attribute = attribute.as_int() + by;
}

// A copy of the scene object `from` named `to`, moved by (dx, dy): its position, region, order
// lines and the boss's stand point.
void CopyObject(pugi::xml_node objects, const std::string& from, const std::string& to, int dx,
                int dy) {
    pugi::xml_node source = objects.find_child_by_attribute("object", "name", from.c_str());
    if (!source) Fail("the sample scene has no " + from);
    pugi::xml_node copy = objects.append_copy(source);
    copy.attribute("name") = to.c_str();
    ShiftAttribute(copy, "pos_x", dx);
    ShiftAttribute(copy, "pos_y", dy);
    if (pugi::xml_attribute region = copy.attribute("rgn")) {
        std::istringstream in(region.value());
        std::string moved;
        int value = 0;
        for (int i = 0; in >> value; ++i)
            moved += (i ? " " : "") + std::to_string(value + (i % 2 ? dy : dx));
        region = moved.c_str();
    }
    for (pugi::xml_node child : copy.children()) {
        if (std::string(child.name()) == "point") {
            ShiftAttribute(child, "offs_x", dx);
            ShiftAttribute(child, "offs_y", dy);
        }
        for (int i = 0; i < 3; ++i) {
            ShiftAttribute(child, ("order" + std::to_string(i) + "_x").c_str(), dx);
            ShiftAttribute(child, ("order" + std::to_string(i) + "_y").c_str(), dy);
        }
    }
}

// A person copied with its place and status displays, and its place joined to the walk graph.
struct Copy {
    const char* place;
    const char* person;
    const char* newPlace;
    const char* newPerson;
    const char* hub;
    int dx;
    int dy;
};

const Copy kCopies[] = {
        {"client_place04", "client04", "client_place05", "client05", "hub_right", -170, 0},
        {"client_sit_place01", "client_sit01", "client_sit_place02", "client_sit02", "hub_left",
         -190, 0},
};

// The sample scene with the copies, and the survival level on it: arrivals every 0.5 to 1.5 s,
// longer orders, stage goals out of reach and no upgrade offers.
void WriteCafe(const fs::path& folder) {
    pugi::xml_document scene = ReadSample("scene.xml");
    pugi::xml_node objects = scene.child("root").child("objects");
    pugi::xml_node graph = scene.child("root").child("graphs").child("graph");
    pugi::xml_document level = ReadSample("e1.xml");
    pugi::xml_node levelRoot = level.child("level");
    levelRoot.attribute("doc") = "cfg\\busy_scene.xml";
    pugi::xml_node levelObjects = levelRoot.child("objects");
    for (const Copy& c : kCopies) {
        CopyObject(objects, c.place, c.newPlace, c.dx, c.dy);
        CopyObject(objects, c.person, c.newPerson, c.dx, c.dy);
        for (const char* status : {"status_bubble_", "status_hp_"}) {
            CopyObject(objects, status + std::string(c.person), status + std::string(c.newPerson),
                       c.dx, c.dy);
        }
        pugi::xml_node point =
                graph.child("points").find_child_by_attribute("point", "name", c.place);
        if (!point) Fail(std::string("the walk graph has no ") + c.place);
        pugi::xml_node newPoint = graph.child("points").append_copy(point);
        newPoint.attribute("name") = c.newPlace;
        ShiftAttribute(newPoint, "x", c.dx);
        ShiftAttribute(newPoint, "y", c.dy);
        pugi::xml_node edge = graph.child("edges").append_child("edge");
        edge.append_attribute("p1") = c.hub;
        edge.append_attribute("p2") = c.newPlace;
        for (const std::string& name : {std::string(c.newPlace), std::string(c.newPerson),
                                        "status_bubble_" + std::string(c.newPerson),
                                        "status_hp_" + std::string(c.newPerson)}) {
            levelObjects.append_child("object").append_attribute("name") = name.c_str();
        }
    }
    levelRoot.remove_child("stages");
    pugi::xml_node queue = levelRoot.child("events_queue");
    int goal = 0;
    for (pugi::xml_node stage : queue.child("stages").children("stage")) {
        stage.attribute("points") = goal += 100000;
        for (pugi::xml_node arrival : stage.children("time_point_template")) {
            arrival.attribute("time_min") = "0.5";
            arrival.attribute("time_max") = "1.5";
            arrival.attribute("order_template") = "busy";
        }
    }
    // Every client orders two products (coffee or a worker's) and, one in two, then sits down
    // and orders one more at the table: a list adds one order while the drawn value lasts, the
    // last list of each place almost always.
    pugi::xml_node templates = queue.child("templates");
    while (templates.first_child()) templates.remove_child(templates.first_child());
    pugi::xml_node busy = templates.append_child("order_template");
    busy.append_attribute("name") = "busy";
    const auto addList = [](pugi::xml_node place, const char* weight,
                            std::initializer_list<const char*> products) {
        pugi::xml_node list = place.append_child("order_list");
        list.append_attribute("prob") = weight;
        for (const char* product : products) {
            pugi::xml_node order = list.append_child("order");
            order.append_attribute("name") = product;
            order.append_attribute("prob") = "1";
        }
    };
    for (const char* placeName : {"stand", "sit"}) {
        pugi::xml_node place = busy.append_child(placeName);
        place.append_attribute("prob") = "1";
        addList(place, "0.1",
                placeName[1] == 'i'
                        ? std::initializer_list<const char*>{"sit"}
                        : std::initializer_list<const char*>{"1000", "0100", "0010", "0001"});
        addList(place, "3", {"1000", "0100", "0010", "0001"});
    }
    fs::create_directories(folder / "cfg");
    WriteDocument(folder / "cfg" / "busy_scene.xml", scene);
    WriteDocument(folder / "cfg" / ("e" + std::to_string(CAFE) + ".xml"), level);
}

void MountArchives(QCEngine& engine) {
    engine.pakInterface.reset();
    engine.pakInterface = std::make_unique<Dovra::PakInterface>();
    for (const char* name : {"loc.pak", "data.pak", "mod.pak"}) {
        const fs::path path = fs::path(TOVINA_ARCHIVE_DIR) / name;
        if (!engine.pakInterface->MountArchive(path.string())) {
            Fail("cannot mount " + path.string() + " (build the target sample_archives)");
        }
    }
}

// What the game's start-up loads for a day: texts, effects, textures and fonts of the UI
// document, the café's classes; then the play board with its HUD in the widget tree.
void Prepare() {
    win32::srand(27);
    gBench = std::make_unique<bench::BenchScene>("cafe-frame-bench");
    WriteCafe(gBench->folder);
    gBench->Start(std::make_unique<ArchiveEngine>());
    QCEngine& engine = *gBench->engine;
    MountArchives(engine);
    RegisterCafeEffectFunctions();
    RegisterClientClasses();
    RegisterStaffClasses();
    engine.locTable->Load();
    if (!LoadEffectDefinitions()) Fail("cannot load the effects");
    gUi = XmlOpenFile("cfg\\ui.xml");
    if (!gUi) Fail("cannot open cfg\\ui.xml");
    const XmlNode uiRoot = gUi->selectSingleNode(u"root");
    engine.imageRegistry->Load(uiRoot);
    engine.fonts->Load(uiRoot);

    gPrefs.SetFilePath((gBench->folder / "pref.dat").string());
    gPrefs.Load();
    gBoard = new QCBoard_Game3(uiRoot);
    gBoard->SetPrefs(&gPrefs);
    gBoard->LoadGameConfig();
    engine.widgetManager->AddChild(gBoard);
    if (QCDialog* menu = gBoard->HandOverEscapeMenu()) engine.widgetManager->AddChild(menu);

    // The level loads on the board's thread; the loop step hands it over on this one.
    gBoard->StartLevel(CAFE, true);
    for (int waited = 0; !engine.loadingDone; ++waited) {
        if (waited > 30000) Fail("the level did not load");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (gBoard->IsLoading()) gBoard->OnLevelLoaded();
    // The briefing the day opens (it holds the game paused) is closed once it has popped up, as
    // the player's "start" closes it.
    for (int i = 0; i < 50; ++i) engine.widgetManager->Tick();
    if (gBoard->briefing != nullptr) gBoard->briefing->Hide();
    for (int i = 0; i < 300 && !gBoard->CanPlay(); ++i) engine.widgetManager->Tick();
    if (!gBoard->CanPlay()) Fail("the survival day did not start");
    // Late in a run the boss has the speed upgrade (and walks with its trail).
    for (auto& record : gBoard->upgradeCatalogue.Functional()) {
        if (record->object == "boss" && record->name == "speed")
            gBoard->SetUpgradeLevel(*record, 1);
    }

    gScreen = gBench->engine->Screen(800, 600);
}

QCClient* PresentClient(int index) {
    std::vector<QCClient*> present;
    for (auto& item : Items().items) {
        auto* client = dynamic_cast<QCClient*>(item.get());
        if (client != nullptr && client->state != ClientState::Away) present.push_back(client);
    }
    return present.empty() ? nullptr : present[size_t(index) % present.size()];
}

bool Empty(const std::string& hand) { return hand.empty() || hand == "0000"; }

// "client05" stands at "client_place05", "client_sit01" sits at "client_sit_place01".
std::string PlaceOf(const QCClient& client) {
    const std::string& name = client.name;
    return name.substr(0, name.size() - 2) + "_place" + name.substr(name.size() - 2);
}

std::string TableOf(const QCWorker& worker) {
    return "table" + worker.name.substr(worker.name.size() - 2);
}

// The boss's next stop, as a player picks it: a waiting client whose wish is in a hand; an idle
// worker, to start it; a client waiting to give its order; with a hand free, the source of a
// wanted product (the coffee machine or a worker whose product is ready), else any ready worker;
// the trash bin when both hands hold what nobody wants. Empty when nothing is to be done.
std::string NextStop(const QCBoss& boss) {
    const std::string hands[] = {boss.GetFirstItem(), boss.GetSecondItem()};
    std::vector<QCClient*> waiting;
    std::vector<QCWorker*> workers;
    for (auto& item : Items().items) {
        if (auto* client = dynamic_cast<QCClient*>(item.get())) {
            if (client->state == ClientState::Waiting) waiting.push_back(client);
        } else if (auto* worker = dynamic_cast<QCWorker*>(item.get())) {
            workers.push_back(worker);
        }
    }
    for (QCClient* client : waiting) {
        for (const std::string& hand : hands) {
            if (!Empty(hand) && client->held == hand) return PlaceOf(*client);
        }
    }
    for (QCWorker* worker : workers) {
        if (worker->state == WorkerState::Idle) return TableOf(*worker);
    }
    for (QCClient* client : waiting) {
        if (client->held.empty()) return PlaceOf(*client);
    }
    if (!Empty(hands[0]) && !Empty(hands[1])) return "trash_bin";
    std::string product;
    for (QCClient* client : waiting) {
        if (client->held == hands[0] || client->held == hands[1]) continue;
        if (client->held == "0100") return "coffeemachine";
        for (QCWorker* worker : workers) {
            if (worker->state == WorkerState::Ready && worker->GetProduct(product) &&
                product == client->held) {
                return TableOf(*worker);
            }
        }
    }
    for (QCWorker* worker : workers) {
        if (worker->state == WorkerState::Ready) return TableOf(*worker);
    }
    return std::string();
}

// What the frames showed, sampled every CENSUS_FRAMES frames: clients present (seated among
// them), workers working, the boss walking and carrying, popups shown.
struct Census {
    long samples = 0;
    long clients = 0;
    long seated = 0;
    long working = 0;
    long popups = 0;
    long walking = 0;
    long carrying = 0;
};
Census gCensus;

void TakeCensus() {
    ++gCensus.samples;
    for (auto& item : Items().items) {
        if (auto* client = dynamic_cast<QCClient*>(item.get())) {
            if (client->state == ClientState::Away) continue;
            ++gCensus.clients;
            gCensus.seated += dynamic_cast<QCClientSit*>(client) != nullptr;
        } else if (auto* worker = dynamic_cast<QCWorker*>(item.get())) {
            gCensus.working += worker->state == WorkerState::Working;
        } else if (item.get() == BonusItemInstance) {
            for (auto& part : item->parts) gCensus.popups += part->visible;
        }
    }
    if (auto* boss = dynamic_cast<QCBoss*>(BossInstance)) {
        gCensus.walking += boss->IsMoving();
        gCensus.carrying += !Empty(boss->GetFirstItem()) || !Empty(boss->GetSecondItem());
    }
}

int ClientsPresent() {
    int count = 0;
    for (auto& item : Items().items) {
        auto* client = dynamic_cast<QCClient*>(item.get());
        count += client != nullptr && client->state != ClientState::Away;
    }
    return count;
}

void PrintCensus(const char* frames) {
    const double n = gCensus.samples > 0 ? double(gCensus.samples) : 1.0;
    std::printf("%s, on average: %.1f clients (%.1f seated), %.1f workers working, boss walking "
                "%.0f%% and carrying %.0f%% of the time, %.1f popups shown; lives %d, money %d\n",
                frames, gCensus.clients / n, gCensus.seated / n, gCensus.working / n,
                100.0 * gCensus.walking / n, 100.0 * gCensus.carrying / n, gCensus.popups / n,
                gBoard->lives, gBoard->money);
}

// The player's part of a frame: the boss's next stop when it stands idle, a popup, the mini-game
// results.
void Drive() {
    ++gFrame;
    auto* boss = dynamic_cast<QCBoss*>(BossInstance);
    if (boss != nullptr && !boss->IsBusy() && gFrame % 5 == 0) {
        const std::string stop = NextStop(*boss);
        if (!stop.empty()) gBoard->ClickItemByName(stop);
    }
    if (gFrame % POPUP_FRAMES == 0) {
        auto* popups = dynamic_cast<QCItemBonus*>(BonusItemInstance);
        QCClient* client = PresentClient(gFrame / POPUP_FRAMES);
        if (popups != nullptr && client != nullptr) {
            popups->ShowPopup(PopupKind::Money, client, 25, MoneyPopupText(25));
        }
    }
    if (gFrame % CENSUS_FRAMES == 0) TakeCensus();
    if (gFrame % REFRESH_FRAMES == 0) {
        gBoard->ApplyMiniGameResult(QCMiniGame::Happy, 3);
        gBoard->ApplyMiniGameResult(QCMiniGame::Clean, 3);
    }
}

void UpdateFrame() {
    Drive();
    gBench->engine->widgetManager->Tick();
}

void DrawFrame() {
    Dovra::Graphics g(gScreen.get());
    Dovra::ModalLayerFlags flags;
    gBench->engine->widgetManager->InitLayerFlags(flags);
    gBoard->DrawTree(&flags, &g);
}

void BM_CafeUpdate(benchmark::State& state) { bench::TimeSteps(state, UpdateFrame); }
BENCHMARK(BM_CafeUpdate)->Unit(benchmark::kMicrosecond);

void BM_CafeDraw(benchmark::State& state) { bench::TimeSteps(state, DrawFrame); }
BENCHMARK(BM_CafeDraw)->Unit(benchmark::kMicrosecond);

void BM_CafeFrame(benchmark::State& state) {
    bench::TimeSteps(state, [] {
        UpdateFrame();
        DrawFrame();
    });
}
BENCHMARK(BM_CafeFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    Prepare();
    // Fill the café before timing: play until all six clients are in (or the warm-up ends), then
    // a little longer.
    for (int i = 0; i < WARM_UP_FRAMES && ClientsPresent() < 6; ++i) UpdateFrame();
    for (int i = 0; i < 500; ++i) UpdateFrame();
    gCensus = Census{};
    bench::RunBesideStep(
            argc, argv, {"BM_CafeUpdate", "BM_CafeDraw", "BM_CafeFrame"}, "BM_CafeFrame", [] {
                PrintCensus(
                        ("survival café, " + std::to_string(gFrame) + " frames played").c_str());
                if (!gBoard->playing)
                    std::printf("the survival run ended: the figures are not of a busy café\n");
            });
    End();
    return 0;
}
