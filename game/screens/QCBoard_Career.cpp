/*
 * Runs the career book: it picks a café and a day from the profile's progress, shows that day's
 * result and starts the level, with a comic before some days. selectedCafe, dayOffset and
 * daysInCafe change together through SetCafeSpan; selectedDay counts within the café, so the
 * career day is dayOffset + selectedDay. The real page carries the live state, while the fake one
 * is filled with the old café before a switch so that the new page can turn in over it. A
 * comicIndex other than 0 means a comic is under way, and SelectCafe then leaves the book alone.
 */
#include "game/screens/QCBoard_Career.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/EngineServices.h"
#include "engine/base/LocTable.h"
#include "engine/base/TextVarStore.h"
#include "engine/media/SoundBank.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCText.h"
#include "framework/core/WidgetManager.h"
#include "game/base/GameServices.h"
#include "game/base/MessageBoxes.h"
#include "game/play/QCBoard_Game3.h"
#include "game/screens/BoardChildren.h"
#include "game/screens/QCBoard_MainMenu.h"

namespace {

std::string Numbered(const char* format, int number) {
    char text[32];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// The comic page shown before a career day (0: none).
int ComicBeforeDay(int day) {
    // These are first pages. Day 1 starts at page 1 and the comic's next button leads on through 2
    // and 3, while the others are a single page. Page 9 is never chosen here; its button leads to
    // the main menu instead of a level.
    switch (day) {
    case 1:
        return 1;
    case 6:
        return 4;
    case 16:
        return 5;
    case 26:
        return 6;
    case 36:
        return 7;
    case 46:
        return 8;
    default:
        return 0;
    }
}

// The child of "comix" for each comic index 1 to 9.
const char* ComicPageName(int index) {
    static const char* const names[] = {"comix00a", "comix00b", "comix00c", "comix05", "comix15",
                                        "comix25",  "comix35",  "comix45",  "comix60"};
    // Null outside 1 to 9 is relied on: ShowComic stops on it, and HideComicPages uses it as the
    // end of its loop.
    return index >= 1 && index <= 9 ? names[index - 1] : nullptr;
}

// The real page passes effects as true and goes through Show; the fake page has to look as if it
// had been there all along, so it is just made visible.
void ShowOrReveal(QCCandyWidget* widget, bool effects) {
    if (widget == nullptr) {
        return;
    }
    if (effects) {
        widget->Show();
    } else {
        widget->SetVisible(true);
    }
}

void SendEvent(QCCandyWidget* widget, const char* event) {
    if (widget != nullptr) {
        widget->FireEffectEvent(event);
    }
}

} // namespace

// game is null when the engine is not a GameServices, and reading the profile needs it. The two
// pictures are loaded under their initial ids because SelectCafe and ShowDay skip the lookup while
// the id stays the same.
QCBoard_Career::QCBoard_Career(EngineServices* engine, const XmlNode& root)
    : QCDialog(nullptr, engine), askConfirm(RunConfirmBox),
      game(dynamic_cast<GameServices*>(engine)) {
    LoadNamed(root, "career_menu");
    briefingPicture = engine->Images()->Find(briefingPictureId);
    cafePicture = engine->Images()->Find(cafePictureId);
}

QCBoard_Career::~QCBoard_Career() = default;

// The dialog must exist, since its two pages are looked up at once. The fake page is captured
// without buttons: those members are shared and belong to the real page, and a fake capture must
// not replace them. Any other missing child becomes null, which the helpers accept.
void QCBoard_Career::CaptureDayPage(DayPage& page, QCCandyWidget* dialog, bool withButtons) {
    page.page = dynamic_cast<QCDialog*>(dialog);
    const QCCandyWidget* left = dialog->FindChild("left_page");
    const QCCandyWidget* right = dialog->FindChild("right_page");
    if (withButtons) {
        backButton = ChildAs<QCButton>(left, "back_button");
        nextButton = ChildAs<QCButton>(right, "next_button");
        playButton = ChildAs<QCButton>(right, "play_button");
        briefingText = ChildAs<QCText>(right, "brief_debrief");
    }
    page.cafePhoto = ChildAs<QCText>(left, "photo_cafe");
    page.dayMark = ChildAs<QCCandyWidget>(left, "day_mark");
    for (int n = 1; n <= DAY_SLOTS; ++n) {
        if (withButtons) {
            page.dayButtons[n - 1] = ChildAs<QCButton>(left, Numbered("day_button_%02d", n));
        }
        page.goalMarks[n - 1] = ChildAs<QCCandyWidget>(left, Numbered("goal_%02d", n));
        page.expertMarks[n - 1] = ChildAs<QCCandyWidget>(left, Numbered("expert_%02d", n));
        page.dayTexts[n - 1] = ChildAs<QCCandyWidget>(left, Numbered("day_text_%02d", n));
    }
    page.briefingPhoto = ChildAs<QCText>(right, "photo_briefing");
    page.goalPhoto = ChildAs<QCCandyWidget>(right, "photo_goal");
    page.expertPhoto = ChildAs<QCCandyWidget>(right, "photo_expert");
    page.starPhoto = ChildAs<QCCandyWidget>(right, "photo_star");
    page.prize = ChildAs<QCCandyWidget>(right, "ach_prize");
    // The achievement widgets are sought inside this child, not in the page itself; without it all
    // of them become null.
    const QCCandyWidget* achievements = ChildAs<QCCandyWidget>(right, "achievment_bg");
    for (int n = 1; n <= ACHIEVEMENTS; ++n) {
        page.achievements[n - 1] = ChildAs<QCCandyWidget>(achievements, Numbered("ach_%01d", n));
        page.achievementBacks[n - 1] =
                ChildAs<QCCandyWidget>(achievements, Numbered("ach_%01d_bg", n));
    }
}

void QCBoard_Career::AddNamedChild(const std::string& childName, QCCandyWidget* child) {
    if (childName == "career_dlg") {
        CaptureDayPage(real, child, true);
    } else if (childName == "career_dlg_fake") {
        CaptureDayPage(fake, child, false);
    } else if (childName == "reset_button") {
        resetButton = dynamic_cast<QCButton*>(child);
    } else if (childName == "current_day") {
        currentDayButton = dynamic_cast<QCButton*>(child);
    } else if (childName == "comix") {
        comic = dynamic_cast<QCDialog*>(child);
        comicNextButton = ChildAs<QCButton>(child, "next_button");
    } else {
        // Tries each café number, so "cafe2_button" lands in slot 1. A name that fits nothing
        // falls through to the base class like the rest.
        for (int c = 1; c <= career::CAFES; ++c) {
            if (childName == Numbered("cafe%d_button", c)) {
                cafeButtons[c - 1] = dynamic_cast<QCButton*>(child);
            } else if (childName == Numbered("cafe%d_text_big", c)) {
                cafeTitles[c - 1] = child;
            }
        }
    }
    QCDialog::AddNamedChild(childName, child);
}

// ---- Progress of the current profile, read only for days 1 to 59 ----

ProfileRecord& QCBoard_Career::Profile() const { return game->prefs.GetProfile(); }

// The top value is 60, one past the last day: it means that day 59 is passed too. A stored value
// outside 1 to 60 is pulled to the nearer end, so the code below can rely on that range.
int QCBoard_Career::CurrentDay() const {
    return std::clamp(Profile().careerDay, 1, career::LAST_DAY + 1);
}

// The array is indexed by the career day itself, not by day - 1. Day 60, which CurrentDay can
// give, has no record and reads as 0.
int QCBoard_Career::BestMoney(int day) const {
    return day >= 1 && day <= career::LAST_DAY ? Profile().bestMoney[day] : 0;
}

bool QCBoard_Career::ExpertReached(int day) const {
    return day >= 1 && day <= career::LAST_DAY && Profile().expertReached[day] != 0;
}

bool QCBoard_Career::DayPassed(int day) const { return day < CurrentDay(); }

bool QCBoard_Career::AchievementFlag(int day, int index) const {
    // The flags lie day after day: those of day 3 start at 3 * ACHIEVEMENTS_PER_DAY. Indexes 0 to
    // ACHIEVEMENTS - 1 are the single achievements and index ACHIEVEMENTS is the day's prize, as
    // ShowDayResult reads them.
    return day >= 1 && day <= career::LAST_DAY &&
           Profile().achievements[day * ProfileRecord::ACHIEVEMENTS_PER_DAY + index] != 0;
}

// ---- The book ----

void QCBoard_Career::SetCafeSpan(int cafe) {
    const career::CafeSpan span = career::Cafe(cafe);
    selectedCafe = span.cafe;
    dayOffset = span.offset;
    daysInCafe = span.days;
}

// Career day 20 gives café 2 with offset 15, so day 5 is selected and is also the last open one.
// With the career finished, day 60 lies in café 3 as 60 - 35 = 25 and is cut to its 24 days.
void QCBoard_Career::SelectCurrentDay() {
    const int day = CurrentDay();
    SetCafeSpan(career::CafeOfDay(day).cafe);
    selectedDay = std::min(day - dayOffset, daysInCafe);
    furthestDay = selectedDay;
}

// Brings the book in line with selectedCafe, which the caller has set. With resetDay false the
// selected and furthest days stay as they are, for a caller that has just chosen them. During a
// comic nothing but the comic's next button is raised.
void QCBoard_Career::SelectCafe(bool resetDay) {
    if (comicIndex != 0) {
        if (comic != nullptr && comicNextButton != nullptr) {
            comic->RaiseChild(comicNextButton);
        }
        return;
    }
    const int day = CurrentDay();
    for (QCButton* button : cafeButtons) {
        SetDisabledIf(button, false);
    }
    // The order of raising makes the layers: the page first, then the buttons of the other cafés,
    // then the two command buttons. The chosen café's own button is left out and so stays beneath
    // the page.
    if (real.page != nullptr) {
        RaiseChild(real.page);
    }
    for (int c = 1; c <= career::CAFES; ++c) {
        if (c != selectedCafe && cafeButtons[c - 1] != nullptr) {
            RaiseChild(cafeButtons[c - 1]);
        }
    }
    for (QCButton* button : {currentDayButton, resetButton}) {
        if (button != nullptr) {
            RaiseChild(button);
        }
    }
    SetVisibleIf(fake.page, false);
    // Café 2 opens after day 15, café 3 after day 35.
    for (int c = 2; c <= career::CAFES; ++c) {
        if (day < career::FirstDayOf(c)) {
            SetDisabledIf(cafeButtons[c - 1], true);
        }
    }
    SetCafeSpan(selectedCafe);
    // At career day 20, café 1 selects day 15 because 20 >= 0 + 15, while café 2 selects 20 - 15 =
    // 5 and leaves its later days closed.
    if (resetDay) {
        // A finished café opens every day and selects its last one.
        selectedDay = day >= dayOffset + daysInCafe ? daysInCafe : day - dayOffset;
        furthestDay = selectedDay;
    }
    const std::string pictureId = Numbered("cafe_%d", selectedCafe);
    if (pictureId != cafePictureId) {
        cafePictureId = pictureId;
        cafePicture = engine->Images()->Find(pictureId);
        if (real.cafePhoto != nullptr) {
            real.cafePhoto->SetBackgroundImage(cafePicture);
        }
    }
    engine->TextVariables()->SetInt("cafe", selectedCafe);
}

// The selected café shows its title and the others show their buttons. The visibility tests keep
// Show and Hide from running again on widgets that are already in the right state.
void QCBoard_Career::ShowSelectedCafe() {
    for (int c = 1; c <= career::CAFES; ++c) {
        QCCandyWidget* title = cafeTitles[c - 1];
        QCButton* button = cafeButtons[c - 1];
        if (c == selectedCafe) {
            if (title != nullptr) {
                title->Show();
                RaiseChild(title);
            }
            continue;
        }
        if (button != nullptr && !button->IsVisibleWithParents()) {
            button->Show();
        }
        if (title != nullptr && title->IsVisibleWithParents()) {
            title->Hide();
        }
    }
    for (QCButton* button : {resetButton, currentDayButton}) {
        if (button != nullptr) {
            button->Show();
        }
    }
}

void QCBoard_Career::PlaceDayMark(DayPage& page) {
    QCCandyWidget* mark = page.dayMark;
    if (mark == nullptr || selectedDay < 1 || selectedDay > DAY_SLOTS) {
        return;
    }
    // The real page's buttons give the position for both pages, since the fake page has none. The
    // mark is centred and then moved 2 left and 4 up: a 40 wide button at x 100 and a 30 wide mark
    // give 100 + 20 - 15 - 2 = 103.
    const QCButton* button = real.dayButtons[selectedDay - 1];
    if (button == nullptr) {
        return;
    }
    const int x = button->x + button->width / 2 - mark->width / 2 - 2;
    const int y = button->y + button->height / 2 - mark->height / 2 - 4;
    if (&page == &real) {
        // Hidden before the move and rewound before Show, so the mark starts afresh at its new
        // place instead of jumping there in the middle of its animation.
        mark->SetVisible(false);
        mark->MoveTo(x, y);
        mark->RewindTextures();
        mark->Show();
    } else {
        mark->MoveTo(x, y);
        mark->SetVisible(true);
    }
}

// Works from dayOffset, daysInCafe and furthestDay, so these must already belong to the café being
// drawn. Both marks are hidden first, and a day with money gets one of them: expert when it was
// reached, otherwise goal. Best money of 0 counts as no result, even on an open day.
void QCBoard_Career::ShowDaySlots(DayPage& page, bool animate, bool markDone, bool effects) {
    for (int n = 1; n <= DAY_SLOTS; ++n) {
        QCButton* button = page.dayButtons[n - 1];
        QCCandyWidget* text = page.dayTexts[n - 1];
        QCCandyWidget* goal = page.goalMarks[n - 1];
        QCCandyWidget* expert = page.expertMarks[n - 1];
        SetVisibleIf(button, n <= daysInCafe);
        SetVisibleIf(text, n <= daysInCafe);
        SetVisibleIf(goal, false);
        SetVisibleIf(expert, false);
        const bool open = n <= furthestDay;
        SetDisabledIf(button, !open);
        SetDisabledIf(text, !open);
        if (!open || BestMoney(dayOffset + n) == 0) {
            continue;
        }
        QCCandyWidget* mark = ExpertReached(dayOffset + n) ? expert : goal;
        SetVisibleIf(mark, true);
        if (effects && animate) {
            SendEvent(mark, "onshow");
        }
        // The level-done effect goes to the furthest open day alone; marks of earlier days get at
        // most the plain show effect.
        if (effects && markDone && n == furthestDay) {
            SendEvent(mark, "onleveldone");
        }
    }
}

void QCBoard_Career::ShowDayResult(DayPage& page, int day, bool markDone, bool effects) {
    // Everything is hidden before the early return below, so a day without a result does not keep
    // the photos and achievements of the day shown before it.
    for (QCCandyWidget* photo : {page.expertPhoto, page.goalPhoto, page.starPhoto, page.prize}) {
        SetVisibleIf(photo, false);
    }
    for (int k = 0; k < ACHIEVEMENTS; ++k) {
        SetVisibleIf(page.achievements[k], false);
        SetVisibleIf(page.achievementBacks[k], false);
    }
    if (day > CurrentDay() || BestMoney(day) <= 0) {
        return;
    }
    QCCandyWidget* photo = ExpertReached(day) ? page.expertPhoto : page.goalPhoto;
    SetVisibleIf(photo, true);
    if (effects) {
        SendEvent(photo, "onshow");
        if (markDone && day == CurrentDay()) {
            SendEvent(photo, "onleveldone");
        }
    }
    // The day review always lists earned achievements in the order 1 to 4.
    int x = 40;
    // Earned achievements close up without gaps: with the first and third earned, they stand at x
    // 40 and 80, and x ends at 120. Picture and background move together.
    for (int k = 0; k < ACHIEVEMENTS; ++k) {
        if (!AchievementFlag(day, k)) {
            continue;
        }
        for (QCCandyWidget* widget : {page.achievements[k], page.achievementBacks[k]}) {
            if (widget != nullptr) {
                widget->MoveTo(x, 0);
                ShowOrReveal(widget, effects);
            }
        }
        x += 40;
    }
    // The next free place is kept for the real page only; filling the fake page must not disturb
    // it.
    if (effects) {
        achievementX = x;
    }
    if (AchievementFlag(day, ACHIEVEMENTS)) {
        ShowOrReveal(page.prize, effects);
    }
}

// The current career day has no result to tell yet and gets the "qq" text. Other days are not
// padded here, so day 7 reads "breif_l7", while its picture in ShowDay is "briefing_07".
std::string QCBoard_Career::BriefingTextKey(int day) const {
    return day == CurrentDay() ? "breif_qq" : Numbered("breif_l%d", day);
}

// Redraws the real page for the selected day: animate replays the show effect of the marks,
// markDone adds the level-done effect. The picture comes last because an unchanged id returns
// early, and anything placed after that test would be skipped.
void QCBoard_Career::ShowDay(bool animate, bool markDone) {
    const int day = dayOffset + selectedDay;
    PlaceDayMark(real);
    ShowDaySlots(real, animate, markDone, true);
    engine->TextVariables()->SetInt("day", selectedDay);
    engine->TextVariables()->SetText("brief_debrief", engine->Texts()->Get(BriefingTextKey(day)));
    SendEvent(briefingText, "onshow");
    ShowDayResult(real, day, markDone, true);
    engine->TextVariables()->SetInt("score", BestMoney(day));

    std::string pictureId = day == CurrentDay() ? "briefing_qq" : Numbered("briefing_%02d", day);
    if (pictureId == briefingPictureId) {
        return;
    }
    briefingPicture = engine->Images()->Find(pictureId);
    if (briefingPicture.IsEmpty()) {
        pictureId = "briefing_00";
        briefingPicture = engine->Images()->Find(pictureId);
    }
    // Stored after the fallback, so the id matches the picture held. The next day whose own
    // picture is missing is looked up again and falls back again.
    briefingPictureId = pictureId;
    if (real.briefingPhoto != nullptr) {
        real.briefingPhoto->SetBackgroundImage(briefingPicture);
        real.briefingPhoto->FireEffectEvent("onshow");
    }
}

void QCBoard_Career::SwitchCafe(int cafe) {
    // Decided before selectedCafe changes: going from café 3 to 1 turns backward, from 1 to 3
    // forward.
    const bool backward = cafe < selectedCafe;
    if (selectedCafe >= 1 && selectedCafe <= career::CAFES) {
        if (QCCandyWidget* title = cafeTitles[selectedCafe - 1]) {
            title->Hide();
        }
        if (QCButton* button = cafeButtons[selectedCafe - 1]) {
            button->Show();
        }
    }

    // The fake page keeps the old café's state while the new page turns in over it.
    const int day = dayOffset + selectedDay;
    // From here to the fake page's day result, selectedCafe, the days and both pictures must still
    // be the old café's. SelectCafe and ShowDay replace them further down, and the fake page would
    // then show the new café.
    engine->TextVariables()->SetInt("selectedday", selectedDay);
    engine->TextVariables()->SetText("brief_debrief_fake",
                                     engine->Texts()->Get(BriefingTextKey(day)));
    if (fake.briefingPhoto != nullptr) {
        fake.briefingPhoto->SetBackgroundImage(briefingPicture);
    }
    if (fake.cafePhoto != nullptr) {
        fake.cafePhoto->SetBackgroundImage(cafePicture);
    }
    PlaceDayMark(fake);
    ShowDaySlots(fake, false, false, false);
    ShowDayResult(fake, day, false, false);

    selectedCafe = std::clamp(cafe, 1, career::CAFES);
    // All café buttons are shut first; SelectCafe then opens those the career has reached.
    for (QCButton* button : cafeButtons) {
        SetDisabledIf(button, true);
    }
    SetDisabledIf(nextButton, true);
    SetVisibleIf(nextButton, false);
    SetDisabledIf(playButton, false);
    SetVisibleIf(playButton, true);
    // Raised before SelectCafe raises the real page, so the old page lies under the new one.
    // SelectCafe also hides the fake page, which is why it is made visible again only afterwards.
    if (fake.page != nullptr) {
        RaiseChild(fake.page);
    }
    SelectCafe(true);
    ShowDay(true, false);
    SetVisibleIf(fake.page, true);
    TurnCareerPageIn(backward);
}

// The main menu board does the turning; without it the page simply appears with no animation.
void QCBoard_Career::TurnCareerPageIn(bool backward) {
    if (game->mainMenuBoard != nullptr && real.page != nullptr) {
        game->mainMenuBoard->TurnPageTo(real.page, backward, BookTarget::Career);
    }
}

void QCBoard_Career::OnBeforeShow() {
    for (int c = 0; c < career::CAFES; ++c) {
        SetVisibleIf(cafeButtons[c], false);
        SetVisibleIf(cafeTitles[c], false);
    }
    if (comicIndex == 9) {
        SetVisibleIf(comic, false);
    }
    // A selection made earlier is kept when the book opens again; NO_DAY asks for the profile's
    // current day.
    if (selectedDay == NO_DAY) {
        SelectCurrentDay();
    }
    // "Next" stays from a debriefing only while the page shows the passed day it followed: on a
    // day not yet passed (the data's first state, or another player's book) the page offers
    // "Play".
    if (!DayPassed(dayOffset + selectedDay)) {
        ShowPlayButton();
    }
    ShowDay(true, false);
    if (real.dayMark != nullptr) {
        real.dayMark->Show();
    }
    engine->Sounds()->Play("briefing_show");
    TurnCareerPageIn(false);
}

// A count still running is stopped with the board, so it does not go on while the book is hidden.
void QCBoard_Career::OnBeforeHide() { countUpRunning = false; }

// ---- Playing a day and the comics ----

void QCBoard_Career::PlayDay(int day) {
    CountUpOff();
    // Once the career is finished the current day is 60, which is no level; it is played as day
    // 59.
    day = std::clamp(day, 1, career::LAST_DAY);
    // Kept because a comic may come between: its next button starts the level later from
    // dayToPlay.
    dayToPlay = day;
    SetCafeSpan(career::CafeOfDay(day).cafe);
    selectedDay = day - dayOffset;
    if (const int before = ComicBeforeDay(day); before != 0) {
        comicIndex = before;
    }
    if (comicIndex != 0) {
        if (comic != nullptr) {
            comic->Show();
        }
        ShowComic(true);
        return;
    }
    StartLevelOf(day);
}

// The book is hidden before the play board is raised and started. The false asks for a career
// level, not a survival one.
void QCBoard_Career::StartLevelOf(int day) {
    Hide();
    if (Game3Instance != nullptr) {
        engine->widgetManager->RaiseChild(Game3Instance);
        Game3Instance->StartLevel(day, false);
    }
}

void QCBoard_Career::ShowComic(bool show) {
    const char* pageName = ComicPageName(comicIndex);
    if (!show || comic == nullptr || pageName == nullptr) {
        return;
    }
    if (QCCandyWidget* page = comic->FindChild(pageName)) {
        page->Show();
        page->ShowChildren();
        if (game->mainMenuBoard != nullptr) {
            game->mainMenuBoard->TurnPageTo(page, false, BookTarget::Career);
        }
    }
    // The comic goes over the book, then its next button over the page just shown. Without the
    // second step the page would cover the button.
    RaiseChild(comic);
    if (comicNextButton != nullptr) {
        comic->RaiseChild(comicNextButton);
        comicNextButton->RewindTextures();
        comicNextButton->Show();
    }
}

// The pages a comic showed go with it, so that the next comic's first page turns in over the book
// and not over the last page of this one.
void QCBoard_Career::HideComicPages() {
    if (comic == nullptr) {
        return;
    }
    for (int index = 1; ComicPageName(index) != nullptr; ++index) {
        SetVisibleIf(comic->FindChild(ComicPageName(index)), false);
    }
}

void QCBoard_Career::ShowPlayButton() {
    SetVisibleIf(nextButton, false);
    SetVisibleIf(playButton, true);
}

// The first chain handles the command and café buttons, and a loop after it the day buttons.
// Buttons are matched by address, so one that was not captured never matches.
void QCBoard_Career::OnButtonClicked(intptr_t id) {
    if (IsButton(id, backButton)) {
        CountUpOff();
        if (Game3Instance != nullptr) {
            Game3Instance->Hide();
        }
        if (game->mainMenuBoard != nullptr) {
            game->mainMenuBoard->TurnPageTo(nullptr, true, BookTarget::None);
        }
        for (int c = 0; c < career::CAFES; ++c) {
            SetVisibleIf(cafeButtons[c], false);
            SetVisibleIf(cafeTitles[c], false);
        }
    } else if (IsButton(id, comicNextButton)) {
        // Pages 1 and 2 lead on to the next page. Page 3 and the single pages fall to the last
        // branch, which closes the comic and starts the waiting day.
        if (comicIndex == 1 || comicIndex == 2) {
            ++comicIndex;
            ShowComic(true);
        } else if (comicIndex == 9) {
            CountUpOff();
            Hide();
            HideComicPages();
            comicIndex = 0;
            // The final comic must not cover the book the next time it opens.
            SetVisibleIf(comic, false);
            if (game->mainMenuBoard != nullptr) {
                game->mainMenuBoard->Show();
            }
        } else {
            if (comic != nullptr) {
                comic->Hide();
            }
            HideComicPages();
            // Cleared before the level starts; left set, it would make SelectCafe refuse to redraw
            // the book and PlayDay show the comic again before any day.
            comicIndex = 0;
            StartLevelOf(dayToPlay);
        }
    } else if (IsButton(id, playButton)) {
        PlayDay(dayOffset + selectedDay);
    } else if (IsButton(id, resetButton)) {
        // Nothing is changed unless the box answers 1. The selection is worked out after the
        // reset, because SelectCurrentDay reads the profile and has to find day 1 there.
        if (askConfirm("delcareer") == 1) {
            CountUpOff();
            game->prefs.ResetProgress();
            // The confirmed reset is kept at once, not only with the next day played.
            game->prefs.Save();
            ShowPlayButton();
            SelectCurrentDay();
            SelectCafe(true);
            ShowDay(false, false);
        }
    } else if (IsButton(id, nextButton)) {
        // The day after the one shown, never past the current career day.
        const int day = dayOffset + selectedDay;
        // With day 12 shown and the career at day 20, day 13 is played; with day 20 shown, min(21,
        // 20) plays 20 again. Day 59 has no successor and stays.
        PlayDay(std::min(day < career::LAST_DAY ? day + 1 : day, CurrentDay()));
    } else if (IsButton(id, currentDayButton)) {
        CountUpOff();
        ShowPlayButton();
        // SelectCurrentDay overwrites all three, and SwitchCafe needs the old ones to fill the
        // fake page.
        const int oldCafe = selectedCafe;
        const int oldDay = selectedDay;
        const int oldFurthest = furthestDay;
        SelectCurrentDay();
        if (selectedCafe == oldCafe) {
            SelectCafe(false);
            ShowDay(false, false);
        } else {
            // The old café's state goes to the fake page first.
            const int newCafe = selectedCafe;
            SetCafeSpan(oldCafe);
            selectedDay = oldDay;
            furthestDay = oldFurthest;
            SwitchCafe(newCafe);
        }
    } else {
        for (int c = 1; c <= career::CAFES; ++c) {
            if (IsButton(id, cafeButtons[c - 1])) {
                SwitchCafe(c);
                break;
            }
        }
    }

    // n is the day within the shown café, so the offset stays as it is. The page is redrawn
    // without replaying the marks' effects, and "Play" replaces a "Next" left from a debriefing,
    // since the player has now chosen a day.
    for (int n = 1; n <= DAY_SLOTS; ++n) {
        if (IsButton(id, real.dayButtons[n - 1])) {
            selectedDay = n;
            ShowDay(false, false);
            ShowPlayButton();
            CountUpOff();
            break;
        }
    }
}
