#pragma once
// The player data: sound and screen options, the current player, the survival and career top-ten
// tables and the player profiles, kept in "pref.dat" (game/player/PrefLayout.h has the layout). The
// header, both tables and the current profile live here; other profiles stay on the disk and are
// read when listed or chosen. Main thread only.
//
// The rules kept here:
// - Every change reaches the disk in one step (PrefFile::Commit: a temporary file renamed over the
//   old one). A write that fails (a read-only folder, a full disk) leaves the file as it was, gives
//   false, keeps the reason for ErrorText and writes it to the debugger log.
// - Each read-change-write holds the lock file beside the file (PrefFile), so two copies of the
//   game (on two displays, or one without a display) never work from the same old file at once.
//   A lock another holder keeps (a stopped copy) is waited for once, about a second
//   (DiskLock::DEFAULT_WAIT_MS); until the lock is had again, later attempts only look at it, so
//   no save freezes the game again. The write fails and is told as any other. On a file system
//   without locks the file is saved without the lock, said once in the debugger log.
// - A copy writes only over the file it last read or wrote itself. When the bytes on the disk
//   differ from those (another copy saved in between), this copy's changes would write over the
//   other's: it writes nothing more this run, and the failure is told as any other (the reason
//   "another copy of the game changed it"). The other copy goes on saving.
// - A file whose header is short, unmarked or of another version is not emptied. Its bytes are
//   kept beside it under a name of their own ("pref.dat.damaged", then "pref.dat.damaged.2", ...,
//   so an earlier copy is never written over) and the damaged hook hears where; the header gets
//   the defaults, each top-ten table is kept when it is whole and sound (else it gets the default
//   scores), and every whole profile record stays where it is, listed and selectable as before.
// - An empty file (0 bytes) holds no progress: it is read as a missing file, with no copy and
//   nothing to tell.
// - A file that exists but cannot be read is never written over: the run goes on with the
//   defaults and without saving, and every save says so.
// - Only whole 912-byte records count as profiles; bytes after the last one are ignored and
//   overwritten by the next profile added.
// - Handed the open file of loading or of deleting, SelectProfile only reads; called on its own it
//   saves before (so the old profile keeps its progress) and after a successful read.
//
// - The first failure of a run to keep the player data (a write that failed, a file that cannot
//   be read or kept, no folder) is handed to the keep-failure hook, once: the game tells the
//   player. Later failures go to the debugger log only.
//
// The file lives in the user's application-data folder (PrefPath.h); SetFilePath puts it elsewhere
// (tests, or a run that keeps its data apart).

#include <functional>
#include <string>
#include <vector>

#include "game/player/HiScoreTable.h"
#include "game/player/PrefFile.h"
#include "game/player/PrefHeader.h"
#include "game/player/ProfileRecord.h"

class LocTable;

class QCPref {
public:
    // Builds the file's path ("Qeldar Games", "Tovina", "pref.dat"), making its folders. Both
    // tables start empty; nothing is read before Load.
    QCPref();
    QCPref(const QCPref&) = delete;
    QCPref& operator=(const QCPref&) = delete;
    // Writes nothing.
    virtual ~QCPref();

    // Reads the file (defaults when there is none), applies the options and writes the file back.
    // False when the player data cannot be kept this run (ErrorText says why); the game goes on
    // with what could be read.
    bool Load();
    // Writes the header, both tables and the current profile (appended when it has no index yet).
    bool Save();
    // Writes the current profile into the open file, or into the file on the disk when none is
    // handed over. False when no profile is loaded or the write failed.
    bool WriteProfile(PrefFile* file = nullptr);
    // Makes record index the current profile when it is a whole record; otherwise false and the
    // current profile and index stay as they were.
    bool SelectProfile(PrefFile* file, int index);
    bool SelectProfile(int index) { return SelectProfile(nullptr, index); }
    // Appends every whole record, in file order. False when the file cannot be read.
    bool ListProfiles(std::vector<ProfileRecord>& list);
    // Saves, starts a new profile of that name, lets init change it, and saves it as the last
    // record, which becomes the current one. The result is that of the last save.
    bool AddProfile(const std::u16string& name,
                    const std::function<void(ProfileRecord&)>& init = nullptr);
    // Removes record index, moving the later ones up; the current index follows its profile (0
    // when the current one was removed). False for an index that names no whole record or a write
    // that failed (then nothing changed, on the disk or here).
    bool DeleteProfile(int index);

    ProfileRecord& GetProfile() { return profile; }
    HiScoreTable& GetScoreTable(bool survival) { return survival ? survivalScores : careerScores; }
    // The place 0 to 9 the score was entered at, or 10 (HiScoreTable::Insert).
    int InsertScore(bool survival, const std::u16string& name, int score);

    // A fresh profile of that name (cut to 127 characters; "unknown" when empty).
    void InitProfile(const std::u16string& name);
    // The current profile back at career day 1 with nothing won or bought; the name stays.
    void ResetProgress();
    void SetDefaults();
    // Both tables from the texts "record_survival_name_01".."_10" / "record_survival_value_01"..
    // and "record_career_…" alike; a value reads as a decimal number (blanks and a sign before it,
    // anything after it ignored, 0 without digits).
    void SetDefaultScores();
    // The volumes (0 with mute) to the sound bank and the music, and the screen mode to the
    // application when it differs.
    void ApplyOptions();

    // The path, as the disk layer opens it; empty when the folders could not be made.
    std::string FilePath() const;
    void SetFilePath(const std::string& path);
    const std::string& ErrorText() const { return error_; }
    // The folder the player data lives in, as the disk names it (empty without a path).
    std::string Folder() const;

    // Called at the first failure of the run to keep the player data, with the folder and the
    // system's reason ("access denied").
    using KeepFailureHook =
            std::function<void(const std::string& folder, const std::string& reason)>;
    void SetKeepFailureHook(KeepFailureHook hook) { keepFailure_ = std::move(hook); }

    // Called when a damaged file has been kept, with the copy's path as the disk names it.
    using DamagedHook = std::function<void(const std::string& copy)>;
    void SetDamagedHook(DamagedHook hook) { damaged_ = std::move(hook); }
    // Where the last damaged file was kept; empty when none was this run.
    const std::string& DamagedCopy() const { return damagedCopy_; }

    PrefHeader header;
    ProfileRecord profile;
    // The current profile is a record of the file or has been added; false for the placeholder
    // "unknown", which is never written.
    bool profileLoaded = false;
    HiScoreTable survivalScores;
    HiScoreTable careerScores;

    // The texts of the default tables; null takes the engine's table.
    const LocTable* texts = nullptr;

private:
    // Opens the file, waiting for the lock as the run's attempts so far say, and notes what the
    // lock gave (a wait that ran out, a file system without locks).
    PrefFile::OpenResult OpenFile(PrefFile& file);
    // Opens the file for a change: Failed (told and logged) when it cannot be read, or when another
    // copy changed it since this one read or wrote it (then nothing more is written this run).
    PrefFile::OpenResult OpenForChange(PrefFile& file);
    // Commits the file; on success it is what this copy has seen, else the failure is told.
    bool Commit(PrefFile& file);
    bool ReadProfileAt(const PrefFile& file, int index);
    void ReadTables(const PrefFile& file);
    // Keeps the bytes of a file with a damaged header beside it; false when that failed.
    bool KeepDamagedCopy(const PrefFile& file);
    // Keeps and logs the failure's text; the hook hears of the first one with its reason.
    bool Fail(const std::string& text, const std::string& reason);

    std::string path_;
    // The folder that could not be made, when there is no path, and why.
    std::string missingFolder_;
    std::string missingReason_;
    // Why the file is not written this run (it exists but could not be read, or a damaged one
    // could not be kept); empty while it may be written. Its system reason beside it.
    std::string unavailable_;
    std::string unavailableReason_;
    std::string error_;
    // The bytes of the file as this copy last read or wrote it (empty for a missing file), once
    // known: a change goes to the disk only while the file still holds them.
    std::vector<uint8_t> seen_;
    bool seenKnown_ = false;
    KeepFailureHook keepFailure_;
    DamagedHook damaged_;
    std::string damagedCopy_;
    bool keepFailureTold_ = false;
    // How the attempts wait for the lock, and whether the log heard of a file system without.
    win32::LockWaits lockWaits_;
};
