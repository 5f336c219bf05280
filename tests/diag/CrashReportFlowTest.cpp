// The report windows' flows with a scripted user, and the upload they start: byte-exact request
// bodies, and a real upload to a loopback server only after the user's two clicks.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "framework/diag/CrashCatcher.h"
#include "framework/diag/CrashReportUpload.h"
#include "framework/diag/CrashReportWindows.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "framework/diag/HTTPTransfer.h"
#include "framework/diag/MapFileSymbols.h"
#include "platform/dbghelp/DbgHelp.h"
#include "tests/diag/LoopbackServer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace Dovra;
using Window = CrashReportWindows::Window;

// The catcher's configuration back to its defaults, and a fake upload the test steers.
struct FlowFixture : ::testing::Test {
    void SetUp() override {
        CrashCatcher::reportServer.clear();
        CrashCatcher::allowReportUpload = true;
        CrashCatcher::attachDemo = false;
        CrashCatcher::userText.clear();
        saved = CrashUpload();
        CrashUpload().start = [this] { ++starts; };
        CrashUpload().result = [this] { return result; };
        CrashUpload().reset = [this] {
            ++resets;
            result = Idle;
        };
        CrashUpload().abort = [this] { ++aborts; };
    }
    void TearDown() override {
        CrashUpload() = saved;
        CrashCatcher::reportServer.clear();
    }
    CrashUploadHooks saved;
    int starts = 0;
    int resets = 0;
    int aborts = 0;
    int result = Idle;
};

TEST_F(FlowFixture, WithoutAServerOnlyCloseNowIsOffered) {
    CrashReportWindows w("Exception at 0001:00000010", "report", true);
    ASSERT_EQ(w.Buttons().size(), 1u);
    EXPECT_EQ(w.Buttons()[0].label, "Close Now");
    EXPECT_EQ(w.Buttons()[0].x, 8);
    EXPECT_EQ(w.Buttons()[0].width, 384);
    EXPECT_EQ(w.Caption(), "Fatal Error!");
    EXPECT_EQ(CrashCatcher::errorTitle, "Exception at 0001:00000010");
    w.Click("Close Now");
    EXPECT_TRUE(w.Done());
    EXPECT_EQ(starts, 0);
}

TEST_F(FlowFixture, SendThenContinueUploadsAndDoneCloses) {
    CrashCatcher::reportServer = "reports.example:8080";
    CrashReportWindows w("t", "r", true);
    ASSERT_EQ(w.Buttons().size(), 2u);
    EXPECT_EQ(w.Buttons()[0].label, "Send Report");
    EXPECT_EQ(w.Buttons()[1].x, 204);
    EXPECT_EQ(w.Buttons()[1].width, 188);
    w.Click("Send Report");
    EXPECT_EQ(w.Current(), Window::Details);
    EXPECT_EQ(starts, 0); // one click is not consent
    w.SetUserText(std::string(9000, 'u'));
    w.Click("Continue");
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(CrashCatcher::userText.size(), 8191u);
    EXPECT_EQ(w.Current(), Window::Progress);
    result = Pending;
    w.AdvanceMs(13000, [] { return false; });
    EXPECT_EQ(w.ProgressText(), "Please Wait . . .");
    result = Done;
    w.AdvanceMs(20, [] { return false; });
    EXPECT_TRUE(w.Done());
}

TEST_F(FlowFixture, AFailedUploadAsksAndRetryOrCancelDecides) {
    CrashCatcher::reportServer = "reports.example";
    CrashReportWindows w("t", "r", true);
    w.Click("Send Report");
    w.Click("Continue");
    result = NotFound;
    int asked = 0;
    w.AdvanceMs(20, [&] {
        ++asked;
        return true; // Retry
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(starts, 2);
    EXPECT_FALSE(w.Done());
    result = HttpError;
    w.AdvanceMs(20, [] { return false; }); // Cancel
    EXPECT_TRUE(w.Done());
}

TEST_F(FlowFixture, AbortDuringTheUploadEndsOnceTheTransferSaysAborted) {
    CrashCatcher::reportServer = "reports.example";
    CrashReportWindows w("t", "r", true);
    w.Click("Send Report");
    w.Click("Continue");
    result = Pending;
    w.Click("Abort");
    EXPECT_EQ(aborts, 1);
    EXPECT_FALSE(w.Done());
    result = Aborted;
    w.AdvanceMs(20, [] { return false; });
    EXPECT_TRUE(w.Done());
}

TEST_F(FlowFixture, WithoutAnApplicationTheForwardButtonsAreDisabled) {
    CrashCatcher::reportServer = "reports.example";
    CrashReportWindows w("t", "r", false);
    EXPECT_FALSE(w.Buttons()[0].enabled);
    w.Click("Send Report");
    EXPECT_EQ(w.Current(), Window::Error);
    w.CloseWindow();
    EXPECT_TRUE(w.Done());
}

CrashUploadForm SampleForm() {
    CrashUploadForm form;
    form.productName = "Tovina Cafe";
    form.productVersion = "1.0";
    form.errorTitle = "Exception at 0001:00000010";
    form.errorText = "Exception: Access Violation\r\n";
    return form;
}

TEST(CrashReportUpload, TheRequestIsByteExact) {
    const std::string b = "---------------------------7d3e1f30eec";
    const std::string body =
            "--" + b + "\r\nContent-Disposition: form-data; name=\"prod\"\r\n\r\nTovina Cafe\r\n" +
            "--" + b + "\r\nContent-Disposition: form-data; name=\"version\"\r\n\r\n1.0\r\n" +
            "--" + b + "\r\nContent-Disposition: form-data; name=\"usertext\"\r\n\r\n\r\n" + "--" +
            b +
            "\r\nContent-Disposition: form-data; name=\"errortitle\"\r\n\r\nException at "
            "0001:00000010\r\n" +
            "--" + b +
            "\r\nContent-Disposition: form-data; name=\"errortext\"\r\n\r\nException: Access "
            "Violation\r\n\r\n" +
            "--" + b + "--\r\n";
    const std::string head =
            "POST /plenor_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; "
            "boundary=" +
            b +
            "\r\nUser-Agent: Mozilla/4.0 (compatible; tandil)\r\nHost: "
            "reports.example:8080\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(BuildCrashReportUpload(SampleForm(), "reports.example:8080"), head + body);
}

TEST(CrashReportUpload, AttachmentBytesAndForgedBoundariesAreSafe) {
    CrashUploadForm form = SampleForm();
    form.attachDemo = true;
    form.attachment = std::string("\x78\xEF\x00\x01\x00\r\n", 7);
    std::string request = BuildCrashReportUpload(form, "h");
    EXPECT_NE(request.find(std::string("filename=\"tandil.dmo\"\r\nContent-Type: "
                                       "application/octet-stream\r\n\r\n") +
                           form.attachment + "\r\n--"),
              std::string::npos);
    const size_t bodyStart = request.find("\r\n\r\n") + 4;
    EXPECT_NE(
            request.find("Content-Length: " + std::to_string(request.size() - bodyStart) + "\r\n"),
            std::string::npos);

    // A user text that holds the boundary line cannot end its part: the request takes another.
    form.userText = "x\r\n-----------------------------7d3e1f30eec--\r\ny";
    request = BuildCrashReportUpload(form, "h");
    EXPECT_NE(request.find("boundary=---------------------------7d3e1f30eec1\r\n"),
              std::string::npos);
    EXPECT_NE(request.find("--" + std::string(UploadBoundary) + "1--\r\n"), std::string::npos);
}

TEST(CrashReportUpload, TheReportReachesTheServerOnlyAfterTheSecondClick) {
    nettest::LoopbackServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
                                   nettest::LoopbackServer::After::HoldOpen);
    auto app = std::make_unique<DovraAppBase>();
    app->productName = "Tovina Cafe";
    app->productVersion = "1.0";
    app->InstallDiagnostics(std::make_unique<DeveloperDiagnostics>(*app));
    const std::string demo = tovina::test::ScratchDir() + "/attached.dmo";
    std::ofstream(demo, std::ios::binary).write("\x78\x00\x42", 3);
    CrashCatcher::reportServer = "127.0.0.1:" + std::to_string(server.port);
    CrashCatcher::attachDemo = true;
    CrashCatcher::attachmentPath = demo;
    ConnectCrashUpload();

    CrashReportWindows w("Exception at 0001:00000010", "the report", true);
    w.Click("Send Report");
    w.SetUserText("it broke");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.connections, 0);
    w.Click("Continue");
    // The upload runs on the transfer's thread; the progress window polls it until it ends (a
    // generous bound for a busy machine).
    EXPECT_TRUE(tovina::test::WaitUntil(
            [&] {
                w.AdvanceMs(20, [] { return false; });
                return w.Done();
            },
            60));
    EXPECT_EQ(GlobalHttpTransfer.GetResult(), Done);
    EXPECT_EQ(server.connections, 1);
    EXPECT_EQ(server.received.compare(0, 32, "POST /plenor_error.php HTTP/1.1\r"), 0);
    EXPECT_NE(server.received.find("\r\n\r\nit broke\r\n"), std::string::npos);
    EXPECT_NE(server.received.find(std::string("\r\n\r\n\x78\x00\x42\r\n--", 9)),
              std::string::npos);
    GlobalHttpTransfer.Reset();
    CrashCatcher::reportServer.clear();
    CrashCatcher::attachDemo = false;
}

// A server that sends a byte now and then never ends its answer: the upload ends at the
// transfer's bound and the user meets the failed upload's question, as for any failed upload.
TEST(CrashReportUpload, AServerThatNeverFinishesEndsInTheFailedUploadBox) {
    nettest::LoopbackServer server({"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n"},
                                   nettest::LoopbackServer::Endless{"x", 20});
    auto app = std::make_unique<DovraAppBase>();
    app->InstallDiagnostics(std::make_unique<DeveloperDiagnostics>(*app));
    CrashCatcher::reportServer = "127.0.0.1:" + std::to_string(server.port);
    ConnectCrashUpload();
    const int64_t bound = GlobalHttpTransfer.maxTransferMs;
    GlobalHttpTransfer.maxTransferMs = 400;

    CrashReportWindows w("Exception at 0001:00000010", "the report", true);
    w.Click("Send Report");
    w.Click("Continue");
    int asked = 0;
    EXPECT_TRUE(tovina::test::WaitUntil(
            [&] {
                w.AdvanceMs(20, [&] {
                    ++asked;
                    return false; // the user declines to try again
                });
                return w.Done();
            },
            60));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w.Current(), Window::Closed);
    EXPECT_GT(server.endlessSent, 0);
    GlobalHttpTransfer.Reset();
    GlobalHttpTransfer.maxTransferMs = bound;
    CrashCatcher::reportServer.clear();
}

TEST(CrashReportMapFile, AddressesBecomeNamesAndLines) {
    const std::string map =
            " Address         Publics by Value              Rva+Base       Lib:Object\n"
            "\n"
            " 0001:00001000       ?Serve@QCBoss@@QAEXH@Z     00402000 f   boss.obj\n"
            " 0001:00002000       _main                      00403000 f   main.obj\n"
            "\n"
            "Line numbers for .\\Release\\boss.obj(c:\\src\\boss.cpp) segment .text\n"
            "\n"
            "    41 0001:00001000    42 0001:00001030    43 0001:00001040    44 0001:00001050\n";
    std::string report = "Logical Address: 0001:00001034\r\nat 0001:00002000 and 0002:00000010\r\n";
    SymbolizeWithMapText(report, map);
    EXPECT_EQ(report,
              "Logical Address: void __thiscall QCBoss::Serve(int)+0x34\r\n    c:\\src\\boss.cpp "
              "line 42 +0x4\r\nat _main and 0002:00000010\r\n");
}

TEST(CrashReportMapFile, TheMapFilesDecoratedNamesBecomeDeclarations) {
    // The forms the Part's map files hold, under the map pass's flags (0x388).
    const struct {
        const char* decorated;
        const char* readable;
    } cases[] = {
            {"?Serve@QCBoss@@QAEXH@Z", "void __thiscall QCBoss::Serve(int)"},
            {"?Update@QCBoard@Game@@UAEXXZ", "void __thiscall Game::QCBoard::Update(void)"},
            {"?Count@QCList@@QBEHXZ", "int __thiscall QCList::Count(void)const"},
            {"?Create@QCImage@@SAPAV1@PBDH@Z",
             "class QCImage * __cdecl QCImage::Create(char const *,int)"},
            {"?Load@@YA_NPBDAAH@Z", "bool __cdecl Load(char const *,int &)"},
            {"?DrawText@@YGXPAUHDC__@@PBGH@Z",
             "void __stdcall DrawText(struct HDC__ *,unsigned short const *,int)"},
            {"??0QCBoss@@QAE@XZ", "__thiscall QCBoss::QCBoss(void)"},
            {"??1QCBoss@@UAE@XZ", "__thiscall QCBoss::~QCBoss(void)"},
            {"?Swap@@YAXAAVQCItem@@0@Z", "void __cdecl Swap(class QCItem &,class QCItem &)"},
            // "..." ends the list with a 'Z' of its own before the throw list's.
            {"?Log@@YAXPBDZZ", "void __cdecl Log(char const *,...)"},
            // Templates as a scope, a function, a constructor, an argument and a nested argument;
            // their own arguments may be integers.
            {"?Tick@?$Timer@H@Game@@QAEXXZ", "void __thiscall Game::Timer<int>::Tick(void)"},
            {"??$Max@H@@YAHHH@Z", "int __cdecl Max<int>(int,int)"},
            {"??0?$Timer@H@Game@@QAE@XZ", "__thiscall Game::Timer<int>::Timer<int>(void)"},
            {"?Size@?$vector@HV?$allocator@H@std@@@std@@QBEIXZ",
             "unsigned int __thiscall std::vector<int,class std::allocator<int> "
             ">::Size(void)const"},
            {"?Get@?$Array@H$0BA@@@QAEHXZ", "int __thiscall Array<int,16>::Get(void)"},
            {"?At@?$Row@$00$0?3@@QAEHXZ", "int __thiscall Row<1,-4>::At(void)"},
            // A template's names are its own; the whole template is one name of the outer list.
            {"?Push@?$List@VQCItem@@@@QAEXPAVQCItem@@@Z",
             "void __thiscall List<class QCItem>::Push(class QCItem *)"},
            {"?Swap@?$Pair@H@@QAEXAAV1@@Z", "void __thiscall Pair<int>::Swap(class Pair<int> &)"},
            // Anonymous namespaces, innermost and between scopes.
            {"?f@?A0x1234abcd@@YAXXZ", "void __cdecl `anonymous namespace'::f(void)"},
            {"?g@?A0x1234abcd@Game@@YAXXZ", "void __cdecl Game::`anonymous namespace'::g(void)"},
            // A class returned by value, plain and const.
            {"?Make@QCFactory@@QAE?AVQCItem@@XZ", "class QCItem __thiscall QCFactory::Make(void)"},
            {"?Name@QCItem@@QBE?BVQCText@@XZ",
             "class QCText const __thiscall QCItem::Name(void)const"},
    };
    for (const auto& c : cases) {
        char out[512];
        ASSERT_TRUE(dbghelp::UnDecorateSymbolName(c.decorated, out, sizeof out, 0x388))
                << c.decorated;
        EXPECT_STREQ(out, c.readable) << c.decorated;
    }
    // Without the flags the access and member kind show, as UnDecorateSymbolName gives them.
    char full[512];
    ASSERT_TRUE(dbghelp::UnDecorateSymbolName("?Update@QCBoard@Game@@UAEXXZ", full, sizeof full));
    EXPECT_STREQ(full, "public: virtual void __thiscall Game::QCBoard::Update(void)");
    // A plain C name and a form not read here keep their stored text.
    EXPECT_FALSE(dbghelp::UnDecorateSymbolName("_main", full, sizeof full, 0x388));
    // Forms not read here, and damaged names, keep their stored text rather than take a wrong
    // declaration.
    for (const char* kept :
         {"?x@@3HA", "??AQCList@@QAEHH@Z", "?f@?1??g@@YAXXZ@4HA", "?Tick@?$Timer@H",
          "?Tick@?$Timer@H@Game", "?Get@?$Array@$0Q@@@QAEHXZ", "?f@?A0x1234abcd",
          "?Make@QCFactory@@QAE?EVQCItem@@XZ", "?Push@?$List@V9@@@QAEXXZ",
          // Complete names followed by more text: after the throw list, after an argument list
          // without one, a second throw list, and a name joined to the next.
          "?f@@YAXXZjunk", "?Serve@QCBoss@@QAEXH@Zx", "?Count@QCList@@QBEHX@", "?f@@YAXXZZ",
          "??1QCBoss@@UAE@XZ?Update@QCBoard@Game@@UAEXXZ", "?f@@YAXXZ "}) {
        EXPECT_FALSE(dbghelp::UnDecorateSymbolName(kept, full, sizeof full, 0x388)) << kept;
    }
}

} // namespace
