#pragma once
// An application on the headless host driven by real input: events pushed to the host travel
// through the window procedure and the deferred queue to the widget manager, as in a run.
#include "framework/core/DovraAppBase.h"
#include "framework/core/WidgetManager.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/Messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace widgettest {

template <class App>
class AppInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = host::Headless();
        ASSERT_NE(host, nullptr);
        host->Reset();
        app = std::make_unique<App>();
        app->windowedMode = true;
        app->Initialize();
        ASSERT_NE(app->mainWindow, nullptr);
        // Start from a known state: the window active and the application holding the focus.
        host->PushSimple(host::EventType::Deactivate);
        host->PushSimple(host::EventType::Activate);
        Pump();
        ASSERT_TRUE(app->widgetManager->appHasFocus);
    }
    void TearDown() override {
        app.reset();
        host->Reset();
    }

    // Pushes the script's events and lets each one through the window procedure and the queue
    // before the next is fetched.
    void Input(const std::function<void(host::HeadlessHost&)>& script) {
        script(*host);
        Pump();
    }
    void Pump() {
        win32::MSG m;
        for (int idle = 0; idle < 3;) {
            if (win32::PeekMessageW(&m, nullptr, 0, 0, win32::PM_REMOVE)) {
                win32::TranslateMessage(&m);
                win32::DispatchMessageW(&m);
                idle = 0;
            } else {
                ++idle;
            }
            app->ProcessDeferredMessages(false);
        }
    }
    // Fixed updates of the widget tree.
    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) app->widgetManager->Tick();
    }

    host::HeadlessHost* host = nullptr;
    std::unique_ptr<App> app;
};

} // namespace widgettest
