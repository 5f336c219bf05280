/*
 * Carries registered window messages between processes of the same user, over one Unix socket per
 * message name. ListenForNotify records a name with its id and, where no live process holds the
 * socket, starts a detached thread in ListenLoop. That thread checks each packet and passes the
 * message to the receiver, or queues it for TakeNotifyMessage while none is set. Packets carry the
 * name and not the id, since each process gives out ids of its own. Everything shared lies in
 * NotifyState under one lock, and a name must be registered here before ClaimNotify can take it
 * over.
 */
#include "platform/win32/Notify.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/TextCodec.h"
#include "platform/win32/Sync.h"

namespace win32 {

namespace {

constexpr UINT kFirstId = 0xC000;
constexpr UINT kLastId = 0xFFFF;
// Once this many messages wait with no receiver set, ListenLoop drops new ones.
constexpr size_t kQueueLimit = 64;
constexpr size_t kNameLimit = 256;

// The one form a message takes on the wire.
struct Packet {
    // The struct is sent as it lies in memory: 4 + 4 + 8 + 8 + 256 = 280 bytes without padding.
    // Both ends must agree on this layout, so a change to it calls for another magic. The name has
    // no closing zero; nameLength gives its UTF-8 bytes.
    char magic[4];
    uint32_t nameLength;
    uint64_t wParam;
    int64_t lParam;
    char name[kNameLimit];
};

const char kMagic[4] = {'T', 'V', 'N', '1'};

struct Listener {
    int fd = -1;
    std::string path;
    dev_t device = 0; // the socket file this process made, so it never removes another's
    ino_t inode = 0;
};

struct NotifyState {
    // Guards every field below. It is not recursive, so code that holds it must not call a
    // function here that takes it.
    std::mutex lock;
    std::map<std::u16string, UINT> ids;   // folded name -> id
    std::map<UINT, std::u16string> names; // id -> name as registered
    std::map<std::u16string, Listener> listeners;
    std::deque<NotifyMessage> queue;
    NotifyReceiver receiver;
    bool exitHookSet = false;
};

NotifyState& State() {
    static NotifyState* state =
            new NotifyState; // never destroyed: the listener threads outlive main
    return *state;
}

std::u16string Fold(const std::u16string& name) {
    std::u16string out = name;
    for (char16_t& c : out) {
        // Only A to Z are folded, so names that differ in the case of an accented letter stay
        // different names.
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return out;
}

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The path must fit together with its zero, since the copy below takes size() + 1 bytes. The
    // empty path that stands for no folder is refused here too, and callers then give up.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void UnlinkOwnSockets() {
    NotifyState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    for (auto& entry : state.listeners) {
        // A process that took the name over since has its own socket there: that one stays.
        struct stat info {};
        if (::lstat(entry.second.path.c_str(), &info) == 0 && info.st_dev == entry.second.device &&
            info.st_ino == entry.second.inode) {
            ::unlink(entry.second.path.c_str());
        }
    }
}

bool ReadAll(int fd, void* out, size_t size) {
    auto* p = static_cast<char*>(out);
    size_t done = 0;
    while (done < size) {
        // A stream may deliver the packet in pieces, so the pieces are added up. An end of stream,
        // an error or the receive timeout before the last byte gives false.
        ssize_t n = ::recv(fd, p + done, size - done, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Accepts, checks and queues messages for one name until the socket is closed.
void ListenLoop(int fd, std::u16string folded) {
    for (;;) {
        int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) {
            // An interrupted call, a peer that left before it was accepted and a shortage of
            // descriptors can all pass, so the loop goes on. Any other error ends the thread.
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
                continue;
            }
            return;
        }
        ucred credentials{};
        socklen_t length = sizeof(credentials);
        // The kernel supplies the peer's user id, not the peer itself. A connection from another
        // user is closed without a byte being read.
        bool sameUser = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
                        credentials.uid == ::geteuid();
        Packet packet{};
        bool ok = false;
        if (sameUser) {
            timeval timeout{1, 0}; // a peer that sends nothing cannot hold the listener
            ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            ok = ReadAll(peer, &packet, sizeof(packet));
            char extra = 0;
            // Zero means the peer has closed and -1 that nothing more has arrived; both are
            // accepted. A byte already waiting makes the whole packet invalid.
            ok = ok && ::recv(peer, &extra, 1, MSG_DONTWAIT) <= 0; // nothing after the packet
        }
        ::close(peer);
        // nameLength has to be checked before it is used as the length of packet.name, which holds
        // 256 bytes.
        if (!ok || std::memcmp(packet.magic, kMagic, 4) != 0 || packet.nameLength == 0 ||
            packet.nameLength > kNameLimit) {
            continue;
        }
        std::u16string name =
                host::TextCodec::FromUtf8(std::string(packet.name, packet.nameLength));
        if (Fold(name) != folded) {
            continue;
        }
        NotifyReceiver receiver;
        NotifyMessage message;
        {
            NotifyState& state = State();
            std::lock_guard<std::mutex> guard(state.lock);
            // Looked up for each message, because a later ListenForNotify can give the name
            // another id.
            auto id = state.ids.find(folded);
            if (id == state.ids.end()) {
                continue;
            }
            message = {id->second, static_cast<WPARAM>(packet.wParam),
                       static_cast<LPARAM>(packet.lParam)};
            // Copied under the lock but called after it is released, so the receiver may use the
            // functions of this file without blocking on the lock. It runs on this listener
            // thread, not on the main one.
            receiver = state.receiver;
            if (!receiver) {
                if (state.queue.size() < kQueueLimit) {
                    state.queue.push_back(message);
                }
                continue;
            }
        }
        receiver(message.message, message.wParam, message.lParam);
    }
}

// Becomes the listener for the name unless another live process is, or, with takeOver, in its
// place. Called with the lock held.
void StartListening(NotifyState& state, const std::u16string& name, const std::u16string& folded,
                    bool takeOver) {
    std::string path = NotifySocketPath(name);
    sockaddr_un address{};
    if (!MakeAddress(path, address)) {
        return;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    // The socket file alone makes bind fail, even when its process is gone. A trial connect tells
    // the two cases apart: it succeeds only while somebody listens.
    if (!bound && errno == EADDRINUSE) {
        int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool alive = probe >= 0 &&
                     ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (probe >= 0) {
            ::close(probe);
        }
        if (!alive || takeOver) {
            // Left behind by a process that ended without cleaning up, or given up to this one.
            ::unlink(path.c_str());
            // Removing the file took only the name away; a former owner keeps its open socket, but
            // new connections come here. Should another process bind first, this fails and the
            // descriptor is closed below.
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        }
    }
    if (!bound || ::listen(fd, 8) != 0) {
        ::close(fd);
        return;
    }
    // Notes which file this process made, so that UnlinkOwnSockets can recognise it at exit.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    state.listeners[folded] = Listener{fd, path, info.st_dev, info.st_ino};
    // Names share one exit hook, which goes through all listeners; registering it once is enough.
    if (!state.exitHookSet) {
        state.exitHookSet = true;
        std::atexit(UnlinkOwnSockets);
    }
    // The thread gets its own copies of the descriptor and the name. It is detached because it
    // sits in accept with nobody to join it.
    std::thread(ListenLoop, fd, folded).detach();
}

// Hands the packet to whoever listens on the socket; false when nobody takes it whole.
bool SendPacket(const std::string& path, const Packet& packet) {
    sockaddr_un address{};
    if (!MakeAddress(path, address)) {
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    size_t done = 0;
    while (sent && done < sizeof(packet)) {
        // The listener may close early, for instance on a peer of another user. MSG_NOSIGNAL turns
        // that into an error here instead of a SIGPIPE that would end the process.
        ssize_t n = ::send(fd, reinterpret_cast<const char*>(&packet) + done, sizeof(packet) - done,
                           MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        sent = n > 0;
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    ::close(fd);
    // True says that the kernel took all the bytes, not that the listener accepted the message.
    return sent;
}

} // namespace

std::string NotifySocketPath(const std::u16string& name) {
    // Without a lock folder of the user's own there is no socket: never one in a shared place.
    const std::string folder = RuntimeFolder();
    return folder.empty() ? folder : folder + "/" + SessionFileName(name) + ".msg";
}

void ListenForNotify(const std::u16string& name, UINT id) {
    if (name.empty() || name.size() > 200 || id == 0) {
        return;
    }
    std::u16string folded = Fold(name);
    NotifyState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Registering again refreshes the id and the spelling. It also tries the socket once more if
    // this process does not listen yet, for example because another one held it the first time.
    state.ids[folded] = id;
    state.names[id] = name;
    if (state.listeners.count(folded) == 0) {
        StartListening(state, name, folded, false);
    }
}

void ClaimNotify(const std::u16string& name) {
    const std::u16string folded = Fold(name);
    NotifyState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Does nothing for a name never registered here, as there is no id to deliver it under, nor
    // for one this process already listens on.
    if (state.ids.count(folded) == 0 || state.listeners.count(folded) != 0) {
        return;
    }
    StartListening(state, state.names[state.ids[folded]], folded, true);
}

// Weak: the message layer's RegisterWindowMessage, when linked in, takes the place of these.
__attribute__((weak)) UINT RegisterWindowMessageW(LPCWSTR name) {
    if (name == nullptr || name[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Never destroyed, like the shared state, so late calls still find them. This lock is separate
    // from the state's and is released before ListenForNotify takes that one.
    static std::mutex* lock = new std::mutex;
    static auto* ids = new std::map<std::u16string, UINT>;
    static UINT next = kFirstId;
    std::u16string text = name;
    UINT id = 0;
    {
        std::lock_guard<std::mutex> guard(*lock);
        auto found = ids->find(Fold(text));
        if (found != ids->end()) {
            id = found->second;
        } else if (next <= kLastId) {
            // The first name gets 0xC000, the next 0xC001. When the range is used up, new names
            // get 0 while known names keep their ids.
            id = next++;
            (*ids)[Fold(text)] = id;
        }
    }
    if (id != 0) {
        ListenForNotify(text, id);
    }
    return id;
}

__attribute__((weak)) UINT RegisterWindowMessageA(LPCSTR name) {
    if (name == nullptr) {
        return RegisterWindowMessageW(nullptr);
    }
    std::u16string wide;
    for (const char* p = name; *p != '\0'; ++p) {
        wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    }
    return RegisterWindowMessageW(wide.c_str());
}

std::u16string RegisteredMessageName(UINT message) {
    NotifyState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    auto it = state.names.find(message);
    // An id not registered here gives an empty name, which is how BroadcastNotify keeps ordinary
    // messages such as WM_PAINT inside the process.
    return it == state.names.end() ? std::u16string() : it->second;
}

BOOL SendNotify(const std::u16string& name, WPARAM wParam, LPARAM lParam) {
    std::string utf8 = host::TextCodec::ToUtf8(name);
    // The limit counts UTF-8 bytes, not characters: 100 characters of three bytes each make 300
    // and are refused.
    if (name.empty() || utf8.size() > kNameLimit) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Zeroed first, because all 280 bytes are sent however short the name is.
    Packet packet{};
    std::memcpy(packet.magic, kMagic, 4);
    packet.nameLength = static_cast<uint32_t>(utf8.size());
    packet.wParam = static_cast<uint64_t>(wParam);
    packet.lParam = static_cast<int64_t>(lParam);
    std::memcpy(packet.name, utf8.data(), utf8.size());

    // The listener is in the first lock folder it had; a start that lacks that folder now (another
    // user took its name meanwhile) finds it in a later one.
    for (const std::string& folder : UserLockFolders().folders) {
        // Stops at the first folder where a listener takes the packet, so it is sent whole only
        // once.
        if (SendPacket(folder + "/" + SessionFileName(name) + ".msg", packet)) {
            return TRUE;
        }
    }
    return FALSE;
}

void BroadcastNotify(UINT message, WPARAM wParam, LPARAM lParam) {
    std::u16string name = RegisteredMessageName(message);
    // Where this process is the listener, the packet would only come back to itself.
    if (name.empty() || IsNotifyListener(name)) {
        return;
    }
    SendNotify(name, wParam, lParam);
}

bool TakeNotifyMessage(NotifyMessage& out) {
    NotifyState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.queue.empty()) {
        return false;
    }
    // Oldest first. Only messages that came while no receiver was set are found here.
    out = state.queue.front();
    state.queue.pop_front();
    return true;
}

void SetNotifyReceiver(NotifyReceiver receiver) {
    NotifyState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Messages already queued are not passed to the new receiver; they wait for TakeNotifyMessage.
    // An empty receiver brings the queueing back.
    state.receiver = std::move(receiver);
}

bool IsNotifyListener(const std::u16string& name) {
    NotifyState& state = State();
    // Takes the lock itself, so it must not be called by code that already holds it.
    std::lock_guard<std::mutex> guard(state.lock);
    return state.listeners.count(Fold(name)) > 0;
}

} // namespace win32
