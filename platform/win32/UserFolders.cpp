#include "platform/win32/UserFolders.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/DiskFiles.h"

namespace win32 {

namespace {

// ---- The user database -------------------------------------------------------------------------

const UserDatabase& SystemDatabase() {
    static const UserDatabase* system = new UserDatabase;
    return *system;
}

struct DatabaseState {
    std::mutex lock;
    const UserDatabase* replaced = nullptr;
    std::map<gid_t, std::string> groups; // why each group judged so far is not the user's own
};

DatabaseState& Database() {
    static DatabaseState* state = new DatabaseState;
    return *state;
}

const UserDatabase& CurrentDatabase() {
    std::lock_guard<std::mutex> guard(Database().lock);
    return Database().replaced != nullptr ? *Database().replaced : SystemDatabase();
}

// Runs a reentrant look-up with a buffer that grows while the entry does not fit; the entry's
// texts live in the buffer.
template <typename Lookup>
int WithBuffer(std::vector<char>& buffer, Lookup lookup) {
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    buffer.resize(hint > 0 ? static_cast<size_t>(hint) : 16384);
    int error = 0;
    while ((error = lookup(buffer)) == ERANGE && buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    return error;
}

// ---- Sandboxes ---------------------------------------------------------------------------------

// The id an id of this namespace stands for one level out, from a map of /proc/self (uid_map or
// gid_map: lines of "inside outside count"); (id_t)-1 when the map does not hold it. whole is set
// when the map maps every id to itself (no user namespace).
id_t OutsideId(const char* mapFile, id_t id, bool& whole) {
    whole = false;
    std::FILE* map = std::fopen(mapFile, "r");
    if (map == nullptr) {
        whole = true; // no user namespaces here
        return id;
    }
    id_t outside = static_cast<id_t>(-1);
    unsigned long inner = 0;
    unsigned long outer = 0;
    unsigned long count = 0;
    int lines = 0;
    while (std::fscanf(map, "%lu %lu %lu", &inner, &outer, &count) == 3) {
        ++lines;
        whole = lines == 1 && inner == 0 && outer == 0 && count == 4294967295ul;
        if (id >= inner && id - inner < count) {
            outside = static_cast<id_t>(outer + (id - inner));
        }
    }
    whole = whole && lines == 1;
    std::fclose(map);
    return outside;
}

struct Namespace {
    bool inside = false;          // a user namespace that does not map every user id
    bool playerUnmapped = false;  // its map leaves this user out, shown as the overflow user
    bool playerElsewhere = false; // this user's or group's id stands for another one outside
    uid_t realUser = 0;           // this user's id outside the namespace, unless unmapped
};

const Namespace& UserNamespace() {
    static const Namespace current = [] {
        Namespace found;
        bool wholeUsers = false;
        bool wholeGroups = false;
        const uid_t user = ::geteuid();
        const gid_t group = ::getegid();
        const id_t outsideUser = OutsideId("/proc/self/uid_map", user, wholeUsers);
        const id_t outsideGroup = OutsideId("/proc/self/gid_map", group, wholeGroups);
        found.inside = !wholeUsers;
        found.playerUnmapped = found.inside && outsideUser == static_cast<id_t>(-1);
        found.playerElsewhere = outsideUser != user || outsideGroup != group;
        found.realUser = found.playerUnmapped ? user : outsideUser;
        return found;
    }();
    return current;
}

// How an id outside the namespace's map shows inside it (/proc/sys/kernel/overflowuid or
// overflowgid).
id_t OverflowId(const char* file) {
    unsigned long value = 65534;
    if (std::FILE* read = std::fopen(file, "r")) {
        if (std::fscanf(read, "%lu", &value) != 1) {
            value = 65534;
        }
        std::fclose(read);
    }
    return static_cast<id_t>(value);
}

uid_t OverflowUid() {
    static const uid_t overflow = OverflowId("/proc/sys/kernel/overflowuid");
    return overflow;
}

gid_t OverflowGid() {
    static const gid_t overflow = OverflowId("/proc/sys/kernel/overflowgid");
    return overflow;
}

// Where the namespace maps this user to no id, what cannot be judged there is said so.
constexpr const char* kMapsNoOne = "in a user namespace that maps no user id";

// Whether an owner shown as uid is this user by its id. Inside a namespace whose map leaves this
// user out, this user and every other unmapped user show as the overflow user: there no id is
// this user's.
bool IsPlayersId(uid_t uid) { return uid == ::geteuid() && !UserNamespace().playerUnmapped; }

// Whether the owner of a folder is hidden by a namespace whose map leaves this user out: it shows
// as the overflow user, who may be this user, root or anyone else.
bool OwnerHidden(uid_t owner) { return UserNamespace().playerUnmapped && owner == OverflowUid(); }

// For a folder whose owner is hidden so: 0 when this process owns it, else the error that says it
// does not (EPERM) or that it cannot be known (EACCES: the process may not read the folder). The
// folder the walk opened is opened again for reading with O_NOATIME, which the kernel allows only
// to the file's owner by the ids the process runs with outside (or to a process with CAP_FOWNER
// over an owner its namespace maps: none here, where no one is mapped). Unlike the mode, which its
// owner may flip at any moment, the owner of the folder the walk opened cannot change, so no order
// of another user's changes makes their folder pass. Nothing is written: a folder of this user's
// on a read-only file system passes too.
int NotOwned(int fd) {
    const int flags = O_RDONLY | O_DIRECTORY | O_NOATIME | O_CLOEXEC;
    // The folder opened, by its /proc name; without /proc, through the descriptor itself.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    int opened = ::open(proc.c_str(), flags);
    if (opened < 0 && errno == ENOENT) {
        opened = ::openat(fd, ".", flags);
    }
    if (opened < 0) {
        return errno;
    }
    ::close(opened);
    return 0;
}

// Root, or in a sandbox the overflow user (as root's folders show there) when no one else may write
// the folder. A sticky folder others may write does not count: the overflow user stands for every
// user outside the map, and such a folder of another user's would pass as root's.
bool CountsAsRoot(uid_t owner, mode_t mode) {
    return owner == 0 || (UserNamespace().inside && owner == OverflowUid() && (mode & 0022) == 0);
}

// ---- Groups ------------------------------------------------------------------------------------

// Why writing by the group is not writing by this user alone; empty when the group is this user's
// private group: the user's primary group, bearing the user's name (the user-private-group
// convention under which a user gets umask 002) and listing no other member. Nobody else's entry
// is looked at: the user database need not list every user (a directory service seldom does).
// The group ids a namespace shows are judged by GroupsWhy first.
std::string JudgeGroup(gid_t group, uid_t user) {
    {
        std::lock_guard<std::mutex> guard(Database().lock);
        const auto known = Database().groups.find(group);
        if (known != Database().groups.end()) {
            return known->second;
        }
    }
    std::string why;
    const UserDatabase& database = CurrentDatabase();
    std::string name;
    std::vector<std::string> listed;
    UserDatabase::User entry;
    std::string ignored;
    if (!database.FindGroup(group, name, listed)) {
        why = "the group " + std::to_string(group) + " has no entry in the user database";
    } else if (!database.FindUser(user, entry, ignored) || entry.group != group ||
               entry.name != name) {
        why = "the group " + name + " is not the player's own";
    } else {
        for (const std::string& member : listed) {
            if (member != entry.name) {
                why = "the group " + name + " has other members";
            }
        }
    }
    std::lock_guard<std::mutex> guard(Database().lock);
    Database().groups[group] = why;
    return why;
}

// Why a group that may write (for run-time files: reach) a folder of this user's is not this
// user's alone, said after the folder's path ("... can be written by other users (the group users
// is not the player's own)"); empty when it is this user's private group. which names the group
// ("its group", "a group its access list names"). A group the namespace does not map is named so;
// where the namespace maps this user to another id or to none, the groups shown are not the real
// ones and no group can be known as this user's.
std::string GroupsWhy(gid_t group, const char* which, const std::string& verb, uid_t user) {
    const Namespace& here = UserNamespace();
    if (group == static_cast<gid_t>(-1) ||
        (here.inside && !here.playerElsewhere && group == OverflowGid())) {
        return verb + which + ", which this user namespace does not map";
    }
    if (here.playerElsewhere) {
        return verb + which + ", which cannot be known as the player's private group " +
               (here.playerUnmapped ? kMapsNoOne
                                    : "in a user namespace that maps the player to another id");
    }
    const std::string why = JudgeGroup(group, user);
    return why.empty() ? why : verb + "other users (" + why + ")";
}

// ---- Access lists ------------------------------------------------------------------------------

// Why someone but this user and root may do what `asked` names (rwx bits: 2 write, 7 any access)
// through the folder's group bits, said after the folder's path with verb (" can be written by ",
// " is open to "): with an extended access list, those bits are its mask, and every named user,
// the owning group and every named group it lists are judged; without one, the owning group.
// Empty when only this user and root may. The list is read from the attribute
// "system.posix_acl_access" (a 4-byte version, 2, then entries of a 2-byte tag, a 2-byte
// permission and a 4-byte id, little-endian; an id the namespace does not map reads as -1).
std::string GroupWriters(int fd, const struct stat& info, unsigned asked, const std::string& verb,
                         uid_t user) {
    std::vector<unsigned char> list(512);
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = -1;
    for (;;) {
        // A folder opened only to pass through (O_PATH) is read through its /proc name; without
        // /proc, through the folder opened for reading.
        length = ::getxattr(proc.c_str(), "system.posix_acl_access", list.data(), list.size());
        if (length < 0 && errno == ENOENT) {
            const int readable = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            length = readable < 0 ? -1
                                  : ::fgetxattr(readable, "system.posix_acl_access", list.data(),
                                                list.size());
            const int error = errno;
            if (readable >= 0) {
                ::close(readable);
            }
            errno = error;
        }
        if (length >= 0 || errno != ERANGE || list.size() > (1u << 20)) {
            break;
        }
        list.resize(list.size() * 4);
    }
    if (length < 0 && (errno == ENODATA || errno == EOPNOTSUPP)) {
        // No access list: the mode is all there is.
        return GroupsWhy(info.st_gid, "its group", verb, user);
    }
    if (length < 0) {
        return verb + "other users (its access list cannot be read: " + std::strerror(errno) + ")";
    }
    const auto word = [&](size_t at, size_t bytes) {
        unsigned long value = 0;
        for (size_t i = bytes; i-- > 0;) {
            value = value << 8 | list[at + i];
        }
        return value;
    };
    const size_t size = static_cast<size_t>(length);
    if (size < 4 || (size - 4) % 8 != 0 || word(0, 4) != 2) {
        return verb + "other users (its access list is not one this program knows)";
    }
    constexpr unsigned long kUser = 0x02, kOwningGroup = 0x04, kGroup = 0x08, kMask = 0x10;
    unsigned long mask = 7;
    for (size_t at = 4; at < size; at += 8) {
        if (word(at, 2) == kMask) {
            mask = word(at + 2, 2);
        }
    }
    for (size_t at = 4; at < size; at += 8) {
        const unsigned long tag = word(at, 2);
        const unsigned long may = word(at + 2, 2) & mask & asked;
        const auto id = static_cast<id_t>(word(at + 4, 4));
        if (may == 0) {
            continue;
        }
        if (tag == kUser && id == static_cast<id_t>(-1)) {
            // An id outside the namespace's map: root's or another user's, or where the map
            // leaves this user out, maybe this user's, which cannot be told from another's.
            return verb + "a user this user namespace does not map (an entry of its access list" +
                   (UserNamespace().playerUnmapped
                            ? ", which may be the player's own but cannot be told from another "
                              "user's)"
                            : ": root's or another user's)");
        }
        if (tag == kUser && !IsPlayersId(id) && id != 0) {
            return verb + "other users (its access list gives user " + std::to_string(id) +
                   " access)";
        }
        if (tag == kOwningGroup || tag == kGroup) {
            const std::string why =
                    tag == kGroup ? GroupsWhy(id, "a group its access list names", verb, user)
                                  : GroupsWhy(info.st_gid, "its group", verb, user);
            if (!why.empty()) {
                return why;
            }
        }
    }
    return {};
}

// ---- Judging a folder --------------------------------------------------------------------------

// How a folder on a walked path is judged.
enum class Place {
    Above, // above the base: root's or this user's
    Own,   // the base and below: this user's
};

std::string Judge(int fd, const struct stat& info, const std::string& path, Place place,
                  OwnFolder closedTo) {
    if (!S_ISDIR(info.st_mode)) {
        return path + " is not a folder";
    }
    const uid_t user = ::geteuid();
    const bool owned = IsPlayersId(info.st_uid) ||
                       (place == Place::Above && CountsAsRoot(info.st_uid, info.st_mode));
    if (!owned && OwnerHidden(info.st_uid)) {
        // Where the namespace maps this user to no id, a folder is this user's own when the kernel
        // lets this process do what only its owner may; its mode is then judged as any folder's
        // of this user's (the mode read by the walk: only this user could have changed it since).
        const int notOwned = NotOwned(fd);
        if (notOwned != 0 && place == Place::Above) {
            // Not this user's, and others may write it, or it would count as root's.
            return path + " cannot be told from another user's folder " + kMapsNoOne + " (" +
                   ((info.st_mode & 0002) != 0 ? "every user may write it"
                                               : "its group bits allow writing") +
                   ")";
        }
        if (notOwned == EPERM) {
            return path + " belongs to another user";
        }
        if (notOwned != 0) {
            return path + " cannot be told from another user's folder " + kMapsNoOne +
                   " (the player may not read it: " + std::strerror(notOwned) + ")";
        }
    } else if (!owned) {
        return path + " belongs to another user";
    }
    // A sticky folder above the base lets no one move a name of this user's or root's in it.
    if (place == Place::Above && (info.st_mode & S_ISVTX) != 0) {
        return {};
    }
    const bool isPrivate = closedTo == OwnFolder::Private && place == Place::Own;
    const mode_t othersMay = isPrivate ? 0007 : 0002;
    const mode_t groupMay = isPrivate ? 0070 : 0020;
    const char* verb = isPrivate ? " is open to " : " can be written by ";
    if ((info.st_mode & othersMay) != 0) {
        return path + verb + "other users";
    }
    if ((info.st_mode & groupMay) != 0) {
        const std::string why = GroupWriters(fd, info, isPrivate ? 7 : 2, verb, user);
        if (!why.empty()) {
            return path + why;
        }
    }
    return {};
}

// Whether a link found in a folder is followed: made by this user, or by root in a folder only
// this user and root may write. In a sticky folder others may write (as /tmp) only this user's own
// links are followed: inside a sandbox every other user's shows as one id. Where the namespace
// maps this user to no id, no link's maker can be told: a link is followed only in a folder (judged
// already) that no one but its owner may write, where whoever made it could change the folder
// anyway (the folder is this user's own, or above the base one that counts as root's, which may be
// another user's: the sandbox's limit); in a folder of this user's that others may write (sticky,
// above the base) it is refused.
std::string JudgeLink(const struct stat& link, const struct stat& folder, const std::string& path) {
    if (IsPlayersId(link.st_uid)) {
        return {};
    }
    if (OwnerHidden(link.st_uid)) {
        return (folder.st_mode & 0022) == 0 ? std::string()
                                            : path + " is a link in a folder other users may " +
                                                      "write, and a user namespace that maps no " +
                                                      "user id cannot tell who made it";
    }
    if (!CountsAsRoot(link.st_uid, folder.st_mode)) {
        return path + " is a link another user made";
    }
    if ((folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & 0022) != 0) {
        return path + " is a link in a shared folder that the player did not make";
    }
    return {};
}

// ---- Walking a path ----------------------------------------------------------------------------

std::vector<std::string> Names(const std::string& path) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            names.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return names;
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The reason an open without following a link failed on something that is not a link.
std::string OpenProblem(const std::string& path, int error) {
    if (error == ENOTDIR || error == ELOOP) {
        return path + " is not a folder";
    }
    return path + ": " + std::strerror(error);
}

constexpr int kMostLinks = 40;

enum class Make { Nothing, Last, All };

struct Step {
    std::string name;
    Place place;
    bool make; // made when missing
};

struct Walked {
    int fd;
    std::string path;
    struct stat info;
};

class Walk {
public:
    ~Walk() {
        for (const Walked& folder : folders_) {
            ::close(folder.fd);
        }
    }

    // Walks the steps from the root. Empty when every folder passed, with Path() the folder
    // reached; else the reason. With soFar, a missing folder ends the walk without a reason,
    // leaving the missing names in Missing().
    std::string Run(std::deque<Step> steps, Place rootPlace, OwnFolder closedTo, bool soFar) {
        const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) {
            return std::string("/: ") + std::strerror(errno);
        }
        folders_.push_back(Walked{root, "/", {}});
        if (::fstat(root, &folders_.back().info) != 0) {
            return std::string("/: ") + std::strerror(errno);
        }
        std::string problem = Judge(root, folders_.back().info, "/", rootPlace, closedTo);
        int links = 0;
        while (problem.empty() && !steps.empty()) {
            const Step step = steps.front();
            steps.pop_front();
            if (step.name == "." || step.name == "..") {
                if (step.name == ".." && folders_.size() > 1) {
                    ::close(folders_.back().fd);
                    folders_.pop_back();
                }
                // A base ending in "." or ".." names the folder reached: that one is the base.
                if (step.place == Place::Own) {
                    const Walked& named = folders_.back();
                    problem = Judge(named.fd, named.info, named.path, Place::Own, closedTo);
                }
                continue;
            }
            const Walked& here = folders_.back();
            const std::string path = Joined(here.path, step.name);
            // O_PATH: a folder the user may only pass through (mode 0711) is judged too.
            const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
            int fd = ::openat(here.fd, step.name.c_str(), flags);
            if (fd < 0 && errno == ENOENT && step.make) {
                if (::mkdirat(here.fd, step.name.c_str(), 0700) != 0 && errno != EEXIST) {
                    return path + " cannot be made (" + DiskErrorText(DiskErrorOfErrno(errno)) +
                           ")";
                }
                fd = ::openat(here.fd, step.name.c_str(), flags);
            }
            if (fd < 0) {
                const int error = errno;
                if (error == ENOENT && soFar) {
                    missing_ = step.name;
                    for (const Step& rest : steps) {
                        missing_ += "/" + rest.name;
                    }
                    return {};
                }
                struct stat link {};
                if ((error != ELOOP && error != ENOTDIR) ||
                    ::fstatat(here.fd, step.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !S_ISLNK(link.st_mode)) {
                    return OpenProblem(path, error);
                }
                problem = JudgeLink(link, here.info, path);
                if (problem.empty() && ++links > kMostLinks) {
                    problem = path + ": too many links on the way";
                }
                if (problem.empty()) {
                    problem = Follow(here.fd, step, path, steps);
                }
                continue;
            }
            Walked next{fd, path, {}};
            if (::fstat(fd, &next.info) != 0) {
                const int error = errno;
                ::close(fd);
                return path + ": " + std::strerror(error);
            }
            folders_.push_back(next);
            problem = Judge(fd, next.info, path, step.place, closedTo);
        }
        return problem;
    }

    const std::string& Path() const { return folders_.back().path; }
    const std::string& Missing() const { return missing_; }

private:
    // Puts the link's target in front of the steps still to walk: its last name in the link's
    // place, the names leading to it above the base. An absolute target starts again at the root.
    std::string Follow(int folder, const Step& step, const std::string& path,
                       std::deque<Step>& steps) {
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t length = ::readlinkat(folder, step.name.c_str(), target.data(), PATH_MAX);
        if (length <= 0) {
            return path + ": " + std::strerror(length < 0 ? errno : ENOENT);
        }
        const std::string text(target.data(), static_cast<size_t>(length));
        const std::vector<std::string> names = Names(text);
        for (size_t i = names.size(); i-- > 0;) {
            const bool last = i + 1 == names.size();
            steps.push_front(Step{names[i], last ? step.place : Place::Above, last && step.make});
        }
        if (text[0] == '/') {
            while (folders_.size() > 1) {
                ::close(folders_.back().fd);
                folders_.pop_back();
            }
        }
        return {};
    }

    std::vector<Walked> folders_;
    std::string missing_;
};

// The steps of base (its last name the user's own, those before it above the base) and of below
// (the user's own). False with problem set when below climbs out.
bool Steps(const std::string& base, const std::string& below, Make make, std::deque<Step>& steps,
           std::string& problem) {
    const std::vector<std::string> baseNames = Names(base);
    for (size_t i = 0; i < baseNames.size(); ++i) {
        const bool last = i + 1 == baseNames.size();
        steps.push_back(Step{baseNames[i], last ? Place::Own : Place::Above, make == Make::All});
    }
    for (const std::string& name : Names(below)) {
        if (name == "." || name == "..") {
            problem = base + "/" + below + " names a folder through \"" + name + "\"";
            return false;
        }
        steps.push_back(Step{name, Place::Own, make == Make::All});
    }
    if (make == Make::Last && !steps.empty()) {
        steps.back().make = true;
    }
    return true;
}

std::string WalkPath(const std::string& base, const std::string& below, OwnFolder closedTo,
                     Make make, bool soFar, std::string& folder) {
    folder.clear();
    if (base.empty() || base[0] != '/') {
        return base + " is not an absolute path";
    }
    std::deque<Step> steps;
    std::string problem;
    if (!Steps(base, below, make, steps, problem)) {
        return problem;
    }
    // The root is the base itself only when nothing is named below it.
    const Place rootPlace = steps.empty() ? Place::Own : Place::Above;
    Walk walk;
    problem = walk.Run(std::move(steps), rootPlace, closedTo, soFar);
    if (problem.empty()) {
        folder = walk.Missing().empty() ? walk.Path() : Joined(walk.Path(), walk.Missing());
    }
    return problem;
}

// The user database's home folder for this user, looked up by the id the user has outside the
// namespace (inside one that maps the user to root, the id shown is root's, whose entry is not this
// user's); empty with problem set when it names none. Where the namespace maps this user to no id,
// the real id cannot be learned: there is no entry to ask for.
std::string DatabaseHome(std::string& problem) {
    uid_t user = 0;
    if (!RealUserId(user)) {
        problem = std::string("the player's entry in the user database cannot be known ") +
                  kMapsNoOne;
        return {};
    }
    UserDatabase::User entry;
    if (!CurrentDatabase().FindUser(user, entry, problem)) {
        return {};
    }
    if (entry.home.empty() || entry.home[0] != '/') {
        problem = "the user database names no home folder for user " + std::to_string(user);
        return {};
    }
    return entry.home;
}

// Whether two paths name one folder that is there.
bool SameFolder(const std::string& one, const std::string& other) {
    struct stat first {};
    struct stat second {};
    return ::stat(one.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Tells the log once which HOME was refused and which folder is used instead.
void TellRefusedHome(const std::string& home, const std::string& reason, const std::string& used) {
    static std::mutex* told = new std::mutex;
    static std::string toldFor;
    std::lock_guard<std::mutex> guard(*told);
    const std::string line =
            "warning: HOME (" + home + ") is not used as the home folder (" + reason + "); " +
            (used.empty() ? std::string("there is no home folder")
                          : "the home folder is " + used + ", from the user database") +
            "\n";
    if (line != toldFor) {
        toldFor = line;
        OutputDebugStringA(line.c_str());
    }
}

} // namespace

bool UserDatabase::FindUser(uid_t user, User& entry, std::string& problem) const {
    passwd record{};
    passwd* found = nullptr;
    std::vector<char> texts;
    const int error = WithBuffer(texts, [&](std::vector<char>& buffer) {
        return ::getpwuid_r(user, &record, buffer.data(), buffer.size(), &found);
    });
    if (error != 0 || found == nullptr) {
        problem = error != 0
                          ? "the user database cannot be read: " + std::string(std::strerror(error))
                          : "user " + std::to_string(user) + " has no entry in the user database";
        return false;
    }
    entry.name = found->pw_name != nullptr ? found->pw_name : "";
    entry.group = found->pw_gid;
    entry.home = found->pw_dir != nullptr ? found->pw_dir : "";
    return true;
}

bool UserDatabase::FindGroup(gid_t group, std::string& name,
                             std::vector<std::string>& listed) const {
    struct group record {};
    struct group* found = nullptr;
    std::vector<char> texts;
    const int error = WithBuffer(texts, [&](std::vector<char>& buffer) {
        return ::getgrgid_r(group, &record, buffer.data(), buffer.size(), &found);
    });
    if (error != 0 || found == nullptr) {
        return false;
    }
    name = found->gr_name != nullptr ? found->gr_name : "";
    for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
        listed.emplace_back(*member);
    }
    return true;
}

void UseUserDatabase(const UserDatabase* database) {
    std::lock_guard<std::mutex> guard(Database().lock);
    Database().replaced = database;
    Database().groups.clear();
}

bool HomeRefused(std::string& home, std::string& reason) {
    const char* named = std::getenv("HOME");
    if (named == nullptr || named[0] == '\0') {
        return false;
    }
    home = named;
    if (named[0] != '/') {
        reason = "HOME (" + home + ") is not an absolute path";
        return true;
    }
    std::string checked;
    reason = WalkPath(named, "", OwnFolder::NotWritableByOthers, Make::Nothing, false, checked);
    return !reason.empty();
}

std::string HomeFolder(std::string* reason) {
    std::string refused;
    std::string refusal;
    if (!HomeRefused(refused, refusal) && !refused.empty()) {
        return refused;
    }
    const std::string why = refused.empty()     ? "HOME is not set"
                            : refused[0] != '/' ? refusal
                                                : "HOME (" + refused + ") is not used: " + refusal;
    std::string problem;
    const std::string home = DatabaseHome(problem);
    if (!refused.empty() && refused[0] == '/' && !home.empty() && SameFolder(home, refused)) {
        // The database names the folder HOME named, refused already: there is no home folder,
        // and the reason is told once, by whoever needed one.
        if (reason != nullptr) {
            *reason = refusal;
        }
        return {};
    }
    if (!refused.empty()) {
        TellRefusedHome(refused, refusal, home);
    }
    if (home.empty() && reason != nullptr) {
        *reason = why + ", and " + problem;
    }
    return home;
}

namespace {

// The reason a link at path is not followed: the problem alone where it names that link already.
std::string LinkRefused(const std::string& path, const std::string& problem) {
    return problem.rfind(path + " is a link", 0) == 0
                   ? problem
                   : path + " is a link that is not followed: " + problem;
}

} // namespace

std::string FollowOwnFileLink(const std::string& path, std::string& target) {
    target = path;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return {};
    }
    std::string link = path;
    for (int links = 1; links <= kMostLinks; ++links) {
        // The link's folder is walked as the base: this user's own, closed to others.
        std::string named = FolderOf(link);
        std::string name = BaseName(link);
        std::string folder;
        std::string problem =
                WalkPath(named, "", OwnFolder::NotWritableByOthers, Make::Nothing, false, folder);
        if (!problem.empty()) {
            return LinkRefused(path, problem);
        }
        const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat folderInfo {};
        struct stat linkInfo {};
        std::vector<char> text(PATH_MAX + 1);
        ssize_t length = -1;
        if (fd >= 0 && ::fstat(fd, &folderInfo) == 0 &&
            ::fstatat(fd, name.c_str(), &linkInfo, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(linkInfo.st_mode)) {
            problem = JudgeLink(linkInfo, folderInfo, Joined(folder, name));
            length = ::readlinkat(fd, name.c_str(), text.data(), PATH_MAX);
        }
        if (fd >= 0) {
            ::close(fd);
        }
        if (!problem.empty()) {
            return LinkRefused(path, problem);
        }
        if (length <= 0) {
            return path + " is a link that cannot be read";
        }
        const std::string to(text.data(), static_cast<size_t>(length));
        const std::string next = to[0] == '/' ? to : Joined(folder, to);
        if (::lstat(next.c_str(), &info) != 0) {
            return path + " is a link to " + next + ", which is not there";
        }
        if (S_ISLNK(info.st_mode)) {
            link = next;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            return path + " is a link to a folder, " + next;
        }
        if (!S_ISREG(info.st_mode)) {
            return path + " is a link to " + next + ", which is not a file";
        }
        // The file's folder takes the link's place: this user's own.
        named = FolderOf(next);
        name = BaseName(next);
        problem = WalkPath(named, "", OwnFolder::NotWritableByOthers, Make::Nothing, false, folder);
        if (!problem.empty()) {
            return LinkRefused(path, problem);
        }
        target = Joined(folder, name);
        return {};
    }
    return path + " is a link: more than " + std::to_string(kMostLinks) + " links lead on from it";
}

bool RealUserId(uid_t& id) {
    id = UserNamespace().realUser;
    return !UserNamespace().playerUnmapped;
}

std::string CheckOwnFolder(const std::string& path, OwnFolder closedTo) {
    std::string folder;
    return WalkPath(path, "", closedTo, Make::Nothing, false, folder);
}

std::string MakeOwnFolder(const std::string& path, OwnFolder closedTo) {
    std::string folder;
    return WalkPath(path, "", closedTo, Make::Last, false, folder);
}

std::string MakeOwnFolderPath(const std::string& base, const std::string& below, OwnFolder closedTo,
                              bool make, std::string& folder) {
    return WalkPath(base, below, closedTo, make ? Make::All : Make::Nothing, false, folder);
}

std::string CheckOwnFolderPathSoFar(const std::string& base, const std::string& below,
                                    OwnFolder closedTo, std::string& folder) {
    return WalkPath(base, below, closedTo, Make::Nothing, true, folder);
}

} // namespace win32
