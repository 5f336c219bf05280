// The career and survival levels of the sample as the build packed them: every level the game can
// ask for is there and names a scene of the archives, every object it sets up is in that scene,
// every wish is made in its café, every upgrade day has something left to offer, the days grow,
// and the three cafés are places of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "tests/tools/SampleArchives.h"
#include "tools/cafegen/LevelTable.h"
#include "tools/cafegen/TutorialScene.h"

namespace {

class CareerLevels : public toolstest::SampleArchivesTest {
protected:
    // A document of the archives, parsed; an empty document (and a failure) when it is missing
    // or damaged.
    static pugi::xml_node Open(const std::string& name, pugi::xml_document& document) {
        const Bytes* bytes = files_->Find(name);
        if (bytes == nullptr) {
            ADD_FAILURE() << name << " is not in the archives";
            return {};
        }
        const std::string text = toolstest::DocumentText(*bytes);
        if (!document.load_string(text.c_str())) {
            ADD_FAILURE() << name << " is not well-formed";
            return {};
        }
        return document.document_element();
    }

    struct Level {
        std::string member;
        int cafe;
    };
    static std::vector<Level> AllLevels() {
        std::vector<Level> levels;
        for (int day = 1; day <= kLastCareerDay; ++day) {
            levels.push_back({"cfg\\l" + std::to_string(day) + ".xml", CafeOfDay(day)});
        }
        for (int cafe = 1; cafe <= 3; ++cafe) {
            levels.push_back({"cfg\\e" + std::to_string(cafe) + ".xml", cafe});
        }
        return levels;
    }
};

TEST_F(CareerLevels, EveryDayAndSurvivalCafeIsPackedWithItsCafesSceneAndObjects) {
    std::map<int, std::string> sceneOfCafe;
    for (const Level& level : AllLevels()) {
        SCOPED_TRACE(level.member);
        pugi::xml_document document;
        pugi::xml_node root = Open(level.member, document);
        ASSERT_STREQ(root.name(), "level");
        const std::string scene = root.attribute("doc").value();
        // Every level of a café plays in the same room, and no two cafés share one; the
        // tutorial's day plays in café 1's room cut to the objects its script controls.
        if (level.member == "cfg\\l1.xml") {
            EXPECT_EQ(scene, TutorialSceneMember());
        } else {
            auto [known, fresh] = sceneOfCafe.emplace(level.cafe, scene);
            EXPECT_EQ(known->second, scene) << "café " << level.cafe;
        }
        pugi::xml_document sceneDocument;
        pugi::xml_node sceneRoot = Open(scene, sceneDocument);
        ASSERT_TRUE(sceneRoot);
        std::set<std::string> inScene;
        for (pugi::xml_node object : sceneRoot.child("objects").children("object")) {
            inScene.insert(object.attribute("name").value());
        }
        std::set<std::string> inLevel;
        for (pugi::xml_node object : root.child("objects").children("object")) {
            const std::string name = object.attribute("name").value();
            EXPECT_EQ(inScene.count(name), 1u) << name << " is not in " << scene;
            inLevel.insert(name);
        }
        EXPECT_EQ(inLevel, inScene) << "the level sets up every object of its scene";
        EXPECT_TRUE(root.child("events_queue").first_child()) << "no clients come";
    }
    std::set<std::string> scenes;
    for (const auto& [cafe, scene] : sceneOfCafe) {
        scenes.insert(scene);
    }
    EXPECT_EQ(scenes.size(), 3u);
}

TEST_F(CareerLevels, EveryWishIsMadeInItsCafe) {
    pugi::xml_document config;
    pugi::xml_node configRoot = Open("cfg\\cfg.xml", config);
    std::map<std::string, std::string> productOfSkin;
    for (pugi::xml_node worker : configRoot.child("workers").children("worker")) {
        productOfSkin[worker.attribute("name").value()] = worker.attribute("product").value();
    }
    for (const Level& level : AllLevels()) {
        SCOPED_TRACE(level.member);
        pugi::xml_document document;
        pugi::xml_node root = Open(level.member, document);
        pugi::xml_document sceneDocument;
        pugi::xml_node sceneRoot = Open(root.attribute("doc").value(), sceneDocument);
        // What the café makes: its trays' things and its workers' products.
        std::string made = "0000";
        auto add = [&made](const std::string& mask) {
            for (size_t i = 0; i < mask.size() && i < made.size(); ++i) {
                made[i] = mask[i] != '0' ? '1' : made[i];
            }
        };
        for (pugi::xml_node object : sceneRoot.child("objects").children("object")) {
            if (std::string(object.attribute("class").value()) == "tray") {
                const std::string thing = object.attribute("thing").value();
                if (thing.size() == 4) {
                    add(thing);
                }
            }
        }
        for (pugi::xml_node object : root.child("objects").children("object")) {
            const std::string skin = object.attribute("skin").value();
            if (!skin.empty()) {
                ASSERT_EQ(productOfSkin.count(skin), 1u) << skin;
                add(productOfSkin[skin]);
            }
        }
        for (pugi::xpath_node order : root.select_nodes(".//param | .//order")) {
            const std::string wish = order.node().attribute("name").value();
            if (wish == "sit") {
                continue;
            }
            ASSERT_EQ(wish.size(), 4u) << wish;
            int products = 0;
            for (size_t i = 0; i < 4; ++i) {
                EXPECT_FALSE(wish[i] != '0' && made[i] == '0')
                        << wish << " is asked for, the café makes " << made;
                products += wish[i] != '0' ? 1 : 0;
            }
            // The boss joins two products only into a pair some client wants: a wish of three
            // could never be carried.
            EXPECT_TRUE(products == 1 || products == 2) << wish;
        }
    }
}

// A day that offers an upgrade after its goal shows the upgrade screen; with nothing left to buy
// the screen would be empty. Played by a player who takes the first offer every time.
TEST_F(CareerLevels, EveryUpgradeDayHasAnUpgradeLeftForItsCafe) {
    pugi::xml_document config;
    pugi::xml_node configRoot = Open("cfg\\cfg.xml", config);
    struct Entry {
        std::string key;
        int minLevel;
        int maxLevel;
    };
    std::vector<Entry> catalogue;
    for (pugi::xml_node entry : configRoot.child("upgrade").children("functional")) {
        catalogue.push_back({std::string(entry.attribute("object").value()) + "/" +
                                     entry.attribute("name").value(),
                             entry.attribute("min_level").as_int(),
                             entry.attribute("max_level").as_int()});
    }
    std::set<std::string> bought;
    int upgradeDays = 0;
    for (int day = 1; day <= kLastCareerDay; ++day) {
        pugi::xml_document document;
        pugi::xml_node root = Open("cfg\\l" + std::to_string(day) + ".xml", document);
        if (std::string(root.attribute("upgrade").value()) != "func") {
            continue;
        }
        ++upgradeDays;
        const int cafe = CafeOfDay(day);
        const Entry* offer = nullptr;
        for (const Entry& entry : catalogue) {
            if (offer == nullptr && bought.count(entry.key) == 0 && entry.minLevel <= cafe &&
                cafe <= entry.maxLevel) {
                offer = &entry;
            }
        }
        ASSERT_NE(offer, nullptr) << "day " << day << " offers an upgrade but café " << cafe
                                  << " has none left";
        bought.insert(offer->key);
    }
    EXPECT_GE(upgradeDays, 3 * 2) << "every café offers upgrades";
}

TEST_F(CareerLevels, DaysGrowInClientsWishesAndGoalsThroughEachCafe) {
    struct Day {
        int clients = 0;
        int wishes = 0;
        int pairs = 0;
        int goal = 0;
        int expert = 0;
    };
    auto read = [](int day) {
        pugi::xml_document document;
        pugi::xml_node root = Open("cfg\\l" + std::to_string(day) + ".xml", document);
        Day result;
        for (pugi::xml_node point : root.child("events_queue").children("time_point")) {
            ++result.clients;
            for (pugi::xml_node param : point.children("param")) {
                const std::string wish = param.attribute("name").value();
                if (wish != "sit") {
                    ++result.wishes;
                    result.pairs += std::count(wish.begin(), wish.end(), '1') == 2 ? 1 : 0;
                }
            }
        }
        result.goal = root.child("params").attribute("normal").as_int();
        result.expert = root.child("params").attribute("expert").as_int();
        return result;
    };
    // Through each café: more clients and higher goals from its first day to its last, and over
    // all its days more wishes per client and a larger share of pairs than the café before.
    const int firstAndLast[][2] = {{4, 15}, {16, 35}, {36, 59}};
    Day before;
    int lastGoal = 0;
    for (int cafe = 0; cafe < 3; ++cafe) {
        SCOPED_TRACE("café " + std::to_string(cafe + 1));
        const Day first = read(firstAndLast[cafe][0]);
        const Day last = read(firstAndLast[cafe][1]);
        EXPECT_GT(last.clients, first.clients);
        EXPECT_GT(last.goal, first.goal);
        EXPECT_GT(last.goal, lastGoal) << "each café's last day asks for more than the one before";
        lastGoal = last.goal;
        Day all;
        for (int day = firstAndLast[cafe][0]; day <= firstAndLast[cafe][1]; ++day) {
            const Day d = read(day);
            all.clients += d.clients;
            all.wishes += d.wishes;
            all.pairs += d.pairs;
        }
        if (cafe > 0) {
            EXPECT_GT(all.pairs * before.wishes, before.pairs * all.wishes)
                    << "a larger share of pairs";
            EXPECT_GT(all.wishes * before.clients, before.wishes * all.clients)
                    << "more wishes per client";
        }
        before = all;
    }
    for (int day = 1; day <= kLastCareerDay; ++day) {
        const Day d = read(day);
        EXPECT_GT(d.goal, 0) << "day " << day;
        EXPECT_GT(d.expert, d.goal) << "day " << day;
    }
}

TEST_F(CareerLevels, EachCafeHasItsOwnRoomFurnitureAndPhoto) {
    const char* const ownParts[] = {"cafe_room", "worker_table", "client_counter", "sit_table",
                                    "sit_chair"};
    std::set<std::string> rooms;
    for (int cafe = 1; cafe <= 3; ++cafe) {
        SCOPED_TRACE("café " + std::to_string(cafe));
        pugi::xml_document level;
        pugi::xml_node root = Open("cfg\\e" + std::to_string(cafe) + ".xml", level);
        pugi::xml_document scene;
        pugi::xml_node sceneRoot = Open(root.attribute("doc").value(), scene);
        std::set<std::string> parts;
        for (pugi::xpath_node part : sceneRoot.select_nodes("objects/object/part")) {
            parts.insert(part.node().attribute("name").value());
        }
        const std::string suffix = cafe == 1 ? "" : "_" + std::to_string(cafe);
        for (const char* own : ownParts) {
            const std::string part = own + suffix;
            EXPECT_EQ(parts.count(part), 1u) << part;
            EXPECT_TRUE(files_->Has("anm\\" + part + ".anm")) << part;
        }
        const Bytes* room = files_->Find("anm\\cafe_room" + suffix + ".anm");
        ASSERT_NE(room, nullptr);
        rooms.insert(std::string(room->begin(), room->end()));
        const Bytes* photo = files_->Find("images\\ui\\cafe_" + std::to_string(cafe) + ".png");
        ASSERT_NE(photo, nullptr);
        rooms.insert(std::string(photo->begin(), photo->end()));
    }
    EXPECT_EQ(rooms.size(), 6u) << "three rooms and three photos, all different";
}

} // namespace
