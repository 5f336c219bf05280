/*
 * Keeps an in-memory table of file names and last-write times, answers look-ups for paths under
 * one made-up folder, and converts between calendar dates and FILETIME ticks. Registering,
 * removing and finding a name all fold it first, so they meet on one key, and each holds
 * gFilesLock while it uses the table. Both date conversions go through a count of days from 1601.
 */
#include "platform/win32/SystemFiles.h"

#include <cstring>
#include <map>
#include <mutex>

namespace win32 {

namespace {

// Must stay in lower case with forward slashes, because FindSystemFile compares it with a folded
// path.
constexpr const char* kSystemFolder = "/tovina-system";
constexpr uint64_t kTicksPerDay = 864000000000ULL;

std::string Folded(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '\\') c = '/';
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
        out += c;
    }
    return out;
}

std::mutex gFilesLock;
// Built on first use, so a registration made while other globals are still being constructed finds
// a table. Callers hold gFilesLock.
std::map<std::string, FILETIME>& Files() {
    static std::map<std::string, FILETIME> files;
    return files;
}

// Days since 1601-01-01 of a civil date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years run from March here, so the leap day falls last: 1970-01-01 counts as year 1969, day
    // 306, and comes out as 134774.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t since1970 = era * 146097 + int64_t(doe) - 719468;
    return since1970 + 134774; // 1601-01-01 is 134774 days before 1970-01-01
}

void CivilFromDays(int64_t days1601, int& year, unsigned& month, unsigned& day) {
    const int64_t z = days1601 - 134774 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = int(y + (month <= 2));
}

} // namespace

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
    const UINT length = UINT(std::strlen(kSystemFolder));
    // The size asked for includes the terminator: with this 14-character name, size 14 gives 15
    // and copies nothing, while size 15 gives 14.
    if (!buffer || size <= length) return length + 1;
    std::memcpy(buffer, kSystemFolder, length + 1);
    return length;
}

void RegisterSystemFile(const std::string& name, const FILETIME& lastWrite) {
    std::lock_guard<std::mutex> lock(gFilesLock);
    Files()[Folded(name)] = lastWrite;
}

void UnregisterSystemFile(const std::string& name) {
    std::lock_guard<std::mutex> lock(gFilesLock);
    Files().erase(Folded(name));
}

bool FindSystemFile(const std::string& path, FILETIME& lastWrite) {
    const std::string folded = Folded(path);
    // The slash keeps a longer folder name that merely starts alike from matching.
    const std::string folder = std::string(kSystemFolder) + "/";
    if (folded.compare(0, folder.size(), folder) != 0) return false;
    std::lock_guard<std::mutex> lock(gFilesLock);
    auto it = Files().find(folded.substr(folder.size()));
    if (it == Files().end()) return false;
    lastWrite = it->second;
    return true;
}

BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* out) {
    if (!time || !out) return FALSE;
    const uint64_t ticks = uint64_t(time->dwHighDateTime) << 32 | time->dwLowDateTime;
    const int64_t days = int64_t(ticks / kTicksPerDay);
    uint64_t rest = ticks % kTicksPerDay;
    int year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    *out = SYSTEMTIME();
    // Even the largest 64-bit tick count ends near the year 60056, which fits a WORD.
    out->wYear = WORD(year);
    out->wMonth = WORD(month);
    out->wDay = WORD(day);
    out->wDayOfWeek = WORD((days + 1) % 7); // 1601-01-01 was a Monday
    out->wHour = WORD(rest / 36000000000ULL);
    rest %= 36000000000ULL;
    out->wMinute = WORD(rest / 600000000ULL);
    rest %= 600000000ULL;
    out->wSecond = WORD(rest / 10000000ULL);
    out->wMilliseconds = WORD((rest % 10000000ULL) / 10000ULL);
    return TRUE;
}

FILETIME FileTimeOfDate(int year, int month, int day) {
    // 2 January 1601 is 864000000000 ticks, split into high 201 and low 711573504.
    const uint64_t ticks =
            uint64_t(DaysFromCivil(year, unsigned(month), unsigned(day))) * kTicksPerDay;
    FILETIME ft;
    ft.dwLowDateTime = DWORD(ticks);
    ft.dwHighDateTime = DWORD(ticks >> 32);
    return ft;
}

} // namespace win32
