/*
 * Shows the briefing of the level that the play board has loaded and holds the game still
 * meanwhile. The widgets are captured by name as children are added; each opening then fills them
 * from the play board's level, mode and stage. Showing and hiding work in pairs: pause with
 * resume, and pushing the modal layer with popping it, the latter guarded by a flag. Closing by
 * the start button happens here, while Escape goes through the play board.
 */
#include "game/screens/QCBoard_Briefing.h"

#include <cstdio>

#include "engine/base/EngineServices.h"
#include "engine/base/LocTable.h"
#include "engine/base/TextVarStore.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCText.h"
#include "framework/core/WidgetManager.h"
#include "platform/win32/VirtualKeys.h"

namespace {

// The buffer holds 31 characters and snprintf cuts anything longer, so formats passed here must
// stay short.
std::string Formatted(const char* format, int n) {
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// The café and the day within it of a career day number.
void CareerCafeAndDay(int level, int& cafe, int& day) {
    if (level <= 15) {
        cafe = 1;
        day = level;
    } else if (level >= 36) {
        cafe = 3;
        day = level - 35;
    } else {
        cafe = 2;
        day = level - 15;
    }
}

} // namespace

QCBoard_Briefing::QCBoard_Briefing(EngineServices* engine, const XmlNode& root)
    : QCDialog(nullptr, engine) {
    LoadNamed(root, "briefing_dialog");
}

// The captured pointers stay null for a child that is missing or of another kind, and the users
// below test for that. Every child goes on to the base class, captured or not.
void QCBoard_Briefing::AddNamedChild(const std::string& childName, QCCandyWidget* child) {
    if (childName == "start") {
        startButton = dynamic_cast<QCButton*>(child);
    } else if (childName == "goal_text") {
        goalText = dynamic_cast<QCText*>(child);
    } else if (childName == "expert_text") {
        expertText = dynamic_cast<QCText*>(child);
    } else if (childName == "settings_text") {
        settingsText = dynamic_cast<QCText*>(child);
    }
    QCDialog::AddNamedChild(childName, child);
}

void QCBoard_Briefing::FillPage(int level, bool survival, int stage) {
    EngineServices* app = engine != nullptr ? engine : GetServices();
    if (app == nullptr) {
        return;
    }
    // Looked up at each fill, unlike the captured texts; a layout without a picture still gets its
    // texts and variables.
    auto* picture = dynamic_cast<QCText*>(FindChild("picture"));
    const LocTable& texts = *app->Texts();
    std::string textId;
    if (survival) {
        pictureId = Formatted("ebriefing_%02d", level);
        textId = Formatted("ebreif_text_l%02d", level);
    } else {
        pictureId = Formatted("briefing_%02d", level);
        textId = Formatted("breif_text_l%02d", level);
    }
    const char* prefix = survival ? "mn04_endless_" : "mn04_";
    const std::pair<QCText*, const char*> lines[] = {
            {goalText, "goal"}, {expertText, "expert"}, {settingsText, "ready"}};
    for (const auto& [widget, id] : lines) {
        if (widget != nullptr) {
            widget->SetText(texts.Get(std::string(prefix) + id));
        }
    }
    TextVarStore& variables = *app->TextVariables();
    variables.SetText("level_briefing", texts.Get(textId));

    ImageRef image = app->Images()->Find(pictureId);
    // pictureId takes the fallback's name as well, so it names the picture that was really looked
    // up last.
    if (image.IsEmpty()) {
        pictureId = "briefing_00";
        image = app->Images()->Find(pictureId);
    }
    if (picture != nullptr) {
        picture->SetBackgroundImage(image);
    }

    // These starting values are the survival case: level 2 at stage 4 shows café 2, day 4. A
    // career level replaces both: level 20 becomes café 2, day 5.
    int cafe = level;
    int day = stage;
    if (!survival) {
        CareerCafeAndDay(level, cafe, day);
    }
    for (const char* name : {"currentcafe", "cafe"}) {
        variables.SetText(name, texts.Get(std::to_string(cafe)));
    }
    for (const char* name : {"currentday", "day"}) {
        variables.SetText(name, texts.Get(std::to_string(day)));
    }
}

// Filled at every opening, because the level or stage may have changed since the last one. The
// pause made here is ended by OnBeforeHide.
void QCBoard_Briefing::OnBeforeShow() {
    if (GameBoardInstance != nullptr) {
        FillPage(GameBoardInstance->loadedLevel, GameBoardInstance->survival,
                 GameBoardInstance->stageCounter);
        GameBoardInstance->PauseGame();
    }
}

void QCBoard_Briefing::OnBeforeHide() {
    if (GameBoardInstance != nullptr) {
        GameBoardInstance->ResumeGame();
    }
}

void QCBoard_Briefing::AcquireImages() {
    QCDialog::AcquireImages();
    if (parent != nullptr) {
        parent->RaiseChild(this);
    }
    EngineServices* app = engine != nullptr ? engine : GetServices();
    if (app == nullptr) {
        return;
    }
    // The flag keeps the layer balanced: a second call without a release between them pushes
    // nothing, and ReleaseImages pops only what was pushed here.
    if (!layerPushed) {
        app->widgetManager->PushModalLayer(this);
        layerPushed = true;
    }
    app->widgetManager->MoveFocusTo(this);
}

void QCBoard_Briefing::ReleaseImages() {
    QCDialog::ReleaseImages();
    if (parent != nullptr) {
        parent->LowerChild(this);
    }
    EngineServices* app = engine != nullptr ? engine : GetServices();
    if (app == nullptr) {
        return;
    }
    if (layerPushed) {
        app->widgetManager->PopModalLayer(this);
        layerPushed = false;
    }
    app->widgetManager->MoveFocusTo(GameBoardInstance);
}

void QCBoard_Briefing::OnButtonClicked(intptr_t buttonId) {
    if (startButton != nullptr && buttonId == reinterpret_cast<intptr_t>(startButton)) {
        Hide();
    }
}

void QCBoard_Briefing::OnKeyUp(int key) {
    QCDialog::OnKeyUp(key);
    // The base class has had the key already. Testing visible afterwards keeps a dialog that is no
    // longer shown from passing the key on to the game.
    if (key == static_cast<int>(win32::VK_ESCAPE) && GameBoardInstance != nullptr && visible) {
        GameBoardInstance->OnKeyUp(key);
    }
}
