// The live widget tree belongs to the main thread: a tree-changing call on a widget that has
// joined the manager, made on any other thread, ends the process at the call with a line that
// names it (every test process sets TOVINA_TREE_THREAD_CHECK=abort); a tree built off the live
// tree may be changed on any thread, and joins on the main thread.
#include "WidgetProbe.h"

#include "framework/core/DovraAppBase.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Threads.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Dovra;
using namespace widgettest;

namespace {

// A manager of an application with `a` and `b` side by side in its tree and `inner` inside `a`,
// and `loose` (with `looseChild`) built beside it.
struct LiveTree {
    std::unique_ptr<DovraAppBase> app;
    std::unique_ptr<WidgetManager> mgr;
    Probe a{nullptr, "a", 0, 0, 20, 20};
    Probe b{nullptr, "b", 30, 0, 20, 20};
    Probe inner{nullptr, "inner", 2, 2, 5, 5};
    Probe loose{nullptr, "loose", 0, 0, 10, 10};
    Probe looseChild{nullptr, "looseChild", 1, 1, 4, 4};

    LiveTree() {
        host::Headless()->Reset();
        app = std::make_unique<DovraAppBase>();
        mgr = std::make_unique<WidgetManager>(app.get());
        mgr->SetScreenMapping(IntRect(0, 0, 100, 100), IntRect(0, 0, 100, 100));
        mgr->AddChild(&a);
        mgr->AddChild(&b);
        a.AddChild(&inner);
    }
    ~LiveTree() {
        mgr->RemoveAllChildren(false, true);
        loose.RemoveAllChildren(false, true);
        mgr.reset();
        app.reset();
        host::Headless()->Reset();
    }
    // From now on this thread counts as another thread than the application's main one.
    void LeaveTheMainThread() { app->mainThreadId = win32::GetCurrentThreadId() + 1; }
};

struct ChangeCase {
    const char* what;    // the call
    const char* message; // what the check names
    std::function<void(LiveTree&)> change;
};

const std::vector<ChangeCase>& Changes() {
    static const std::vector<ChangeCase> cases = {
            {"SetBounds", "moving", [](LiveTree& t) { t.a.SetBounds(1, 2, 20, 20); }},
            {"MoveTo of a nested widget", "moving", [](LiveTree& t) { t.inner.MoveTo(3, 3); }},
            {"SetVisible(false)", "hiding", [](LiveTree& t) { t.a.SetVisible(false); }},
            {"SetVisible(true)", "showing",
             [](LiveTree& t) {
                 t.inner.visible = false;
                 t.inner.SetVisible(true);
             }},
            {"SetDisabled(true)", "disabling", [](LiveTree& t) { t.b.SetDisabled(true); }},
            {"RaiseChild", "reordering", [](LiveTree& t) { t.mgr->RaiseChild(&t.a); }},
            {"LowerChild", "reordering", [](LiveTree& t) { t.mgr->LowerChild(&t.b); }},
            {"PlaceChildAbove", "reordering",
             [](LiveTree& t) { t.mgr->PlaceChildAbove(&t.a, &t.b); }},
            {"AddChild to a live parent", "adding a child",
             [](LiveTree& t) { t.a.AddChild(&t.loose); }},
            {"RemoveChild of a live widget", "removing a child",
             [](LiveTree& t) { t.a.RemoveChild(&t.inner); }},
            {"RemoveAllChildren of the manager", "removing a child",
             [](LiveTree& t) { t.mgr->RemoveAllChildren(false, false); }},
    };
    return cases;
}

class WidgetTreeThread : public ::testing::Test {
protected:
    void SetUp() override {
        // The check's child process runs the test program again with this test alone: other
        // tests' threads are never forked.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(WidgetTreeThread, AChangeOfTheLiveTreeOffTheMainThreadEndsTheProcessAtTheCall) {
    for (const ChangeCase& c : Changes()) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(
                {
                    LiveTree tree;
                    tree.LeaveTheMainThread();
                    c.change(tree);
                },
                std::string("Widget tree: ") + c.message +
                        " of a widget in the live tree off the main thread");
    }
}

TEST_F(WidgetTreeThread, TheMainThreadChangesTheLiveTreeFreely) {
    for (const ChangeCase& c : Changes()) {
        SCOPED_TRACE(c.what);
        win32::ClearDebugOutputLog();
        LiveTree tree;
        c.change(tree);
        EXPECT_EQ(win32::DebugOutputLog().find("Widget tree:"), std::string::npos);
    }
}

TEST_F(WidgetTreeThread, ATreeBuiltOffTheLiveTreeIsChangedOnAnyThreadAndJoinsOnTheMainThread) {
    win32::ClearDebugOutputLog();
    LiveTree tree;
    const uint32_t mainThread = tree.app->mainThreadId;
    // Built on another thread: nothing of it is in the live tree yet.
    tree.LeaveTheMainThread();
    tree.loose.AddChild(&tree.looseChild);
    tree.loose.SetBounds(40, 40, 10, 10);
    tree.looseChild.MoveTo(2, 2);
    tree.looseChild.SetVisible(false);
    tree.loose.RaiseChild(&tree.looseChild);
    tree.loose.SetDisabled(true);
    tree.loose.SetDisabled(false);
    // The hand-over on the main thread.
    tree.app->mainThreadId = mainThread;
    tree.mgr->AddChild(&tree.loose);
    EXPECT_EQ(tree.loose.manager, tree.mgr.get());
    EXPECT_EQ(tree.looseChild.manager, tree.mgr.get());
    EXPECT_EQ(win32::DebugOutputLog().find("Widget tree:"), std::string::npos);
}

} // namespace
