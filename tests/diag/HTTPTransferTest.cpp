// The HTTP client against a loopback server of the test's own: each kind of response gives its
// result and body, in bounded time, and the demo carries results instead of the network.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "framework/diag/HTTPTransfer.h"
#include "platform/net/Winsock.h"
#include "tests/diag/LoopbackServer.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace Dovra;
using nettest::LoopbackServer;
using Clock = std::chrono::steady_clock;

const std::string Request = "GET /x HTTP/1.1\r\nHost: test\r\n\r\n";

// Waits (in real time) until the transfer has a final result. The bound is generous: a sanitizer
// build on a busy machine may take seconds to start the worker and connect.
int Finish(HTTPTransfer& t, int limitMs = 60000) {
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    while (Clock::now() < end) {
        const int r = t.GetResult();
        if (r != Pending && !t.threadRunning) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

struct ResponseCase {
    const char* name;
    std::vector<std::string> pieces;
    LoopbackServer::After after;
    int result;
    std::string content;
};

TEST(HTTPTransfer, ResponsesEndInTheirResults) {
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A chunk-size line with an extension, `bytes` long with its CR LF, then its chunk.
    auto extended = [&](size_t bytes) {
        return chunked + "5;x=" + std::string(bytes - 6, 'e') + "\r\nhello\r\n0\r\n\r\n";
    };
    const std::vector<ResponseCase> cases = {
            {"length, more than one receive",
             {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234", "56789"},
             LoopbackServer::After::HoldOpen,
             Done,
             "0123456789"},
            {"chunked with an extension",
             {"HTTP/1.1 200 OK\r\nTransfer-Encoding: "
              "chunked\r\n\r\n5;name=x\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n"},
             LoopbackServer::After::HoldOpen,
             Done,
             "helloabc"},
            {"read to close",
             {"HTTP/1.0 200 OK\r\n\r\nall of ", "it"},
             LoopbackServer::After::Close,
             Done,
             "all of it"},
            {"not found",
             {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"},
             LoopbackServer::After::HoldOpen,
             NotFound,
             ""},
            {"server error",
             {"HTTP/1.1 500 Oops\r\n\r\n"},
             LoopbackServer::After::Close,
             HttpError,
             ""},
            {"interim 100 first",
             {"HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
             LoopbackServer::After::HoldOpen,
             Done,
             "ok"},
            {"lower-case header names",
             {"HTTP/1.1 200 OK\r\ncontent-length:  3\r\nTRANSFER-ENCODING: identity\r\n\r\nabc"},
             LoopbackServer::After::HoldOpen,
             Done,
             "abc"},
            {"gzip is not chunked",
             {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n\x1f\x8b\x08"},
             LoopbackServer::After::Close,
             Done,
             "\x1f\x8b\x08"},
            {"closes before the announced length",
             {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"},
             LoopbackServer::After::Close,
             HttpError,
             "abc"},
            {"chunks cut off",
             {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhe"},
             LoopbackServer::After::Close,
             HttpError,
             "he"},
            {"unreadable chunk size",
             {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"},
             LoopbackServer::After::HoldOpen,
             HttpError,
             ""},
            {"no status line",
             {"hello there\r\n\r\n"},
             LoopbackServer::After::Close,
             HttpError,
             ""},
            {"chunked with trailers",
             {chunked + "5\r\nhello\r\n0\r\n",
              "X-Sum: 5\r\nX-More: " + std::string(3000, 't') + "\r\n\r\n"},
             LoopbackServer::After::HoldOpen,
             Done,
             "hello"},
            // A chunk-size line's bound (4 KB) counts its extensions and its CR LF.
            {"a chunk extension just within its bound",
             {extended(4096)},
             LoopbackServer::After::HoldOpen,
             Done,
             "hello"},
            {"a chunk extension just beyond its bound",
             {extended(4097)},
             LoopbackServer::After::HoldOpen,
             HttpError,
             ""},
            {"closes after the last chunk, before the trailers end",
             {chunked + "5\r\nhello\r\n0\r\nX-Su"},
             LoopbackServer::After::Close,
             Done,
             "hello"},
    };
    for (const ResponseCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.pieces, c.after);
        HTTPTransfer t;
        t.SendRequest("http://127.0.0.1:" + std::to_string(server.port) + "/x", Request);
        EXPECT_EQ(Finish(t), c.result);
        EXPECT_EQ(t.Content(), c.content);
        EXPECT_EQ(server.received, Request);
    }
}

TEST(HTTPTransfer, ALargeBodyArrivesWholeInBoundedTime) {
    const std::string body(10u << 20, 'z');
    LoopbackServer server(
            {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n",
             body},
            LoopbackServer::After::HoldOpen);
    HTTPTransfer t;
    const auto start = Clock::now();
    t.SendRequest("127.0.0.1:" + std::to_string(server.port), Request);
    EXPECT_EQ(Finish(t, 60000), Done);
    EXPECT_EQ(t.Content().size(), body.size());
    EXPECT_EQ(t.contentLength, static_cast<int>(body.size()));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
}

TEST(HTTPTransfer, ABodyBeyondTheLimitEndsTheTransfer) {
    LoopbackServer server({"HTTP/1.1 200 OK\r\n\r\n", std::string(5000, 'q')},
                          LoopbackServer::After::HoldOpen);
    HTTPTransfer t;
    t.maxContentBytes = 1000;
    t.SendRequest("127.0.0.1:" + std::to_string(server.port), Request);
    EXPECT_EQ(Finish(t), HttpError);
    EXPECT_LE(t.Content().size(), 1000u + 256u);
}

TEST(HTTPTransfer, ASilentServerEndsInTheIdleTimeOrAnAbort) {
    {
        LoopbackServer server({}, LoopbackServer::After::HoldOpen);
        HTTPTransfer t;
        t.idleTimeoutMs = 300;
        const auto start = Clock::now();
        t.SendRequest("127.0.0.1:" + std::to_string(server.port), Request);
        EXPECT_EQ(Finish(t), SocketError);
        // The idle time, not the 30 s default nor a wait without end; a busy machine adds its
        // delays to the 300 ms.
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    }
    {
        LoopbackServer server({}, LoopbackServer::After::HoldOpen);
        HTTPTransfer t;
        t.idleTimeoutMs = 120000;
        t.SendRequest("127.0.0.1:" + std::to_string(server.port), Request);
        // Aborted while it waits for the answer: the server has the whole request.
        ASSERT_TRUE(tovina::test::WaitUntil([&] { return server.requestRead.load(); }, 60));
        const auto start = Clock::now();
        t.Abort();
        EXPECT_EQ(Finish(t), Aborted);
        // Ended by the abort within its poll step (100 ms) and the machine's delays, long before
        // the idle time.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    }
}

struct EndlessCase {
    const char* name;
    std::string head;
    LoopbackServer::Endless endless;
    int64_t maxTransferMs; // 0: the default bound
    int result;
    std::string content = {}; // what an HttpError leaves: the body before the endless part
};

// Servers that never finish their answer: each transfer ends in its bound, not by an abort. The
// line bounds are the default ones; the whole transfer's bound is made short for the slow
// servers so that the test need not wait minutes.
TEST(HTTPTransfer, EndlessAnswersEndWithinTheBounds) {
    std::string interims;
    for (int i = 0; i < 40; ++i) interims += "HTTP/1.1 100 Continue\r\n\r\n";
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::vector<EndlessCase> cases = {
            {"a status line without end",
             "HTTP/1.1 200 ",
             {std::string(4096, 'O'), 1},
             0,
             HttpError},
            {"a header line without end",
             "HTTP/1.1 200 OK\r\nX-Long: ",
             {std::string(4096, 'a'), 1},
             0,
             HttpError},
            {"headers without end", "HTTP/1.1 200 OK\r\n", {"X-More: yes\r\n", 0}, 0, HttpError},
            {"interim replies without end", "", {interims, 1}, 0, HttpError},
            {"a byte now and then in the head",
             "HTTP/1.1 200 OK\r\nX-Slow: ",
             {"s", 20},
             500,
             SocketError},
            {"a byte now and then in the body",
             "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n",
             {"b", 20},
             500,
             SocketError},
            // Chunked bodies: the chunk-size line, its extension and the trailers each grow
            // without end, fast (a line's bound is passed at once) or as many short lines.
            {"a chunk-size line without end",
             chunked + "5\r\nhello\r\n",
             {std::string(4096, '0'), 1},
             0,
             HttpError,
             "hello"},
            {"a chunk extension without end",
             chunked + "5;name=",
             {std::string(4096, 'x'), 1},
             0,
             HttpError},
            {"a trailer line without end",
             chunked + "5\r\nhello\r\n0\r\nX-Trailer: ",
             {std::string(4096, 't'), 1},
             0,
             HttpError,
             "hello"},
            {"trailers without end",
             chunked + "5\r\nhello\r\n0\r\n",
             {"X-More: yes\r\n", 0},
             0,
             HttpError,
             "hello"},
    };
    for (const EndlessCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server({c.head}, c.endless);
        HTTPTransfer t;
        // Never silent for long: the idle bound must not be what ends these.
        t.idleTimeoutMs = 60000;
        if (c.maxTransferMs > 0) t.maxTransferMs = c.maxTransferMs;
        const auto start = Clock::now();
        t.SendRequest("127.0.0.1:" + std::to_string(server.port), Request);
        EXPECT_EQ(Finish(t), c.result);
        const auto took = Clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(c.maxTransferMs));
        // Well before the idle bound; a busy machine adds its delays.
        EXPECT_LT(took, std::chrono::seconds(30));
        EXPECT_GT(server.endlessSent, 0);
        if (c.result == HttpError) {
            EXPECT_EQ(t.Content(), c.content); // nothing of the endless part
        }
    }
}

TEST(HTTPTransfer, AHeadWithinItsBoundIsRead) {
    // Long lines and many interim replies below the bound still lead to the body.
    std::string head = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nX-Long: ";
    head += std::string(30000, 'a');
    head += "\r\nContent-Length: 2\r\n\r\nok";
    LoopbackServer server({head}, LoopbackServer::After::HoldOpen);
    HTTPTransfer t;
    t.SendRequest("127.0.0.1:" + std::to_string(server.port), Request);
    EXPECT_EQ(Finish(t), Done);
    EXPECT_EQ(t.Content(), "ok");
}

TEST(HTTPTransfer, RefusedConnectionsAndUnknownHostsFail) {
    int closedPort = 0;
    {
        LoopbackServer server({}, LoopbackServer::After::Close);
        closedPort = server.port; // free again once the server is gone
    }
    HTTPTransfer refused;
    refused.SendRequest("127.0.0.1:" + std::to_string(closedPort), Request);
    EXPECT_EQ(Finish(refused), ConnectFailed);

    std::vector<std::string> asked;
    net::SetResolver([&](const std::string& name, uint32_t&) {
        asked.push_back(name);
        return false;
    });
    HTTPTransfer unknown;
    unknown.SendRequest("http://no.such.host:8080/a/b", Request);
    EXPECT_EQ(Finish(unknown), HostNotFound);
    net::SetResolver(nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{"no.such.host"});
}

TEST(HTTPTransfer, UrlsSplitIntoHostPortAndPath) {
    HTTPTransfer t;
    t.protocol = "kept";
    t.PrepareRequest("host:81");
    EXPECT_EQ(t.host, "host");
    EXPECT_EQ(t.port, 81);
    EXPECT_EQ(t.path, "/");
    EXPECT_EQ(t.protocol, "kept");
    t.PrepareRequest("http://host/a/b");
    EXPECT_EQ(t.protocol, "http");
    EXPECT_EQ(t.host, "host");
    EXPECT_EQ(t.port, 80);
    EXPECT_EQ(t.path, "/a/b");
    // Each request takes two ids: one for the reset, one for the request.
    const int before = t.transferId;
    t.PrepareRequest("host");
    EXPECT_EQ(t.transferId, before + 2);
    t.Reset();
}

TEST(HTTPTransfer, ADemoCarriesResultsAndPlaybackOpensNoSocket) {
    // The server holds its answer until the transfer has been seen waiting at update 2.
    LoopbackServer server({"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd"},
                          LoopbackServer::After::HoldOpen, LoopbackServer::Answer::WhenReleased);
    auto recorder = std::make_unique<DovraAppBase>();
    recorder->InstallDiagnostics(std::make_unique<DeveloperDiagnostics>(*recorder));
    recorder->recordingDemo = true;
    int firstId = 0;
    {
        HTTPTransfer t;
        t.SendRequest("127.0.0.1:" + std::to_string(server.port), Request);
        firstId = t.transferId;
        recorder->updatesRun = 2;
        EXPECT_EQ(t.GetResult(), Pending);
        server.Release();
        EXPECT_EQ(Finish(t), Done);
    }
    EXPECT_EQ(server.connections, 1);
    Buffer stream = recorder->demoStream;
    recorder.reset();

    auto player = std::make_unique<DovraAppBase>();
    player->InstallDiagnostics(std::make_unique<DeveloperDiagnostics>(*player));
    player->playingDemo = true;
    player->demoStream = stream;
    HTTPTransfer replayed;
    replayed.SendRequest("127.0.0.1:1", Request);
    // The ids of a fresh run follow the same calls; here the replayed transfer takes the
    // recorded id by hand, as the same sequence of calls would give it.
    replayed.transferId = firstId;
    EXPECT_FALSE(replayed.threadRunning);
    player->updatesRun = 1;
    EXPECT_EQ(replayed.GetResult(), Pending);
    player->updatesRun = 2;
    EXPECT_EQ(replayed.GetResult(), Pending);
    int last = Pending;
    for (int update = 2; update < 400 && last == Pending; ++update) {
        player->updatesRun = update;
        last = replayed.GetResult();
    }
    EXPECT_EQ(last, Done);
    EXPECT_EQ(replayed.Content(), "abcd");
    // A command for another id stays in the stream.
    HTTPTransfer other;
    other.transferId = firstId + 1000;
    EXPECT_EQ(other.GetResult(), Idle);
    player->playingDemo = false;
    replayed.Reset();
}

} // namespace
