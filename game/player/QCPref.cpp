// The file side of the player data: loading, saving, and the profile records.
#include "game/player/QCPref.h"

#include <algorithm>

#include "engine/base/EngineServices.h"
#include "game/player/PrefFile.h"
#include "game/player/PrefPath.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/DiskFiles.h"
#include "platform/win32/DiskPath.h"
#include "platform/win32/Shell.h"
#include "platform/win32/UserFolders.h"

namespace {

constexpr const char* DAMAGED_SUFFIX = ".damaged";
// Beyond this many copies a damaged file is kept as it is and not written over.
constexpr int MAX_DAMAGED_COPIES = 1000;

void Report(const std::string& line) {
    win32::OutputDebugStringA(("pref.dat: " + line + "\n").c_str());
}

} // namespace

QCPref::QCPref() {
    if (!BuildPrefFilePath(path_, "Qeldar Games", "Tovina", "pref.dat", &missingReason_)) {
        std::string appData;
        if (!GetUserAppDataPath(appData)) {
            appData = win32::DataHomeFolder(); // the folder as it would be named
        }
        // Without any home folder there is no folder to name.
        if (!appData.empty()) {
            missingFolder_ = win32::MapDiskPath(appData + "\\Qeldar Games\\Tovina");
        }
        // A folder that is there was refused: it cannot be used; one that is not cannot be made.
        const char* fault =
                win32::DiskPathExists(missingFolder_) ? ", cannot be used" : ", cannot be made";
        Report((missingFolder_.empty()
                        ? std::string("the player data cannot be kept in any folder")
                        : "the folder for the player data, " + missingFolder_ + fault) +
               " (" + missingReason_ + "); the game runs without saving");
    }
}

QCPref::~QCPref() = default;

std::string QCPref::FilePath() const { return path_.empty() ? path_ : win32::MapDiskPath(path_); }

void QCPref::SetFilePath(const std::string& path) {
    path_ = path;
    missingFolder_.clear();
    unavailable_.clear();
    unavailableReason_.clear();
    error_.clear();
    seen_.clear();
    seenKnown_ = false;
    lockWaits_ = win32::LockWaits{};
}

std::string QCPref::Folder() const {
    if (path_.empty()) {
        return missingFolder_;
    }
    const std::string file = FilePath();
    const size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string(".")
                                      : file.substr(0, std::max<size_t>(slash, 1));
}

bool QCPref::Fail(const std::string& text, const std::string& reason) {
    error_ = text;
    Report(text);
    if (!keepFailureTold_ && keepFailure_) {
        keepFailureTold_ = true;
        keepFailure_(Folder(), reason);
    }
    return false;
}

bool QCPref::Load() {
    error_.clear();
    unavailable_.clear();
    bool loaded = false;
    bool damaged = false;
    PrefFile file;
    PrefFile::OpenResult opened = path_.empty() ? PrefFile::OpenResult::Failed : OpenFile(file);
    if (!path_.empty() && file.Writable()) {
        // Under the lock: what writers killed halfway through left beside the file, or beside the
        // file the player's link leads to.
        win32::RemoveStaleTemporaries(FilePath());
        std::string target;
        if (win32::FollowOwnFileLink(FilePath(), target).empty() && target != FilePath()) {
            win32::RemoveStaleTemporaries(target);
        }
    }
    // A write never leaves an empty file (a killed one leaves the old file and a temporary file
    // beside it); an empty file comes from outside the game. It holds no progress to keep or to
    // tell of, and is written as a missing file is.
    if (opened == PrefFile::OpenResult::Opened && file.Size() == 0) {
        opened = PrefFile::OpenResult::Missing;
    }
    // What this copy has seen: a later write goes through only while the file still holds it.
    seen_ = file.Bytes();
    seenKnown_ = opened != PrefFile::OpenResult::Failed;
    if (opened == PrefFile::OpenResult::Opened) {
        uint8_t bytes[pref::HEADER_SIZE] = {};
        const bool whole = file.Read(0, bytes, sizeof bytes) == sizeof bytes;
        header = PrefHeader::FromBytes(bytes);
        damaged = !whole || !header.HasOurMark();
        if (!damaged) {
            loaded = SelectProfile(&file, header.currentProfile);
        }
        ReadTables(file);
    }
    if (opened == PrefFile::OpenResult::Failed) {
        unavailable_ = !path_.empty()           ? file.ErrorText()
                       : missingFolder_.empty() ? "there is no folder for the player data"
                                                : "the folder " + missingFolder_ + " is unusable";
        unavailableReason_ = path_.empty() ? missingReason_ : file.Reason();
        Fail(unavailable_ + "; the game runs with the defaults, without saving",
             unavailableReason_);
    }
    if (opened != PrefFile::OpenResult::Opened) {
        SetDefaults();
    }
    if (damaged) {
        Report("the header is damaged or of another version: options reset, profiles kept");
        KeepDamagedCopy(file);
        const HiScoreTable survivalRead = survivalScores;
        const HiScoreTable careerRead = careerScores;
        SetDefaults();
        const size_t tablesEnd = pref::CAREER_TABLE_OFFSET + pref::SCORE_TABLE_SIZE;
        if (file.Size() >= tablesEnd && survivalRead.IsSound() && careerRead.IsSound()) {
            survivalScores = survivalRead;
            careerScores = careerRead;
        }
    }
    // The write at the end takes the lock again.
    file.Close();
    if (!loaded) {
        InitProfile(u"unknown");
    }
    profileLoaded = loaded;
    ApplyOptions();
    if (!unavailable_.empty()) {
        return false;
    }
    return Save();
}

bool QCPref::KeepDamagedCopy(const PrefFile& file) {
    // Every damaged file keeps its own copy: the first free name of "pref.dat.damaged",
    // "pref.dat.damaged.2", "pref.dat.damaged.3", ...
    std::string copy;
    for (int n = 1; n <= MAX_DAMAGED_COPIES && copy.empty(); ++n) {
        const std::string name = path_ + DAMAGED_SUFFIX + (n == 1 ? "" : "." + std::to_string(n));
        if (!win32::DiskPathExists(name)) {
            copy = name;
        }
    }
    const win32::DWORD result = copy.empty() ? win32::ERROR_ALREADY_EXISTS
                                             : win32::ReplaceFileContents(copy, file.Bytes().data(),
                                                                          file.Bytes().size());
    if (result != win32::ERROR_SUCCESS) {
        unavailableReason_ = copy.empty() ? "there are " + std::to_string(MAX_DAMAGED_COPIES) +
                                                    " damaged copies already"
                                          : win32::DiskErrorText(result);
        unavailable_ = "cannot keep the damaged file as a copy beside " + FilePath() + ": " +
                       unavailableReason_;
        return Fail(unavailable_ + "; it is not written over this run", unavailableReason_);
    }
    damagedCopy_ = win32::MapDiskPath(copy);
    Report("the damaged file is kept as " + damagedCopy_);
    if (damaged_) {
        damaged_(damagedCopy_);
    }
    return true;
}

void QCPref::ReadTables(const PrefFile& file) {
    // A table the file lacks, or the part of it, stays as it was.
    uint8_t bytes[pref::SCORE_TABLE_SIZE];
    for (bool survival : {true, false}) {
        HiScoreTable& table = GetScoreTable(survival);
        table.ToBytes(bytes);
        file.Read(survival ? pref::SURVIVAL_TABLE_OFFSET : pref::CAREER_TABLE_OFFSET, bytes,
                  sizeof bytes);
        table = HiScoreTable::FromBytes(bytes);
    }
}

bool QCPref::Save() {
    if (!unavailable_.empty()) {
        return Fail("not saved: " + unavailable_, unavailableReason_);
    }
    if (GetServices() != nullptr) {
        header.windowed = GetServices()->windowedMode ? 1 : 0;
    }
    PrefFile file;
    if (OpenForChange(file) == PrefFile::OpenResult::Failed) {
        return false;
    }
    uint8_t bytes[pref::SCORE_TABLE_SIZE];
    survivalScores.ToBytes(bytes);
    file.Write(pref::SURVIVAL_TABLE_OFFSET, bytes, sizeof bytes);
    careerScores.ToBytes(bytes);
    file.Write(pref::CAREER_TABLE_OFFSET, bytes, sizeof bytes);
    const int32_t indexBefore = header.currentProfile;
    WriteProfile(&file);
    // The header last: appending the profile gave it its index.
    header.ToBytes(bytes);
    file.Write(0, bytes, pref::HEADER_SIZE);
    if (!Commit(file)) {
        header.currentProfile = indexBefore;
        return false;
    }
    error_.clear();
    return true;
}

bool QCPref::WriteProfile(PrefFile* file) {
    if (!profileLoaded) {
        return false;
    }
    PrefFile own;
    if (file == nullptr) {
        if (!unavailable_.empty()) {
            return Fail("profile not saved: " + unavailable_, unavailableReason_);
        }
        if (OpenForChange(own) == PrefFile::OpenResult::Failed) {
            return false;
        }
        file = &own;
    }
    const int32_t indexBefore = header.currentProfile;
    if (header.currentProfile < 0) {
        header.currentProfile = static_cast<int32_t>(pref::WholeProfiles(file->Size()));
    }
    uint8_t bytes[pref::PROFILE_SIZE];
    profile.ToBytes(bytes);
    file->Write(pref::ProfileOffset(static_cast<size_t>(header.currentProfile)), bytes,
                sizeof bytes);
    if (file == &own && !Commit(own)) {
        header.currentProfile = indexBefore;
        return false;
    }
    return true;
}

bool QCPref::ReadProfileAt(const PrefFile& file, int index) {
    if (index < 0 || static_cast<size_t>(index) >= pref::WholeProfiles(file.Size())) {
        return false;
    }
    uint8_t bytes[pref::PROFILE_SIZE];
    file.Read(pref::ProfileOffset(static_cast<size_t>(index)), bytes, sizeof bytes);
    profile = ProfileRecord::FromBytes(bytes);
    header.currentProfile = index;
    return true;
}

bool QCPref::SelectProfile(PrefFile* file, int index) {
    if (file != nullptr) {
        return ReadProfileAt(*file, index);
    }
    Save();
    PrefFile own;
    if (OpenFile(own) != PrefFile::OpenResult::Opened) {
        if (!own.ErrorText().empty()) {
            Fail(own.ErrorText(), own.Reason());
        }
        return false;
    }
    if (!ReadProfileAt(own, index)) {
        return false;
    }
    own.Close(); // the save takes the lock again
    profileLoaded = true;
    Save();
    return true;
}

bool QCPref::ListProfiles(std::vector<ProfileRecord>& list) {
    PrefFile file;
    const PrefFile::OpenResult opened =
            path_.empty() ? PrefFile::OpenResult::Missing : OpenFile(file);
    if (opened == PrefFile::OpenResult::Failed) {
        return Fail(file.ErrorText(), file.Reason());
    }
    uint8_t bytes[pref::PROFILE_SIZE];
    for (size_t i = 0; i < pref::WholeProfiles(file.Size()); ++i) {
        file.Read(pref::ProfileOffset(i), bytes, sizeof bytes);
        list.push_back(ProfileRecord::FromBytes(bytes));
    }
    return true;
}

bool QCPref::AddProfile(const std::u16string& name,
                        const std::function<void(ProfileRecord&)>& init) {
    Save();
    InitProfile(name);
    header.currentProfile = -1;
    profileLoaded = true;
    if (init) {
        init(profile);
    }
    return Save();
}

bool QCPref::DeleteProfile(int index) {
    if (index < 0) {
        return false;
    }
    if (!unavailable_.empty()) {
        return Fail("profile not deleted: " + unavailable_, unavailableReason_);
    }
    PrefFile file;
    const PrefFile::OpenResult opened =
            path_.empty() ? PrefFile::OpenResult::Missing : OpenForChange(file);
    if (opened != PrefFile::OpenResult::Opened) {
        return false;
    }
    const size_t count = pref::WholeProfiles(file.Size());
    if (static_cast<size_t>(index) >= count) {
        return false;
    }
    const PrefHeader headerBefore = header;
    const ProfileRecord profileBefore = profile;
    const bool loadedBefore = profileLoaded;

    uint8_t bytes[pref::PROFILE_SIZE];
    for (size_t i = static_cast<size_t>(index); i + 1 < count; ++i) {
        file.Read(pref::ProfileOffset(i + 1), bytes, sizeof bytes);
        file.Write(pref::ProfileOffset(i), bytes, sizeof bytes);
    }
    file.Truncate(pref::ProfileOffset(count - 1));
    if (header.currentProfile >= index) {
        const bool removedCurrent = header.currentProfile == index;
        header.currentProfile = removedCurrent ? 0 : header.currentProfile - 1;
        header.ToBytes(bytes);
        file.Write(0, bytes, pref::HEADER_SIZE);
        // Read without saving first: the old current profile must not be written back.
        if (SelectProfile(&file, header.currentProfile)) {
            profileLoaded = true;
        } else if (removedCurrent) {
            // No record is left to take over: the placeholder, so the removed one is not
            // written back by the next save.
            InitProfile(u"unknown");
            profileLoaded = false;
        }
    }
    if (!Commit(file)) {
        header = headerBefore;
        profile = profileBefore;
        profileLoaded = loadedBefore;
        return false;
    }
    return true;
}

PrefFile::OpenResult QCPref::OpenFile(PrefFile& file) {
    const PrefFile::OpenResult opened = file.Open(path_, lockWaits_.NextWaitMs());
    // A holder that kept the lock for the whole wait is waited for once (the failure is told
    // once); a file system without locks is said once.
    if (lockWaits_.Note(file.LockResult())) {
        Report("the file system of " + Folder() +
               " offers no locks: the file is saved without its lock, so a second copy of "
               "the game saving at the same moment cannot be kept out");
    }
    return opened;
}

PrefFile::OpenResult QCPref::OpenForChange(PrefFile& file) {
    const PrefFile::OpenResult opened = OpenFile(file);
    if (opened == PrefFile::OpenResult::Failed) {
        Fail(file.ErrorText(), file.Reason());
        return opened;
    }
    if (seenKnown_ && file.Bytes() != seen_) {
        // Another copy of the game (or something else) wrote the file since this copy read or
        // wrote it: this copy's header, tables and profile would be written over that copy's
        // changes. The other copy keeps its changes; this one stops writing for the run and says so.
        unavailableReason_ = "another copy of the game changed it";
        unavailable_ = FilePath() + ": " + unavailableReason_ + " since this copy read it";
        Fail(unavailable_ + "; this copy's changes are not saved", unavailableReason_);
        return PrefFile::OpenResult::Failed;
    }
    return opened;
}

bool QCPref::Commit(PrefFile& file) {
    if (!file.Commit()) {
        return Fail(file.ErrorText(), file.Reason());
    }
    seen_ = file.Bytes();
    seenKnown_ = true;
    return true;
}
