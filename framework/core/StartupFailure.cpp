/*
 * Holds the player's message for the first file that failed while the start was armed. Note builds
 * the text and stores it only if the slot is empty; Take empties the slot, so a later note can
 * fill it again. The armed flag is atomic and the text has its own lock, because several threads
 * may note at once.
 */
#include "framework/core/StartupFailure.h"

#include <atomic>
#include <mutex>

#include "framework/base/PakInterface.h"

namespace Dovra {

namespace {

std::atomic<bool>& ArmedFlag() {
    static std::atomic<bool> armed{false};
    return armed;
}

std::mutex& NoteLock() {
    static std::mutex lock;
    return lock;
}

std::string& FirstNote() {
    static std::string note;
    return note;
}

} // namespace

void StartupFailure::Arm(bool armed) { ArmedFlag() = armed; }

bool StartupFailure::Armed() { return ArmedFlag().load(); }

void StartupFailure::Note(const std::string& file, const std::string& reason) {
    if (!Armed()) {
        return;
    }
    // Built before the lock is taken, so the archive lookup does not hold up other threads.
    const std::string text = Describe(file, reason);
    std::lock_guard<std::mutex> guard(NoteLock());
    if (FirstNote().empty()) {
        FirstNote() = text;
    }
}

std::string StartupFailure::Take() {
    std::lock_guard<std::mutex> guard(NoteLock());
    std::string text;
    text.swap(FirstNote());
    return text;
}

std::string StartupFailure::Describe(const std::string& file, const std::string& reason) {
    return "The game's file " + file + " " + reason + "; it is " + Where(file) +
           ". Reinstalling the game puts its files back.";
}

std::string StartupFailure::Where(const std::string& file) {
    const PakInterface* archives = PakInterfacePointer().load();
    return archives != nullptr ? archives->Describe(file) : "on the disk";
}

} // namespace Dovra
