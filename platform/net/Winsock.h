#pragma once
// The socket operations the HTTP transfer calls, under their Winsock names, over POSIX sockets.
//
// Rules kept here:
// - A socket is an int; INVALID_SOCKET (-1) is "none" (0 is a valid descriptor here).
// - Errors come back as Winsock codes through WSAGetLastError (per thread): a connect still under
//   way is WSAEWOULDBLOCK, as on Windows.
// - Name look-ups go through a resolver that tests may replace, so a failing look-up never
//   depends on the network the tests run on. Only IPv4 addresses are returned.
// - WSAStartup and WSACleanup have nothing to set up; they succeed.

#include <cstdint>
#include <functional>
#include <string>

namespace net {

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;
constexpr int AF_INET_ = 2;
constexpr int SOCK_STREAM_ = 1;
constexpr long FIONBIO_ = 0x8004667E;
constexpr uint32_t INADDR_NONE_ = 0xFFFFFFFF;

constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAEOTHER = 10100;

int WSAStartup(uint16_t version);
int WSACleanup();
int WSAGetLastError();

SOCKET socket(int family, int type, int protocol);
int ioctlsocket(SOCKET s, long command, unsigned long* argument);
int closesocket(SOCKET s);
// A dotted address in network order; INADDR_NONE_ when the text is not one.
uint32_t inet_addr(const char* text);
// The first IPv4 address of the name in network order through the resolver; false when it has none.
bool gethostbyname(const char* name, uint32_t& address);
// Connects to an IPv4 address (network order) and port.
int connect(SOCKET s, uint32_t address, uint16_t port);
// Waits on one socket: each asked set is answered in place. 0 on time-out, -1 on failure.
int select(SOCKET s, bool* readable, bool* writable, bool* exceptional, long microseconds);
int send(SOCKET s, const char* data, int length);
int recv(SOCKET s, char* data, int length);

// The resolver name look-ups use: false when the name does not resolve. Null restores the system's.
using Resolver = std::function<bool(const std::string& name, uint32_t& address)>;
void SetResolver(Resolver resolver);

} // namespace net
