#pragma once
// The first start-up file that could not be read. While the start loads (Arm(true) until the load
// is handed over), every document or image that fails to load is noted here, with where it was
// looked for; the application ends the start with the "FATAL ERROR" box naming it instead of
// running on without it. Any thread may note; the first note is kept.
#include <string>

namespace Dovra {

class StartupFailure {
public:
    static void Arm(bool armed);
    static bool Armed();
    // `file` as the program named it, `reason` what went wrong ("cannot be opened", "does not
    // parse (...)"); ignored while not armed or after the first note.
    static void Note(const std::string& file, const std::string& reason);
    // The player's message for the first note ("" when none) and forgets it.
    static std::string Take();
    // The text for a file that could not be read: its name, where it was looked for (the
    // archive holding it, or the archives it is not in) and why.
    static std::string Describe(const std::string& file, const std::string& reason);
    // Where a file of that name was found or looked for (PakInterface::Describe).
    static std::string Where(const std::string& file);
};

} // namespace Dovra
