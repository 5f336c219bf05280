// The application's clipboard text on the real SDL2 clipboard of an X server (Xvfb), checked by
// another X client: what the application writes, that client reads as UTF-8, and what that client
// owns, the application reads as narrow text. The host is chosen once per process, so the real
// half runs in a child process of its own; it skips, saying why, where Xvfb is not there.
#include <SDL.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "platform/host/Host.h"
#include "tests/platform/XClipboardPeer.h"
#include "tests/platform/XvfbServer.h"

extern char** environ;

namespace {

void PumpHost() {
    host::Event e;
    while (host::TheHost().PollEvent(e)) {
    }
}

// True when SDL's last clipboard read ended because the owner did not answer in time.
bool SelectionTimedOut() { return std::strcmp(SDL_GetError(), "Selection timeout") == 0; }

} // namespace

TEST(AppClipboardSmoke, ChildUsesTheRealClipboard) {
    if (!std::getenv("TOVINA_CLIPBOARD_SMOKE_CHILD")) {
        GTEST_SKIP() << "runs only as the child of AppClipboardSmoke.TextCrossesToOtherPrograms";
    }
    host::Host& h = host::TheHost();
    ASSERT_FALSE(h.IsHeadless());
    ASSERT_TRUE(h.OpenWindow(u"Tovina Cafe clipboard test", 320, 200, false));
    tovina::test::XClipboardPeer peer;
    ASSERT_TRUE(peer.Open(std::getenv("DISPLAY")));

    Dovra::DovraAppBase app;
    // Narrow text is the code page's characters: 0xE9 is e-acute, 0xBD one half.
    app.WriteClipboardText("Caf\xE9 costs \xBD");
    std::string seen;
    ASSERT_TRUE(peer.Read(seen, PumpHost));
    EXPECT_EQ(seen, "Caf\xC3\xA9 costs \xC2\xBD");

    // Another program's text: characters beyond the code page read as '?'. SDL waits one second
    // for the owner's answer and then reads nothing ("Selection timeout", and takes the clipboard
    // itself); on a busy machine the answer may come later, so the peer owns the text again and
    // the application reads once more.
    const std::string owned = "Gr\xC3\xBC\xC3\x9F"
                              "e \xE2\x82\xAC"
                              "5";
    ASSERT_TRUE(peer.Own(owned));
    SDL_ClearError();
    std::string read = app.ReadClipboardText();
    for (int again = 0; again < 10 && read.empty() && SelectionTimedOut(); ++again) {
        ASSERT_TRUE(peer.Own(owned));
        SDL_ClearError();
        read = app.ReadClipboardText();
    }
    EXPECT_EQ(read, "Gr\xFC\xDF"
                    "e ?5");
    h.CloseWindow();
}

TEST(AppClipboardSmoke, TextCrossesToOtherPrograms) {
    if (std::getenv("TOVINA_CLIPBOARD_SMOKE_CHILD")) {
        GTEST_SKIP() << "the parent's half";
    }
    tovina::test::XvfbServer xvfb;
    if (!xvfb.Start(640, 480)) {
        GTEST_SKIP() << "real-window test skipped: " << xvfb.Why();
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "TOVINA_HOST=", 12) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0)
            env.push_back(*e);
    }
    env.push_back("DISPLAY=" + xvfb.Display());
    env.push_back("TOVINA_HOST_KEEP=1");
    env.push_back("TOVINA_CLIPBOARD_SMOKE_CHILD=1");
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=AppClipboardSmoke.ChildUsesTheRealClipboard";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (its output is above)";
}
