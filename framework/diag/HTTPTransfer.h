#pragma once
// The framework's small HTTP/1.x client. A caller hands it a URL and a complete request text; a
// worker thread connects over a non-blocking TCP socket, sends the text, reads the status line
// and headers and collects a chunked, length-delimited or read-to-close body into `content`. The
// caller polls GetResult and may Abort at any time.
//
// Rules kept here:
// - Transfers take part in demos: while one is recorded, each result a poll sees for the first
//   time is written (command 17, by transfer id); while one plays back no socket is opened and
//   the results come from the stream, matched by transfer id. Ids come only from the
//   constructor, Reset and PrepareRequest, so the same calls give the same ids in both modes.
// - Header names match without regard to case and with any blanks after the colon; interim
//   (1xx) status lines are skipped; the body is chunked only when the last transfer coding is
//   "chunked"; a chunk size may carry extensions after ';'. A chunked body ends with the empty
//   line after its last chunk's trailers (or with the connection's close once the last chunk came).
// - A response that ends early (no status line, a body shorter than announced, chunks cut off or
//   an unreadable chunk size) ends in HttpError, never in Done.
// - Waits poll in steps of 100 ms, so an Abort takes effect within about 100 ms. A transfer that
//   sees no progress for idleTimeoutMs, or has not ended maxTransferMs after it started, ends in
//   SocketError; status lines, headers (interim replies included) and trailers longer than
//   maxHeaderBytes in all, a chunk-size line (extensions included) longer than maxChunkLineBytes,
//   and a body larger than maxContentBytes, end in HttpError. Every line is refused as soon as
//   more than its bound waits without a line's end, so the received text never outgrows the
//   bounds. So neither a silent server, nor an endless one, nor one that sends a byte now and then
//   holds the caller.
// - Each received byte of a line is searched for the line's end once, however long the line.
// - The flags and the result are atomic; content is guarded by its own lock while the worker runs.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace Dovra {

enum TransferResult : int {
    Done = 0,
    Idle = 1,
    Pending = 2,
    NotFound = 3,
    HttpError = 4,
    Aborted = 5,
    SocketError = 6,
    HostNotFound = 7,
    ConnectFailed = 8,
    SendFailed = 9,
};

class HTTPTransfer {
public:
    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    void SendRequest(const std::string& url, const std::string& requestText);
    void PrepareRequest(const std::string& url);
    void StartThread();
    int GetResult();
    void WaitForCompletion();
    void Reset();
    bool Abort();

    // The body received so far (complete once the result is no longer Pending).
    std::string Content();

    int transferId = 0;
    std::string request;
    std::string url;
    std::string protocol;
    std::string host;
    int port = 80;
    std::string path;
    std::atomic<int> contentLength{0};
    std::atomic<bool> busy{false};
    std::atomic<bool> threadRunning{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> abortRequested{false};
    std::atomic<int> result{Idle};
    int reportedResult = Idle;

    // The bounds; the defaults leave room for a report with a demo over a slow line.
    int idleTimeoutMs = 30000;
    int64_t maxTransferMs = 300000;
    size_t maxHeaderBytes = 64u << 10;
    size_t maxChunkLineBytes = 4u << 10;
    size_t maxContentBytes = 64u << 20;

private:
    void SetResult(int value);
    bool WaitSocket(bool readable, bool writable);
    void Run();
    void ReceiveResponse();
    void SyncWithDemo();
    void JoinWorker();

    int socket = -1;
    std::mutex contentLock;
    std::string content;
    std::thread worker;
    int64_t startMs = 0;
    int64_t lastProgressMs = 0;
};

// The one transfer of the program: the crash report upload.
extern HTTPTransfer GlobalHttpTransfer;

// The process-wide id counter (starts at 1).
int NextTransferId();

} // namespace Dovra
