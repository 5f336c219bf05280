/*
 * Offers Winsock-style calls over POSIX sockets, limited to IPv4 streams. Each call forwards to
 * its system counterpart, and a failure passes through Fail(), which translates errno into a WSA
 * code kept per thread for WSAGetLastError. Name look-up goes through a replaceable resolver
 * shared by all threads under a lock, with getaddrinfo as the default. A non-blocking connect is
 * completed by select(), which also collects its delayed error.
 */
#include "platform/net/Winsock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace net {

namespace {

// Successful calls do not reset it, so it means something only straight after a failure.
thread_local int LastError = 0;
std::mutex ResolverLock;
Resolver CurrentResolver;

int FromErrno(int error) {
    switch (error) {
    // A non-blocking connect that has merely started gives EINPROGRESS, which Winsock callers
    // expect to see as WSAEWOULDBLOCK.
    case EINPROGRESS:
    case EAGAIN:
        return WSAEWOULDBLOCK;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case EBADF:
    case ENOTSOCK:
        return WSAENOTSOCK;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case ENETUNREACH:
    case EHOSTUNREACH:
        return WSAENETUNREACH;
    case ECONNRESET:
    case EPIPE:
        return WSAECONNRESET;
    default:
        return WSAEOTHER;
    }
}

// Call it directly after the failed system call, before anything else can change errno.
int Fail() {
    LastError = FromErrno(errno);
    return SOCKET_ERROR;
}

bool SystemResolve(const std::string& name, uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return false;
    }
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

} // namespace

int WSAStartup(uint16_t) { return 0; }
int WSACleanup() { return 0; }
int WSAGetLastError() { return LastError; }

SOCKET socket(int family, int type, int protocol) {
    if (family != AF_INET_ || type != SOCK_STREAM_) {
        LastError = WSAEINVAL;
        return INVALID_SOCKET;
    }
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, protocol);
    return s < 0 ? (Fail(), INVALID_SOCKET) : s;
}

int ioctlsocket(SOCKET s, long command, unsigned long* argument) {
    if (command != FIONBIO_ || !argument) {
        LastError = WSAEINVAL;
        return SOCKET_ERROR;
    }
    const int flags = fcntl(s, F_GETFL);
    if (flags < 0) return Fail();
    // Only the blocking bit changes; the other status flags are written back as read.
    const int wanted = *argument ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    return fcntl(s, F_SETFL, wanted) < 0 ? Fail() : 0;
}

int closesocket(SOCKET s) { return ::close(s) < 0 ? Fail() : 0; }

uint32_t inet_addr(const char* text) {
    in_addr address{};
    return text && inet_pton(AF_INET, text, &address) == 1 ? address.s_addr : INADDR_NONE_;
}

bool gethostbyname(const char* name, uint32_t& address) {
    Resolver resolver;
    {
        // The resolver is copied under the lock and called outside it, so a slow look-up does not
        // hold up SetResolver or other threads.
        std::lock_guard<std::mutex> hold(ResolverLock);
        resolver = CurrentResolver;
    }
    return resolver ? resolver(name, address) : SystemResolve(name, address);
}

int connect(SOCKET s, uint32_t address, uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // The port arrives in host order and is swapped here, while the address is already in network
    // order, as inet_addr returns it.
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    return ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0 ? Fail() : 0;
}

int select(SOCKET s, bool* readable, bool* writable, bool* exceptional, long microseconds) {
    pollfd entry{};
    entry.fd = s;
    entry.events = static_cast<short>((readable && *readable ? POLLIN : 0) |
                                      (writable && *writable ? POLLOUT : 0));
    // poll counts whole milliseconds: 1500 microseconds become 1, and anything from 0 to 999
    // becomes 0, which checks without waiting.
    const int ready = ::poll(&entry, 1, static_cast<int>(microseconds / 1000));
    if (ready < 0) return Fail();
    // A failed connect shows as an exceptional condition, its error kept for WSAGetLastError.
    bool failed = (entry.revents & (POLLERR | POLLNVAL)) != 0;
    if (entry.revents & POLLOUT) {
        // A finished connect shows as writable whether it worked or not; SO_ERROR tells which.
        // Reading it also clears it, so the code is saved at once.
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error != 0) {
            LastError = FromErrno(error);
            failed = true;
        }
    }
    // A hang-up counts as readable, so that the caller goes on to recv and learns of the closed
    // connection there.
    if (readable) *readable = *readable && (entry.revents & (POLLIN | POLLHUP)) != 0;
    if (writable) *writable = *writable && !failed && (entry.revents & POLLOUT) != 0;
    if (exceptional) *exceptional = failed;
    return ready;
}

int send(SOCKET s, const char* data, int length) {
    // MSG_NOSIGNAL makes a broken connection return EPIPE, reported as WSAECONNRESET, instead of
    // raising SIGPIPE, which by default ends the process. The count may be less than length.
    const ssize_t sent = ::send(s, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    return sent < 0 ? Fail() : static_cast<int>(sent);
}

int recv(SOCKET s, char* data, int length) {
    // Zero is no failure: for a non-zero length it means the peer closed its side.
    const ssize_t got = ::recv(s, data, static_cast<size_t>(length), 0);
    return got < 0 ? Fail() : static_cast<int>(got);
}

void SetResolver(Resolver resolver) {
    std::lock_guard<std::mutex> hold(ResolverLock);
    // An empty resolver brings the system look-up back.
    CurrentResolver = std::move(resolver);
}

} // namespace net
