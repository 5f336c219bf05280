/*
 * Exposes the sound library as plain functions over the single Library object. Most calls pass
 * through Held, which takes the library's lock, runs the call and reports its arguments and result
 * to the trace while still holding the lock. SQUALL_GetNumDevice asks the mixer directly, and
 * SQUALL_Sample_LoadFile leaves locking and tracing to Library::LoadFile. Integer switches become
 * bools on the way in, while the trace shows the numbers the caller gave.
 */
#include "platform/squall/Squall.h"

#include <mutex>

#include "platform/dsound/Mixer.h"
#include "platform/squall/SquallLibrary.h"

namespace squall {

namespace {

// Joins the values for the trace line: 3 and 1 become "3, 1", and an empty list gives an empty
// string.
std::string Args(std::initializer_list<long long> args) {
    std::string text;
    for (long long a : args) {
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(a);
    }
    return text;
}

// Runs one call with the library held and hands its line to the trace.
template <typename Call>
int Held(const char* name, std::initializer_list<long long> args, Call call) {
    Library& library = Library::Instance();
    // The lock is recursive because a channel worker runs with the library held and may call these
    // functions again from the same thread.
    std::lock_guard<std::recursive_mutex> g(library.Lock());
    const int result = call(library);
    // The argument text is built only when someone listens, so an untraced call does not pay for
    // the strings.
    if (library.Tracing()) {
        library.Trace(name, Args(args), result);
    }
    return result;
}

} // namespace

// Needs no initialised library, so a caller may ask before SQUALL_Init; the question itself may
// open the output.
int SQUALL_GetNumDevice() { return dsound::Mixer::Instance().EnsureOutput() ? 1 : 0; }

int SQUALL_Init(const InitRecord* record) {
    // A null record is traced as 0 channels; Library::Init is the one that refuses it.
    return Held("SQUALL_Init", {record != nullptr ? record->channels : 0},
                [&](Library& l) { return l.Init(record); });
}

int SQUALL_SetSpeakerMode(int mode) {
    return Held("SQUALL_SetSpeakerMode", {mode},
                [&](Library& l) { return l.SetSpeakerMode(mode); });
}

int SQUALL_SetFileCallbacks(OpenFileCallback open, SeekFileCallback seek, ReadFileCallback read,
                            CloseFileCallback close) {
    return Held("SQUALL_SetFileCallbacks", {}, [&](Library& l) {
        // Readiness is tested here and not in Library::SetFileCallbacks, because Init calls that
        // method itself while the library is not ready yet. The memory callbacks below follow the
        // same pattern.
        return l.Ready() ? l.SetFileCallbacks(open, seek, read, close) : SQUALL_ERROR_NOT_READY;
    });
}

int SQUALL_SetMemoryCallbacks(AllocCallback alloc, FreeCallback free) {
    return Held("SQUALL_SetMemoryCallbacks", {}, [&](Library& l) {
        return l.Ready() ? l.SetMemoryCallbacks(alloc, free) : SQUALL_ERROR_NOT_READY;
    });
}

int SQUALL_Pause(int pause) {
    return Held("SQUALL_Pause", {pause}, [&](Library& l) { return l.Pause(pause != 0); });
}

int SQUALL_Stop() {
    return Held("SQUALL_Stop", {}, [&](Library& l) { return l.StopAll(); });
}

void SQUALL_Free() {
    // Held needs a result to trace, so the line reads "= 0" even when the library was not ready
    // and Free did nothing.
    Held("SQUALL_Free", {}, [&](Library& l) {
        l.Free();
        return SQUALL_OK;
    });
}

int SQUALL_Sample_LoadFile(const char* path, int memoryFlag, const SampleDefaults* defaults) {
    // Takes the library itself: the file is read without it.
    return Library::Instance().LoadFile(path, memoryFlag, defaults);
}

int SQUALL_Sample_Unload(int sample) {
    return Held("SQUALL_Sample_Unload", {sample}, [&](Library& l) { return l.Unload(sample); });
}

int SQUALL_Sample_PlayEx(int sample, int loop, int group, int start, int priority, int volume,
                         int frequency, int pan) {
    return Held("SQUALL_Sample_PlayEx",
                {sample, loop, group, start, priority, volume, frequency, pan}, [&](Library& l) {
                    return l.PlayEx(sample, loop != 0, group, start != 0, priority, volume,
                                    frequency, pan);
                });
}

int SQUALL_Sample_Pause(int sample, int pause) {
    return Held("SQUALL_Sample_Pause", {sample, pause},
                [&](Library& l) { return l.PauseSample(sample, pause != 0); });
}

int SQUALL_Sample_Stop(int sample) {
    return Held("SQUALL_Sample_Stop", {sample}, [&](Library& l) { return l.StopSample(sample); });
}

int SQUALL_ChannelGroup_SetVolume(int group, int volume) {
    return Held("SQUALL_ChannelGroup_SetVolume", {group, volume},
                [&](Library& l) { return l.SetGroupVolume(group, volume); });
}

int SQUALL_Channel_Status(int channel) {
    return Held("SQUALL_Channel_Status", {channel}, [&](Library& l) { return l.Status(channel); });
}

int SQUALL_Channel_Start(int channel) {
    return Held("SQUALL_Channel_Start", {channel}, [&](Library& l) { return l.Start(channel); });
}

int SQUALL_Channel_Stop(int channel) {
    return Held("SQUALL_Channel_Stop", {channel},
                [&](Library& l) { return l.StopChannel(channel); });
}

int SQUALL_Channel_Pause(int channel, int pause) {
    return Held("SQUALL_Channel_Pause", {channel, pause},
                [&](Library& l) { return l.PauseChannel(channel, pause != 0); });
}

int SQUALL_Channel_SetVolume(int channel, int volume) {
    return Held("SQUALL_Channel_SetVolume", {channel, volume},
                [&](Library& l) { return l.SetChannelVolume(channel, volume); });
}

int SQUALL_Channel_SetWorker(int channel, ChannelWorker worker, void* userData, int periodMs) {
    // The worker is traced as 1 or 0 instead of its address, which keeps the line the same from
    // run to run.
    return Held("SQUALL_Channel_SetWorker", {channel, worker != nullptr ? 1 : 0, periodMs},
                [&](Library& l) { return l.SetWorker(channel, worker, userData, periodMs); });
}

void SetCallTrace(std::function<void(const std::string& line)> trace) {
    Library& library = Library::Instance();
    // Held so that the trace is not replaced while another thread is calling it.
    std::lock_guard<std::recursive_mutex> g(library.Lock());
    library.SetTrace(std::move(trace));
}

} // namespace squall
