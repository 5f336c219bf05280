#pragma once
// The game's application run headless for the screen tests: it loads the test archives, builds
// extra boards from a UI document the test writes, and runs a script on the main loop once loading
// has been handled. A script that asks a confirmation box answers it from `inBox`, which runs on
// every update of the box's nested loop.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/base/XmlAccess.h"
#include "engine/widgets/QCButton.h"
#include "framework/core/WidgetManager.h"
#include "game/app/QCEngine3.h"
#include "game/base/MessageBoxes.h"
#include "game/base/QCBoard_Confirm2.h"
#include "tests/engine/base/XmlTestFiles.h"

namespace gametest {

class ScreenTestGame : public QCEngine3 {
public:
    ScreenTestGame() { windowedMode = true; }

    void RunUpdate() override {
        QCEngine3::RunUpdate();
        // Updates after the loading is handled: how many come before it is the loading
        // thread's affair.
        if (loadingHandled) {
            ++updates;
        }
        if (!loadingHandled || updates < 3) {
            return;
        }
        if (!scriptRan) {
            scriptRan = true;
            script(*this);
            Quit();
        } else if (inBox) {
            inBox(*this);
        }
    }

    // Parses a UI document written to the scratch folder; its "root" stays valid while the game
    // lives.
    XmlNode LoadUi(const std::u16string& text) {
        std::string path = enginetest::WriteXml("screens/ui.xml", text);
        document = XmlOpenFile(path.c_str());
        return document ? document->selectSingleNode(u"root") : XmlNode();
    }

    // Clicks the middle of a widget through the widget manager.
    void Click(Dovra::Widget* widget) {
        int x = 0;
        int y = 0;
        widget->GetScreenPosition(x, y);
        x += widget->width / 2;
        y += widget->height / 2;
        widgetManager->HandleMouseMove(x, y);
        widgetManager->HandleMouseDown(x, y, 1);
        widgetManager->HandleMouseUp(x, y, 1);
    }

    // Answers the next confirmation box yes or no.
    void AnswerNextBox(bool yes) {
        inBox = [yes](ScreenTestGame& g) {
            g.Click(yes ? static_cast<Dovra::Widget*>(ConfirmBox2Instance->yesButton)
                        : static_cast<Dovra::Widget*>(ConfirmBox2Instance->noButton));
            g.inBox = nullptr;
        };
    }

    int updates = 0; // since the loading was handled
    bool scriptRan = false;
    std::function<void(ScreenTestGame&)> script; // runs once, on the main loop
    std::function<void(ScreenTestGame&)> inBox;  // runs on every update of a nested loop
    std::unique_ptr<XmlDocument> document;
};

inline void Play(ScreenTestGame& game) {
    game.Initialize();
    ASSERT_FALSE(game.quitting);
    game.Run();
    ASSERT_TRUE(game.scriptRan);
}

} // namespace gametest
