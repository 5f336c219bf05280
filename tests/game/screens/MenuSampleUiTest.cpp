// The menu boards built from the sample café's own UI document: every child the boards capture is
// found there, of the kind the board needs, so the data and the boards cannot drift apart
// unnoticed; and the first start's flow runs on it up to the career book's first day.
#include <gtest/gtest.h>

#include "engine/widgets/QCEditWidget.h"
#include "engine/widgets/QCList.h"
#include "engine/widgets/QCText.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_Help.h"
#include "game/screens/QCBoard_HiScores.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Survival.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/game/screens/MenuTestKit.h"

namespace gametest {
namespace {

// Adds nothing to MenuTest. TEST_F takes the suite name from the fixture class, so this one only
// groups the tests that run on the sample document.
class MenuSampleUi : public MenuTest {};

// The members are read straight after StartGame, with no Show or Tick between, so a child has to
// be captured while its board is being built. A null member means the board did not get that child
// from the document.
TEST_F(MenuSampleUi, EveryCapturedChildIsInTheSampleDocument) {
    StartGame(true, SampleUiDocument());
    // The children are of different widget classes, so the list holds them as const void* and only
    // their presence is checked here.
    for (const void* child : std::initializer_list<const void*>{
                 menu->menuPage, menu->careerButton, menu->survivalButton, menu->scoresButton,
                 menu->settingsButton, menu->helpButton, menu->quitButton, menu->profileOpenButton,
                 menu->profileCloseButton, menu->profilePage, menu->createButton,
                 menu->selectButton, menu->deleteButton, menu->profileList, menu->nameDialog,
                 menu->cancelButton, menu->confirmButton, menu->nameEntry}) {
        EXPECT_NE(child, nullptr);
    }
    for (const void* child : std::initializer_list<const void*>{
                 career->backButton,         career->playButton,       career->nextButton,
                 career->currentDayButton,   career->resetButton,      career->comic,
                 career->comicNextButton,    career->briefingText,     career->real.page,
                 career->real.dayMark,       career->real.cafePhoto,   career->real.briefingPhoto,
                 career->real.goalPhoto,     career->real.expertPhoto, career->real.starPhoto,
                 career->real.prize,         career->fake.page,        career->fake.dayMark,
                 career->fake.briefingPhoto, career->fake.cafePhoto}) {
        EXPECT_NE(child, nullptr);
    }
    // The arrays count from 0 and the numbered names in the document from 1, so the message prints
    // n + 1: a failure at index 0 reads as 1.
    for (int n = 0; n < QCBoard_Career::DAY_SLOTS; ++n) {
        EXPECT_NE(career->real.dayButtons[n], nullptr) << n + 1;
        EXPECT_NE(career->real.goalMarks[n], nullptr) << n + 1;
        EXPECT_NE(career->fake.dayTexts[n], nullptr) << n + 1;
    }
    for (int k = 0; k < QCBoard_Career::ACHIEVEMENTS; ++k) {
        EXPECT_NE(career->real.achievements[k], nullptr) << k + 1;
        EXPECT_NE(career->real.achievementBacks[k], nullptr) << k + 1;
    }
    for (int c = 0; c < 3; ++c) {
        EXPECT_NE(career->cafeButtons[c], nullptr) << c + 1;
        EXPECT_NE(career->cafeTitles[c], nullptr) << c + 1;
        EXPECT_NE(survival->cafeButtons[c], nullptr) << c + 1;
        EXPECT_NE(survival->smallPhotos[c], nullptr) << c + 1;
        EXPECT_NE(survival->cafePhotos[c], nullptr) << c + 1;
        EXPECT_NE(survival->cafeDescriptions[c], nullptr) << c + 1;
    }
    EXPECT_NE(survival->playButton, nullptr);
    EXPECT_NE(survival->cancelButton, nullptr);
    EXPECT_NE(survival->survivalPage, nullptr);
    EXPECT_NE(help->previousButton, nullptr);
    EXPECT_NE(help->nextButton, nullptr);
    EXPECT_NE(help->closeButton, nullptr);
    // The number of help pages is left to the document; only an empty list fails.
    EXPECT_GE(help->Pages().size(), 1u);
    EXPECT_NE(scores->scorePage, nullptr);
    EXPECT_NE(scores->closeButton, nullptr);
    for (const char* page : {"left_page", "right_page"}) {
        EXPECT_NE(dynamic_cast<QCText*>(scores->leftPage->FindChild("line00")), nullptr) << page;
    }
    for (QCCandyWidget* board :
         std::initializer_list<QCCandyWidget*>{menu, career, survival, help, scores}) {
        // The cast makes a child of another widget class fail like a missing one. For "f_cover"
        // any kind of widget will do.
        EXPECT_NE(dynamic_cast<QCText*>(board->FindChild("f_pages")), nullptr);
        EXPECT_NE(board->FindChild("f_cover"), nullptr);
    }
}

// No profile is added first, so showing the menu has to bring up the name dialog by itself. The
// steps depend on each other: the name is entered, Return accepts it, and only then is the career
// button clicked.
TEST_F(MenuSampleUi, AFirstStartReachesDay1OfTheCareerBook) {
    StartGame(true, SampleUiDocument());
    menu->Show();
    ASSERT_TRUE(menu->nameDialog->visible);
    menu->nameEntry->SetText(u"Ann", true);
    menu->OnKeyDown(win32::VK_RETURN);
    EXPECT_FALSE(menu->nameDialog->visible);
    Click(menu->careerButton);
    // The click only starts the page turn. The boards' visibility is checked after 71 updates,
    // when the turn has ended.
    Tick(71);
    EXPECT_TRUE(career->visible);
    EXPECT_FALSE(menu->visible);
    EXPECT_EQ(career->selectedDay, 1);
    EXPECT_TRUE(career->playButton->visible);
    // A new profile starts at day 1, so index 0 (day 1) is open and index 1 (day 2) is still
    // locked.
    EXPECT_FALSE(career->real.dayButtons[0]->disabled);
    EXPECT_TRUE(career->real.dayButtons[1]->disabled);
}

} // namespace
} // namespace gametest
