#pragma once
// The career book, built from the dialog "career_menu" of "cfg\ui.xml" on the loading thread. The
// left page lists the days of one café with their results, the right page shows the selected
// day's briefing picture and text, its best score and achievements, and the play, next and back
// buttons. The same board shows the debriefing when a career day ends and the comic pages before
// days 1, 6, 16, 26, 36, 46 and after day 59. Page changes use the main menu's book page turn with
// target Career; a café switch turns the new café's page in over "career_dlg_fake", a copy of the
// old one.
//
// Map of the class:
// - QCBoard_Career.cpp: construction, children, the book (SelectCurrentDay, SelectCafe,
//   ShowSelectedCafe, ShowDay, SwitchCafe), buttons, PlayDay and the comics.
// - QCBoard_CareerDebriefing.cpp: ShowDebriefing and the count-up of Update.
//
// Rules kept here:
// - Progress lives in the current profile: the current career day grows by one only when the
//   current day is passed (goal or expert); best money and the achievement flags of a day change
//   only when a new score beats the stored best, and then the career total (best money of every
//   day reached) goes to the career table. The expert flag, once set, stays until a reset.
// - Passing day 59 makes the current day 60, "career finished"; every per-day array is read and
//   written only for days 1 to 59, whatever the profile holds (a damaged or hand-edited file may
//   hold any day there).
// - The selected day is -1 until the book is shown after construction or a change of player.

#include <cstdint>
#include <string>

#include "engine/media/ImageRegistry.h"
#include "engine/widgets/QCDialog.h"
#include "game/play/AchievementParams.h"
#include "game/screens/CareerCafes.h"

class QCButton;
class GameServices;
class QCText;
struct ProfileRecord;

class QCBoard_Career : public QCDialog {
public:
    static constexpr int NO_DAY = -1;
    static constexpr int DAY_SLOTS = career::MAX_CAFE_DAYS;
    static constexpr int ACHIEVEMENTS = 4;

    // The widgets of one page that show a day's state; the real page and its fake copy each have
    // them (the copy has no buttons).
    struct DayPage {
        QCDialog* page = nullptr;
        QCCandyWidget* dayMark = nullptr;
        QCText* cafePhoto = nullptr;
        QCText* briefingPhoto = nullptr;
        QCCandyWidget* goalPhoto = nullptr;
        QCCandyWidget* expertPhoto = nullptr;
        QCCandyWidget* starPhoto = nullptr;
        QCCandyWidget* prize = nullptr;
        QCButton* dayButtons[DAY_SLOTS] = {};
        QCCandyWidget* dayTexts[DAY_SLOTS] = {};
        QCCandyWidget* goalMarks[DAY_SLOTS] = {};
        QCCandyWidget* expertMarks[DAY_SLOTS] = {};
        QCCandyWidget* achievements[ACHIEVEMENTS] = {};
        QCCandyWidget* achievementBacks[ACHIEVEMENTS] = {};
    };

    QCBoard_Career(EngineServices* engine, const XmlNode& root);
    ~QCBoard_Career() override;

    void Update() override;
    void OnBeforeShow() override;
    void OnBeforeHide() override;
    void AddNamedChild(const std::string& name, QCCandyWidget* child) override;
    void OnButtonClicked(intptr_t buttonId) override;

    // The end of a career day: result 0 expert, 1 goal, 2 failed; `day` is the career day played.
    // The achievements are judged from the play board's counters of the day and the level's
    // parameters (none without a play board).
    void ShowDebriefing(int money, int result, int day);
    void ShowDebriefing(int money, int result, int day, const AchievementCounters& counters,
                        const AchievementParams& params);
    void SelectCafe(bool resetDay);
    void ShowSelectedCafe();
    void SelectCurrentDay();
    void ShowDay(bool animate, bool markDone);
    void SwitchCafe(int cafe);
    void PlayDay(int day);
    void ShowComic(bool show);
    void HideComicPages();

    int SelectedCafe() const { return selectedCafe; }
    int FurthestDay() const { return furthestDay; }
    int DayToPlay() const { return dayToPlay; }
    int ComicIndex() const { return comicIndex; }
    bool CountUpRunning() const { return countUpRunning; }
    int DebriefingScore() const { return debriefingScore; }
    QCCandyWidget* ResultSplash() const { return resultSplash; }
    const std::string& BriefingPictureId() const { return briefingPictureId; }
    const std::string& CafePictureId() const { return cafePictureId; }

    // The current profile's career day held to 1 .. 60 (60: every day passed).
    int CurrentDay() const;

    // Asks a yes/no question by its key and gives 1 for yes (RunConfirmBox); tests answer here.
    int (*askConfirm)(const std::string& key);

    GameServices* game;
    QCButton* backButton = nullptr;
    QCButton* playButton = nullptr;
    QCButton* nextButton = nullptr;
    QCButton* cafeButtons[career::CAFES] = {};
    QCButton* currentDayButton = nullptr;
    QCButton* resetButton = nullptr;
    QCDialog* comic = nullptr;
    QCButton* comicNextButton = nullptr;
    QCText* briefingText = nullptr;
    QCCandyWidget* cafeTitles[career::CAFES] = {};
    DayPage real;
    DayPage fake;
    // The day within the selected café the page shows; NO_DAY until chosen.
    int selectedDay = NO_DAY;

private:
    void CaptureDayPage(DayPage& page, QCCandyWidget* dialog, bool withButtons);
    // Steps of ShowDay shared with the fake page: day slots, photos and achievements of day D.
    void ShowDaySlots(DayPage& page, bool animate, bool markDone, bool effects);
    void ShowDayResult(DayPage& page, int day, bool markDone, bool effects);
    void PlaceDayMark(DayPage& page);
    // The debriefing's achievements (flags 0 to 3 and the prize), achievement 2 first.
    void ShowEarnedAchievements(const bool earned[ACHIEVEMENTS + 1]);
    void SetCafeSpan(int cafe);
    std::string BriefingTextKey(int day) const;
    void StartLevelOf(int day);
    void CountUpOff() { countUpRunning = false; }
    void ShowPlayButton();
    void TurnCareerPageIn(bool backward);

    ProfileRecord& Profile() const;
    int BestMoney(int day) const;
    bool ExpertReached(int day) const;
    bool AchievementFlag(int day, int index) const;
    // A career day before the current one: passed, so the page may lead on from it.
    bool DayPassed(int day) const;

    int furthestDay = NO_DAY;
    int dayOffset = 0;
    int dayToPlay = NO_DAY;
    int daysInCafe = 15;
    float debriefingTime = 0.0f;
    bool countUpRunning = false;
    int debriefingScore = 0;
    int selectedCafe = 1;
    int comicIndex = 0;
    int achievementX = 40;
    QCCandyWidget* resultSplash = nullptr;
    ImageRef briefingPicture;
    std::string briefingPictureId = "briefing_00";
    ImageRef cafePicture;
    std::string cafePictureId = "cafe_01";
};
