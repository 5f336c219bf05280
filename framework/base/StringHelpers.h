#pragma once
// Text, number and path helpers shared by the whole framework.
//
// Narrow text holds bytes of the 8-bit code page (Latin-1 here: byte b is U+00bb); wide text is
// UTF-16. Classification and case changes follow the C locale: only ASCII letters change case and
// only tab, LF, VT, FF, CR and space count as white space. Both '\' and '/' separate path components.

#include <cstdarg>
#include <cstdint>
#include <string>

namespace Dovra {

// Numbers. Each returns whether the text was accepted; the value is 0 after a failure.
// ParseInt: optional leading '-', decimal digits, or hexadecimal after "0x"/"-x" (an 'x' at index 1
// while the value is still 0). Wraps modulo 2^32 instead of failing on overflow.
bool ParseInt(const std::string& text, int& value);
bool ParseWideInt(const std::u16string& text, int& value);
// Optional '-', digits, optional '.' and digits; no exponent, no '+'.
bool ParseWideDouble(const std::u16string& text, double& value);
// Hexadecimal digits only; the empty text gives 0. More than 8 digits keep the low 32 bits.
bool ParseHex(const std::string& text, unsigned& value);

// Each byte becomes the character with the same code.
std::u16string Widen(const std::string& text);
// Characters U+0000..U+00FF become the byte of the same code; any other character becomes '?'.
std::string Narrow(const std::u16string& text);

std::string UpperCased(const std::string& text);
std::u16string UpperCasedWide(const std::u16string& text);
std::string LowerCased(const std::string& text);
std::u16string LowerCasedWide(const std::u16string& text);
std::string TrimSpaces(const std::string& text);

// Decimal digits with ',' between groups of three from the right: 1234567 -> "1,234,567".
// A negative number gets a leading '-' in front of its grouped magnitude.
std::u16string GroupDigits(int number);

// Index of the first case-insensitive occurrence, or -1. An empty pattern is found at 0 in a
// non-empty text; an empty text gives -1.
int FindNoCase(const std::string& text, const std::string& pattern);
// Case-insensitive ordering (both lower-cased, bytes compared unsigned).
bool LessNoCase(const std::string& a, const std::string& b);

struct LessNoCaseCompare {
    bool operator()(const std::string& a, const std::string& b) const { return LessNoCase(a, b); }
};

// Paths.
std::string FileNamePart(const std::string& path);
std::string FileNameOf(const std::string& path, bool dropExtension);
std::string DirectoryPart(const std::string& path, bool keepSeparator);
std::string StripTrailingSeparator(const std::string& path);
std::string EnsureTrailingSeparator(const std::string& path, bool backslash);
// Resolves the leading "." and ".." components of path against the base folder; see the .cpp.
std::string ResolveRelativePath(const std::string& path, const std::string& baseFolder);
// Creates every folder along the path; existing folders are fine, failures are ignored.
void MakeDirectories(const std::string& path);
// Deletes the folder and everything below it; false when anything could not be removed (the walk
// still goes on). Symbolic links are removed, never followed.
bool RemoveDirectoryTree(const std::string& folder);

// printf-style formatting. Narrow formats follow the C library; wide formats take the Windows
// run time's meanings (%s and %c are wide, %S and %C narrow, %hs narrow, %ls wide).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);
std::u16string FormatWideText(const char16_t* format, ...);
std::u16string FormatWideTextV(const char16_t* format, va_list args);

// Formats wide, narrows and writes to the debugger output.
void DebugLog(const char16_t* format, ...);

// The folder for the files the program writes; empty, or ending in a separator.
extern std::string AppDataFolder;
std::string GetDataFolder();
// Only when IsWindowsMajor6OrLater (always, here). Separators become '/' so that the folder can be
// handed to the file system as it is; a trailing '/' is added when missing.
void SetDataFolder(const std::string& folder);
// Makes a folder inside the data folder for the files the program writes there (the sound cache,
// demos, screenshots), with the folders missing on its way, and checks the whole path as every
// folder of the player's is checked (win32::MakeOwnFolderPath, platform/win32/UserFolders.h): the
// data folder and the folders below it the player's own, made 0700, no other user may write any
// folder of the path, and a link on it followed only when the player or root made it. False, with
// the reason in *reason, when there is no data folder, the folder lies outside it, or a folder
// may not be used or cannot be made: nothing may be written there then.
bool MakeDataFolderPath(const std::string& folder, std::string* reason = nullptr);

} // namespace Dovra
