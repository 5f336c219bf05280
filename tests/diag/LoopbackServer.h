#pragma once
// A one-connection HTTP server on 127.0.0.1 for the transfer tests: it accepts one client, reads
// the request (head and the body its Content-Length announces), answers with the scripted
// pieces and then closes, holds the connection open, or never answers. A server made with
// Answer::WhenReleased holds its answer until the test calls Release(), so the test can look at
// a transfer that is certainly still waiting. A server made with an Endless piece sends it again
// and again after the scripted ones, at the pace given, until the client goes or the test ends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

class LoopbackServer {
public:
    enum class After { Close, HoldOpen };
    enum class Answer { AtOnce, WhenReleased };
    struct Endless {
        std::string piece;
        int everyMs = 0;
    };

    // pieces: sent one after another with a short pause between them.
    LoopbackServer(std::vector<std::string> pieces, After after, Answer answer = Answer::AtOnce)
        : LoopbackServer(std::move(pieces), after, answer, Endless{}) {}
    LoopbackServer(std::vector<std::string> pieces, Endless endless)
        : LoopbackServer(std::move(pieces), After::Close, Answer::AtOnce, std::move(endless)) {}

    LoopbackServer(std::vector<std::string> pieces, After after, Answer answer, Endless endless)
        : pieces(std::move(pieces)), endless(std::move(endless)), after(after),
          released(answer == Answer::AtOnce) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 4);
        socklen_t size = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        worker = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        {
            std::lock_guard<std::mutex> lock(gateMutex);
            stop = true;
        }
        gate.notify_all();
        worker.join();
        ::close(listener);
    }

    // Lets the answer go (a server made with Answer::WhenReleased).
    void Release() {
        {
            std::lock_guard<std::mutex> lock(gateMutex);
            released = true;
        }
        gate.notify_all();
    }

    int port = 0;
    std::string received;
    std::atomic<int> connections{0};
    // Set once the request was read (or the client stopped sending): the server waits to answer.
    std::atomic<bool> requestRead{false};
    // How many times the endless piece went out.
    std::atomic<int> endlessSent{0};

private:
    // Waits up to the given time for the descriptor; false when stopped or timed out.
    bool WaitReadable(int fd, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stop && std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }

    void Serve() {
        // Generous bounds: a client on a busy machine may connect and send late.
        if (!WaitReadable(listener, 60000)) return;
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) return;
        ++connections;
        // The request: its head, then the body its Content-Length announces.
        size_t want = std::string::npos;
        while (received.size() < want && WaitReadable(client, 60000)) {
            char piece[65536];
            const ssize_t got = ::recv(client, piece, sizeof piece, 0);
            if (got <= 0) break;
            received.append(piece, static_cast<size_t>(got));
            const size_t headEnd = received.find("\r\n\r\n");
            if (headEnd != std::string::npos && want == std::string::npos) {
                const size_t at = received.find("Content-Length: ");
                const size_t length =
                        at != std::string::npos && at < headEnd
                                ? static_cast<size_t>(std::atol(received.c_str() + at + 16))
                                : 0;
                want = headEnd + 4 + length;
            }
        }
        requestRead = true;
        {
            std::unique_lock<std::mutex> lock(gateMutex);
            gate.wait(lock, [this] { return released || stop; });
        }
        for (const std::string& piece : pieces) {
            size_t sent = 0;
            while (sent < piece.size() && !stop) {
                const ssize_t n =
                        ::send(client, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        while (!endless.piece.empty() && !stop &&
               ::send(client, endless.piece.data(), endless.piece.size(), MSG_NOSIGNAL) > 0) {
            ++endlessSent;
            std::this_thread::sleep_for(std::chrono::milliseconds(endless.everyMs));
        }
        if (after == After::HoldOpen) {
            while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(client);
    }

    std::vector<std::string> pieces;
    Endless endless;
    After after;
    int listener = -1;
    std::atomic<bool> stop{false};
    std::mutex gateMutex;
    std::condition_variable gate;
    bool released; // under gateMutex
    std::thread worker;
};

} // namespace nettest
