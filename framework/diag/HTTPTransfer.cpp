/*
 * Runs an HTTP exchange on a worker thread while the caller polls for its result. SendRequest
 * resets the object, splits the URL and starts Run, which connects, sends the text and passes
 * received pieces to ResponseParser. The parser never touches the socket; it only says whether it
 * can go on, needs more bytes, or has ended. Failures and Abort both set stopRequested, which the
 * worker checks between its steps. Polling also ties the transfer to demos, since SyncWithDemo
 * writes results to the stream or takes them from it.
 */
#include "framework/diag/HTTPTransfer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "framework/base/StringHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "framework/diag/DemoCommand.h"
#include "platform/net/Winsock.h"

namespace Dovra {

HTTPTransfer GlobalHttpTransfer;

namespace {

// Constant initialization sets the counter before any constructor runs, so GlobalHttpTransfer can
// take its id although it is defined above.
std::atomic<int> TransferIds{1};

// The steady clock keeps the timeouts right when the system time is changed.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

void Pause20Ms() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The receive side of one response: headers, then a chunked, counted or read-to-close body.
class ResponseParser {
public:
    // NeedMore asks for another Feed. Progress means that Parse should be called again first, as
    // the buffer may already hold the next part. Complete and Failed are final.
    enum class Step { NeedMore, Progress, Complete, Failed };

    // The status of the final response (interim 1xx ones are skipped); 0 before it came.
    int status = 0;
    bool headersDone = false;
    std::string body;

    ResponseParser(size_t maxHeaderBytes, size_t maxChunkLineBytes)
        : maxHeaderBytes(maxHeaderBytes), maxChunkLineBytes(maxChunkLineBytes) {}

    void Feed(const char* data, size_t size) {
        // Bytes already parsed are dropped now and then, so the buffer stays small.
        if (pos > 65536) {
            buffer.erase(0, pos);
            // scanned indexes the same buffer and has to shift with pos: 70100 with pos at 70000
            // becomes 100. After body bytes were taken without a line search it may lie behind
            // pos, and then restarts at 0.
            scanned = scanned > pos ? scanned - pos : 0;
            pos = 0;
        }
        buffer.append(data, size);
    }

    Step Parse() {
        if (!headersDone) return ParseHeaderLine();
        // Tested before the length, so chunked framing wins when a response carries both headers.
        if (chunked) return ParseChunked();
        const size_t available = buffer.size() - pos;
        if (lengthKnown) {
            // Takes no more than was announced: with 10 bytes left and 200 waiting, 10 go to the
            // body and the rest stays unread.
            const size_t m = std::min<size_t>(static_cast<size_t>(lengthLeft), available);
            if (m == 0) return lengthLeft == 0 ? Step::Complete : Step::NeedMore;
            Take(m);
            lengthLeft -= static_cast<int64_t>(m);
            return lengthLeft == 0 ? Step::Complete : Step::Progress;
        }
        // Without a length or chunks no byte marks the end, so this branch never returns Complete;
        // CompleteAtClose decides once the connection closes.
        if (available == 0) return Step::NeedMore;
        Take(available);
        return Step::Progress;
    }

    // The connection closed: a body that runs to the close is complete then, and so is a chunked
    // one whose last chunk came (its trailers, which nothing here uses, may be cut short).
    bool CompleteAtClose() const {
        if (!headersDone || status == 0) return false;
        if (chunked) return lastChunkSeen;
        return !(lengthKnown && lengthLeft > 0);
    }

    int contentLength = 0;

private:
    // The caller keeps m within the unread bytes. Only pos moves here; Feed erases the consumed
    // part later.
    void Take(size_t m) {
        body.append(buffer, pos, m);
        pos += m;
    }

    enum class LineRead { Got, More, TooLong };

    // The next line, of at most `limit` bytes with its CR LF; each byte is searched once however
    // many receives a long line takes. A line still without end once more than `limit` bytes
    // wait is TooLong: nothing reads on, so no line holds more than its bound in memory.
    LineRead Line(std::string& line, size_t limit) {
        const size_t end = buffer.find("\r\n", std::max(pos, scanned));
        if (end == std::string::npos) {
            // A CR at the end may be the first half of the line's end.
            scanned = std::max(pos, buffer.size() - std::min<size_t>(buffer.size(), 1));
            return buffer.size() - pos > limit ? LineRead::TooLong : LineRead::More;
        }
        // The bound includes the CR LF, so a limit of 4096 admits 4094 characters of text.
        if (end + 2 - pos > limit) return LineRead::TooLong;
        line = buffer.substr(pos, end - pos);
        pos = end + 2;
        scanned = pos;
        return LineRead::Got;
    }

    // A line of the head (status lines and headers, interim replies included) or of the
    // trailers: all of them together share the head's bound, so neither a line without end nor
    // lines without end pass it.
    LineRead HeadLine(std::string& line) {
        // Clamped at 0 because the subtraction is unsigned. Once the shared bound is used up, even
        // one more waiting byte is TooLong.
        const size_t left = maxHeaderBytes > headerBytes ? maxHeaderBytes - headerBytes : 0;
        const LineRead read = Line(line, left);
        if (read == LineRead::Got) headerBytes += line.size() + 2;
        return read;
    }

    Step ParseHeaderLine() {
        std::string line;
        const LineRead read = HeadLine(line);
        if (read != LineRead::Got) return read == LineRead::More ? Step::NeedMore : Step::Failed;
        if (line.compare(0, 7, "HTTP/1.") == 0) {
            // In "HTTP/1.1 404 Not Found" the code is the three characters from index 9. A line
            // too short for them gives 0, which fails at the empty line that ends the head.
            const int code = line.size() >= 12 ? std::atoi(line.substr(9, 3).c_str()) : 0;
            interim = code >= 100 && code < 200;
            if (!interim) status = code;
            return Step::Progress;
        }
        if (line.empty()) {
            if (interim) {
                interim = false; // the real status line follows
                return Step::Progress;
            }
            if (status == 0) return Step::Failed; // no status line at all
            headersDone = true;
            return Step::Progress;
        }
        const size_t colon = line.find(':');
        // Headers of an interim reply are skipped, so their framing cannot carry over to the final
        // response.
        if (colon == std::string::npos || interim) return Step::Progress;
        const std::string name = Lower(TrimSpaces(line.substr(0, colon)));
        const std::string value = TrimSpaces(line.substr(colon + 1));
        if (name == "transfer-encoding") {
            // Only the last coding tells how the body is framed.
            const size_t comma = value.rfind(',');
            const std::string last =
                    Lower(TrimSpaces(comma == std::string::npos ? value : value.substr(comma + 1)));
            chunked = last == "chunked";
        } else if (name == "content-length") {
            int length = 0;
            if (ParseInt(value, length) && length > 0) {
                lengthKnown = true;
                lengthLeft = length;
                contentLength = length;
            }
        }
        return Step::Progress;
    }

    // Moves one step per call, steered by lastChunkSeen, chunkLeft and chunkDataSeen. For a chunk
    // "hello", the first call reads size 5, the second takes the five bytes, the third drops their
    // CR LF and reads size 0, and the fourth reads the empty trailer line and returns Complete.
    Step ParseChunked() {
        if (lastChunkSeen) {
            // The trailers, up to the empty line that ends the response.
            std::string line;
            const LineRead read = HeadLine(line);
            if (read != LineRead::Got) {
                return read == LineRead::More ? Step::NeedMore : Step::Failed;
            }
            return line.empty() ? Step::Complete : Step::Progress;
        }
        if (chunkLeft == 0) {
            if (chunkDataSeen) {
                // The CR LF that ends a chunk's data.
                if (buffer.size() - pos < 2) return Step::NeedMore;
                if (buffer.compare(pos, 2, "\r\n") != 0) return Step::Failed;
                pos += 2;
                // Cleared at once, because the size line may still be incomplete. The next call
                // then goes straight to that line instead of expecting a second CR LF.
                chunkDataSeen = false;
            }
            // The chunk-size line, extensions and all, within its own bound.
            std::string line;
            const LineRead read = Line(line, maxChunkLineBytes);
            if (read != LineRead::Got) {
                return read == LineRead::More ? Step::NeedMore : Step::Failed;
            }
            const size_t semicolon = line.find(';');
            // Without a semicolon the count is npos, and substr takes the whole line.
            const std::string digits = TrimSpaces(line.substr(0, semicolon));
            unsigned size = 0;
            // Eight hex digits are at most FFFFFFFF, which fits a 32-bit unsigned.
            if (digits.empty() || digits.size() > 8 || !ParseHex(digits, size)) {
                return Step::Failed;
            }
            if (size == 0) {
                lastChunkSeen = true;
                return Step::Progress;
            }
            chunkLeft = size;
            chunkDataSeen = true;
            return Step::Progress;
        }
        const size_t m = std::min<size_t>(chunkLeft, buffer.size() - pos);
        if (m == 0) return Step::NeedMore;
        Take(m);
        chunkLeft -= m;
        return Step::Progress;
    }

    size_t maxHeaderBytes;
    size_t maxChunkLineBytes;
    size_t headerBytes = 0;
    std::string buffer;
    // Index of the first unparsed byte; what lies before it is consumed.
    size_t pos = 0;
    size_t scanned = 0; // where the search for the next line's end goes on
    bool interim = false;
    bool chunked = false;
    // True from a nonzero chunk size until the CR LF after that chunk's data is consumed.
    bool chunkDataSeen = false;
    bool lastChunkSeen = false;
    size_t chunkLeft = 0;
    bool lengthKnown = false;
    int64_t lengthLeft = 0;
};

} // namespace

int NextTransferId() { return TransferIds.fetch_add(1); }

HTTPTransfer::HTTPTransfer() : transferId(NextTransferId()) {}

// The worker uses this object's members, so destruction waits until it has ended. The join is
// needed too: destroying a std::thread that is still joinable terminates the program.
HTTPTransfer::~HTTPTransfer() {
    Abort();
    while (threadRunning) {
        Pause20Ms();
    }
    JoinWorker();
}

void HTTPTransfer::JoinWorker() {
    // A thread cannot join itself, so a call from the worker does nothing.
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) {
        worker.join();
    }
}

void HTTPTransfer::SendRequest(const std::string& url_, const std::string& requestText) {
    PrepareRequest(url_);
    // Set after PrepareRequest, whose Reset clears the request text.
    request = requestText;
    StartThread();
}

// Takes two ids, one in Reset and one here. Recorded demos match results by id, so adding or
// dropping a call to NextTransferId would shift the ids that follow.
void HTTPTransfer::PrepareRequest(const std::string& url_) {
    Reset();
    transferId = NextTransferId();
    url = url_;
    stopRequested = false;
    abortRequested = false;
    result = Pending;
    {
        std::lock_guard<std::mutex> hold(contentLock);
        content.clear();
    }
    contentLength = 0;
    port = 80;
    size_t start = 0;
    const size_t slashes = url.find("//");
    if (slashes != std::string::npos) {
        // The slashes follow the colon, so a four-letter scheme puts them at index 5 and four
        // characters are kept. A URL that begins with the slashes gets an empty protocol.
        protocol = url.substr(0, slashes == 0 ? 0 : slashes - 1);
        start = slashes + 2;
    }
    const size_t slash = url.find('/', start);
    if (slash != std::string::npos) {
        host = url.substr(start, slash - start);
        path = url.substr(slash);
    } else {
        host = url.substr(start);
        path.assign(1, '/');
    }
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
        // The port is read before the host is cut at the colon, since only the bare name may go to
        // the address lookup.
        port = std::atoi(host.c_str() + colon + 1);
        host.resize(colon);
    }
}

void HTTPTransfer::StartThread() {
    // Set even in playback, where no worker will clear it; WaitForCompletion therefore also looks
    // at threadRunning.
    busy = true;
    if (AppInstance && AppInstance->playingDemo) {
        return; // the results come from the demo
    }
    // Assigning to a std::thread that is still joinable terminates the program, so the previous
    // worker is joined first.
    JoinWorker();
    // Set before the thread exists. Set afterwards, it could overwrite the false of a worker that
    // had already finished, and the destructor would wait forever.
    threadRunning = true;
    worker = std::thread([this] { Run(); });
}

// Not a plain getter: each poll may write to or read from the demo stream.
int HTTPTransfer::GetResult() {
    SyncWithDemo();
    return result;
}

void HTTPTransfer::WaitForCompletion() {
    while (busy) {
        SyncWithDemo();
        if (AppInstance && AppInstance->playingDemo && !threadRunning) {
            return; // no worker to wait for: the demo decides the result
        }
        Pause20Ms();
    }
}

// A running worker is stopped and joined before the fields are cleared, because it reads the host
// and consumes the request text without a lock.
void HTTPTransfer::Reset() {
    if (threadRunning) {
        Abort();
        WaitForCompletion();
    }
    JoinWorker();
    transferId = NextTransferId();
    result = Idle;
    reportedResult = Idle;
    {
        std::lock_guard<std::mutex> hold(contentLock);
        content.clear();
    }
    stopRequested = false;
    abortRequested = false;
    url.clear();
    request.clear();
    path.clear();
    busy = false;
}

bool HTTPTransfer::Abort() {
    // Set before stopRequested, so a worker that stops because of this call finds the abort flag
    // and reports Aborted. The call itself does not wait.
    abortRequested = true;
    stopRequested = true;
    return true;
}

std::string HTTPTransfer::Content() {
    std::lock_guard<std::mutex> hold(contentLock);
    return content;
}

void HTTPTransfer::SetResult(int value) {
    // The result is stored before the stop flag, so whoever sees the stop also sees its cause.
    result = value;
    stopRequested = true;
}

// True means ready or stopped, so callers have to check stopRequested before they use the socket.
// False means that SocketError has been set.
bool HTTPTransfer::WaitSocket(bool readable, bool writable) {
    for (;;) {
        if (stopRequested) {
            return true;
        }
        if (NowMs() - startMs > maxTransferMs) {
            SetResult(SocketError); // the whole exchange took too long
            return false;
        }
        // Fresh copies for each round, since select overwrites the flags with what it found.
        bool r = readable;
        bool w = writable;
        bool failed = false;
        if (net::select(socket, &r, &w, &failed, 100000) < 0 || failed) {
            SetResult(SocketError);
            return false;
        }
        if (r || w) {
            return true;
        }
        if (stopRequested) {
            return true;
        }
        if (NowMs() - lastProgressMs > idleTimeoutMs) {
            SetResult(SocketError); // nothing moved for too long
            return false;
        }
    }
}

void HTTPTransfer::Run() {
    net::WSAStartup(0x0101);
    startMs = NowMs();
    lastProgressMs = startMs;
    socket = net::socket(net::AF_INET_, net::SOCK_STREAM_, 0);
    if (socket == net::INVALID_SOCKET) {
        SetResult(SocketError);
    } else {
        unsigned long nonBlocking = 1;
        // Non-blocking calls return at once, which leaves the waiting to WaitSocket, where the
        // time limits and Abort are checked.
        net::ioctlsocket(socket, net::FIONBIO_, &nonBlocking);
    }
    if (!stopRequested) {
        uint32_t address = net::inet_addr(host.c_str());
        // A numeric address is used as it is; only when that reading fails is the host looked up
        // by name.
        if (address == net::INADDR_NONE_ &&
            (!net::gethostbyname(host.c_str(), address) || address == net::INADDR_NONE_)) {
            SetResult(HostNotFound);
        }
        if (!stopRequested) {
            if (net::connect(socket, address, static_cast<uint16_t>(port)) != 0) {
                // On a non-blocking socket this error means that the connect is under way; the
                // socket turns writable once it succeeds.
                if (net::WSAGetLastError() != net::WSAEWOULDBLOCK) {
                    SetResult(ConnectFailed);
                } else if (!WaitSocket(false, true)) {
                    // Replaces the SocketError that the failed wait has just stored.
                    SetResult(ConnectFailed);
                }
            }
        }
    }
    while (!request.empty() && !stopRequested) {
        WaitSocket(false, true);
        if (stopRequested) break;
        const int sent = net::send(socket, request.data(), static_cast<int>(request.size()));
        if (sent <= 0) {
            if (net::WSAGetLastError() == net::WSAEWOULDBLOCK) continue;
            SetResult(SendFailed);
        } else {
            // send may accept only part of the text, so the accepted bytes are dropped and the
            // loop sends the rest.
            request.erase(0, static_cast<size_t>(sent));
            lastProgressMs = NowMs();
        }
    }
    if (!stopRequested) {
        ReceiveResponse();
    }
    if (socket != net::INVALID_SOCKET) {
        net::closesocket(socket);
        socket = net::INVALID_SOCKET;
    }
    net::WSACleanup();
    // An abort overrides whatever result was stored. Otherwise a result still Pending means that
    // no step failed, and only then does it become Done.
    if (abortRequested) {
        result = Aborted;
    } else if (result == Pending) {
        result = Done;
    }
    // Cleared after the result is final and the socket closed, so a caller that sees busy go false
    // reads a settled outcome. threadRunning comes last because the destructor waits for it.
    busy = false;
    threadRunning = false;
}

void HTTPTransfer::ReceiveResponse() {
    ResponseParser parser(maxHeaderBytes, maxChunkLineBytes);
    size_t delivered = 0;
    bool needMore = true;
    for (;;) {
        if (needMore) {
            WaitSocket(true, false);
            if (stopRequested) break;
            char piece[256];
            const int got = net::recv(socket, piece, sizeof piece);
            if (got < 0 && net::WSAGetLastError() == net::WSAEWOULDBLOCK) {
                continue;
            }
            if (got <= 0) {
                // When the response is whole the result stays Pending, and Run turns it into Done.
                if (!parser.CompleteAtClose()) SetResult(HttpError);
                break;
            }
            lastProgressMs = NowMs();
            parser.Feed(piece, static_cast<size_t>(got));
        }
        const ResponseParser::Step step = parser.Parse();
        if (parser.body.size() > delivered) {
            std::lock_guard<std::mutex> hold(contentLock);
            content.append(parser.body, delivered, std::string::npos);
            // Emptied after each handover, so the body is not held twice and delivered stays 0.
            // Content can thus return a partial body during the transfer.
            parser.body.clear();
            delivered = 0;
            if (content.size() > maxContentBytes) {
                SetResult(HttpError);
            }
        }
        contentLength = parser.contentLength;
        // Judged as soon as the head ends, without waiting for the rest of the body. Any final
        // status but 200 fails, so a redirect gives HttpError; the Pending test keeps an earlier
        // error from being replaced.
        if (parser.headersDone && parser.status != 200 && parser.status != 0 && result == Pending) {
            SetResult(parser.status == 404 ? NotFound : HttpError);
        }
        if (step == ResponseParser::Step::Failed) {
            SetResult(HttpError);
        }
        if (step == ResponseParser::Step::Complete || step == ResponseParser::Step::Failed ||
            stopRequested) {
            break;
        }
        // After Progress the buffer is parsed again before any wait. Otherwise a response that has
        // fully arrived could sit unread until the idle timeout.
        needMore = step == ResponseParser::Step::NeedMore;
    }
}

void HTTPTransfer::SyncWithDemo() {
    DovraAppBase* app = AppInstance;
    if (!app) {
        return;
    }
    Buffer& s = app->demoStream;
    if (app->playingDemo) {
        if (app->diagnostics->DemoNextCommandDue() && !app->demoHeadIsMouse &&
            app->demoHeadCode == DEMO_HTTP_RESULT) {
            // Reading the id consumes it. If it belongs to another transfer, the position is put
            // back so that transfer can read the command on its own poll.
            const int mark = s.readPos;
            if (static_cast<int>(s.TakeUInt32()) == transferId) {
                result = s.TakeByte();
                std::string text = s.TakeString();
                {
                    std::lock_guard<std::mutex> hold(contentLock);
                    content = std::move(text);
                }
                reportedResult = result;
                app->demoNeedHead = true;
            } else {
                s.readPos = mark;
            }
        }
    } else if (app->recordingDemo && result != reportedResult) {
        // One snapshot serves the whole command, because the worker may change the result while it
        // is being written.
        const int now = result;
        app->diagnostics->DemoWriteDelta();
        s.PutBits(0, 1);
        s.PutBits(DEMO_HTTP_RESULT, DemoCodeBits);
        s.PutUInt32(static_cast<uint32_t>(transferId));
        s.PutByte(static_cast<uint8_t>(now));
        // The body goes in only with a settled result; a Pending one carries an empty string,
        // which keeps the layout the same for playback.
        s.PutString(now == Pending ? std::string() : Content());
        reportedResult = now;
    }
}

} // namespace Dovra
