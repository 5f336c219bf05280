/*
 * Exercises the headless host through its public calls: virtual clock, event queue, window,
 * frames, audio, message boxes and armed failures, then the text codec and the log. The host is
 * one object for the whole process, so most tests go through a fixture that resets it before and
 * after each of them. A typical test scripts the host by pushing input, arming a failure or
 * queuing an answer, then makes the call a program would make and reads back what the host
 * recorded. Reset leaves the clock running on, so time is measured against a value read inside the
 * test.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/HeadlessHost.h"
#include "platform/host/Host.h"
#include "platform/host/TextCodec.h"
#include "tests/support/TestEnv.h"

namespace {

// The pointer is borrowed from the process-wide host and not freed here. Resetting on both sides
// means a test neither inherits state from an earlier one nor leaves any to the tests without this
// fixture.
class HeadlessHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        h = host::Headless();
        ASSERT_NE(h, nullptr);
        h->Reset();
    }
    void TearDown() override { h->Reset(); }
    host::HeadlessHost* h = nullptr;
};

// Reads an RGB PNG back into 0x00RRGGBB pixels; empty on failure.
std::vector<uint32_t> ReadPng(const std::string& path, int& w, int& hgt) {
    // libpng's simplified reader needs a zeroed struct with its version set before the first call.
    // On either failure w and hgt keep the caller's values.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    // The format must be set before PNG_IMAGE_SIZE, which works out the buffer from width, height
    // and channels: 7 × 5 in RGB takes 105 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows, which the i * 3 indexing below relies on.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        return {};
    }
    w = static_cast<int>(image.width);
    hgt = static_cast<int>(image.height);
    std::vector<uint32_t> out(static_cast<size_t>(w) * hgt);
    for (size_t i = 0; i < out.size(); ++i) {
        // Bytes 11 22 33 become 0x00112233, the form in which frames hold their pixels.
        out[i] = (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
    }
    return out;
}

} // namespace

TEST(HostSelection, TestsRunOnTheHeadlessHostAndTheHostIsOneObject) {
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates; no lock is needed, and the joins come before any read.
    std::vector<host::Host*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &host::TheHost(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (host::Host* p : seen) {
        EXPECT_EQ(p, &host::TheHost());
    }
    EXPECT_TRUE(host::TheHost().IsHeadless());
    // What a test scripts through Headless() is therefore what callers of TheHost() meet.
    EXPECT_EQ(static_cast<host::Host*>(host::Headless()), &host::TheHost());
}

// ---- virtual clock ----

TEST_F(HeadlessHostTest, MainThreadSleepAdvancesTheClockAtOnce) {
    // NowMs drops the part below a millisecond, so an unaligned start would make the last check
    // vary: from 2600 µs, another 1500 gives 4100, two ticks on instead of one. At 2600 this line
    // adds 400; at an exact millisecond it adds a full 1000.
    h->AdvanceMicros(1000 - h->NowMicros() % 1000); // on a whole millisecond
    const uint64_t start = h->NowMs();
    const auto realStart = std::chrono::steady_clock::now();
    h->SleepMs(60000);
    EXPECT_EQ(h->NowMs(), start + 60000);
    // Far less than the minute a real sleep takes, with room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(20));
    h->AdvanceMicros(1500);
    EXPECT_EQ(h->NowMs(), start + 60001);
}

TEST_F(HeadlessHostTest, OtherThreadsSleepBrieflyWithoutMovingTheClock) {
    // Compared in microseconds, so even a shift too small for NowMs would show.
    const uint64_t before = h->NowMicros();
    const auto realStart = std::chrono::steady_clock::now();
    std::thread worker([this] {
        for (int i = 0; i < 10; ++i) {
            h->SleepMs(1000);
        }
    });
    worker.join();
    EXPECT_EQ(h->NowMicros(), before);
    // Far less than the ten seconds real sleeps take, with room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
}

// ---- input ----

TEST_F(HeadlessHostTest, EventsComeOutInTheOrderPushedAndTheCursorFollowsTheMouse) {
    h->PushMouseMove(10, 20);
    h->PushMouseDown(30, 40, host::ButtonRight, 2);
    h->PushKeyDown(0x41, true, false, false);
    h->PushText(u"hé");
    h->PushSimple(host::EventType::Close);
    // Text is queued as one event per UTF-16 unit, so "hé" counts for two of the six.
    EXPECT_EQ(h->PendingEvents(), 6u);

    // Read before anything is polled: the cursor moves when an event is pushed, and a button press
    // moves it as well as a plain move.
    int cx = 0, cy = 0;
    h->GetCursorPosition(cx, cy);
    EXPECT_EQ(cx, 30);
    EXPECT_EQ(cy, 40);

    host::Event e;
    ASSERT_TRUE(h->PollEvent(e));
    EXPECT_EQ(e.type, host::EventType::MouseMove);
    ASSERT_TRUE(h->PollEvent(e));
    EXPECT_EQ(e.type, host::EventType::MouseDown);
    EXPECT_EQ(e.button, host::ButtonRight);
    EXPECT_EQ(e.clicks, 2);
    ASSERT_TRUE(h->PollEvent(e));
    EXPECT_EQ(e.type, host::EventType::KeyDown);
    EXPECT_EQ(e.vk, 0x41u);
    EXPECT_TRUE(e.shift);
    ASSERT_TRUE(h->PollEvent(e));
    EXPECT_EQ(e.ch, u'h');
    ASSERT_TRUE(h->PollEvent(e));
    EXPECT_EQ(e.ch, u'\u00e9');
    ASSERT_TRUE(h->PollEvent(e));
    EXPECT_EQ(e.type, host::EventType::Close);
    // An empty queue returns false at once instead of waiting.
    EXPECT_FALSE(h->PollEvent(e));
}

TEST_F(HeadlessHostTest, EventsPushedFromAnotherThreadAllArrive) {
    std::thread pusher([this] {
        for (int i = 0; i < 1000; ++i) {
            h->PushMouseMove(i, i);
        }
    });
    int received = 0;
    // Starts at -1 so that the first event, x = 0, fits the last + 1 check. Each x must be exactly
    // one higher, which shows up a lost, repeated or reordered event.
    int last = -1;
    host::Event e;
    while (received < 1000) {
        if (h->PollEvent(e)) {
            EXPECT_EQ(e.x, last + 1);
            last = e.x;
            ++received;
        }
    }
    pusher.join();
}

// ---- window and frames ----

TEST_F(HeadlessHostTest, WindowStateFollowsTheCalls) {
    EXPECT_FALSE(h->SetFullScreen(true)); // no window yet
    ASSERT_TRUE(h->OpenWindow(u"Café", 800, 600, false));
    h->ShowWindow(true);
    EXPECT_TRUE(h->IsWindowOpen());
    EXPECT_TRUE(h->WindowVisible());
    EXPECT_EQ(h->WindowTitle(), u"Café");
    EXPECT_EQ(h->WindowWidth(), 800);
    EXPECT_TRUE(h->SetFullScreen(true));
    EXPECT_TRUE(h->IsFullScreen());
    // Closing also ends full screen, so the state does not carry over to a later window.
    h->CloseWindow();
    EXPECT_FALSE(h->IsWindowOpen());
    EXPECT_FALSE(h->IsFullScreen());
    EXPECT_FALSE(h->OpenWindow(u"x", 0, 600, false));
}

// As on a desktop: the window takes the input focus when shown and loses it when hidden, each
// told once; a window shown again (as the program parks and reuses it for a new screen mode)
// takes the focus again, also after the player's own focus change.
TEST_F(HeadlessHostTest, AShownWindowTakesTheFocusAndAHiddenOneLosesIt) {
    // Empties the queue and spells the focus changes in order, "+" for gained and "-" for lost,
    // dropping other events. Each call thus sees only what happened since the one before.
    const auto focusEvents = [this] {
        std::string told;
        host::Event e;
        while (h->PollEvent(e)) {
            if (e.type == host::EventType::Activate) told += "+";
            if (e.type == host::EventType::Deactivate) told += "-";
        }
        return told;
    };
    h->ShowWindow(true); // no window yet
    EXPECT_EQ(focusEvents(), "");
    ASSERT_TRUE(h->OpenWindow(u"Café", 800, 600, true));
    EXPECT_EQ(focusEvents(), "") << "a window opens hidden";
    h->ShowWindow(true);
    h->ShowWindow(true);
    EXPECT_EQ(focusEvents(), "+");
    h->ShowWindow(false);
    h->ShowWindow(true);
    EXPECT_EQ(focusEvents(), "-+");
    h->PushSimple(host::EventType::Deactivate); // the player went to another program
    // The focus is already gone, so hiding tells nothing more: the "-" below is the pushed event
    // and the "+" comes from showing. A second loss would read "--+".
    h->ShowWindow(false);
    h->ShowWindow(true);
    EXPECT_EQ(focusEvents(), "-+");
}

TEST_F(HeadlessHostTest, PresentCopiesThePixelsHonouringPitchAndDroppingAlpha) {
    // 3 × 2 frame with one padding word per row; the padding must not leak into the frame.
    const uint32_t src[] = {0xFF112233, 0x00445566, 0x80778899, 0xDEADBEEF,
                            0x00000000, 0x00FFFFFF, 0x12ABCDEF, 0xDEADBEEF};
    // The pitch is in bytes: 16 is four words, of which three are visible. Pixel (1, 1) is
    // therefore word 4 + 1 = 5, 0x00FFFFFF.
    h->Present(src, 3, 2, 16);
    host::Frame f = h->LastFrame();
    ASSERT_EQ(f.width, 3);
    ASSERT_EQ(f.height, 2);
    EXPECT_EQ(f.At(0, 0), 0x112233u);
    EXPECT_EQ(f.At(2, 0), 0x778899u);
    EXPECT_EQ(f.At(1, 1), 0xFFFFFFu);
    EXPECT_EQ(f.At(2, 1), 0xABCDEFu);
    EXPECT_EQ(h->FrameCount(), 1u);

    // Bad frames are ignored, never read past the buffer.
    h->Present(nullptr, 3, 2, 12);
    // Three 4-byte pixels need 12 bytes a row, so a pitch of 8 is too short.
    h->Present(src, 3, 2, 8);
    h->Present(src, -1, 2, 16);
    EXPECT_EQ(h->FrameCount(), 1u);
}

TEST_F(HeadlessHostTest, PngOfTheLastFrameReadsBackExactly) {
    const std::string path = tovina::test::ScratchDir() + "/frame.png";
    EXPECT_FALSE(h->WritePng(path)); // nothing presented yet

    std::vector<uint32_t> pixels(7 * 5);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Gives the three channels different steps, so swapped channels or shifted rows would
        // show. The last pixel, i = 34, is 0x66AAEE; no channel overflows into the next.
        pixels[i] = static_cast<uint32_t>(i * 0x030507u) & 0xFFFFFFu;
    }
    h->Present(pixels.data(), 7, 5, 7 * 4);
    ASSERT_TRUE(h->WritePng(path));
    int w = 0, hgt = 0;
    std::vector<uint32_t> back = ReadPng(path, w, hgt);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(hgt, 5);
    EXPECT_EQ(back, pixels);

    // Missing folders are not created; the failure comes back as false.
    EXPECT_FALSE(h->WritePng(tovina::test::ScratchDir() + "/no/such/folder/frame.png"));
}

// ---- audio ----

TEST_F(HeadlessHostTest, AudioIsPulledOnlyWhenATestAsks) {
    EXPECT_TRUE(h->PullAudio(16).empty());
    int calls = 0;
    // Samples are interleaved in pairs, and frames counts pairs, so the callback fills frames * 2
    // values.
    ASSERT_TRUE(h->OpenAudio(44100, [&calls](int16_t* out, int frames) {
        ++calls;
        for (int i = 0; i < frames; ++i) {
            out[i * 2] = static_cast<int16_t>(i);
            out[i * 2 + 1] = static_cast<int16_t>(-i);
        }
    }));
    // Opening alone requests no sound; the callback runs inside PullAudio.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(h->AudioOpen());
    EXPECT_EQ(h->AudioRate(), 44100);
    std::vector<int16_t> s = h->PullAudio(4);
    // Four frames give eight samples; the last frame, number 3, sits at indices 6 and 7.
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[6], 3);
    EXPECT_EQ(s[7], -3);
    EXPECT_EQ(calls, 1);
    h->CloseAudio();
    EXPECT_FALSE(h->AudioOpen());
    EXPECT_TRUE(h->PullAudio(4).empty());
    // A rate of zero or an empty callback is refused.
    EXPECT_FALSE(h->OpenAudio(0, [](int16_t*, int) {}));
    EXPECT_FALSE(h->OpenAudio(44100, nullptr));
}

// ---- message boxes ----

TEST_F(HeadlessHostTest, MessageBoxesAreLoggedAndAnsweredFirstButtonUnlessScripted) {
    host::MessageBoxRequest r;
    r.caption = u"Error";
    r.text = u"Failed to load";
    r.buttons = {u"Yes", u"No"};
    r.error = true;
    EXPECT_EQ(h->ShowMessageBox(r), 0);
    // Answers are used up in the order queued, one for each box.
    h->QueueMessageBoxAnswer(1);
    h->QueueMessageBoxAnswer(7); // out of range: the first button, never an index past the end
    EXPECT_EQ(h->ShowMessageBox(r), 1);
    EXPECT_EQ(h->ShowMessageBox(r), 0);
    // With no buttons at all the answer is still 0, and the box is still recorded as the fourth.
    r.buttons.clear();
    EXPECT_EQ(h->ShowMessageBox(r), 0);
    auto boxes = h->MessageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, u"Failed to load");
    EXPECT_TRUE(boxes[0].error);
    bool logged = false;
    for (const std::string& line : host::LogLines()) {
        logged = logged || line.find("Failed to load") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

// ---- failure injection ----

TEST_F(HeadlessHostTest, ArmedFailuresAreHandedOutAsManyTimesAsAsked) {
    EXPECT_FALSE(host::ShouldFail("CreateSurface"));
    h->FailOperation("CreateSurface", 2);
    // Without a count the failure stays armed until it is cleared.
    h->FailOperation("Flip");
    EXPECT_TRUE(host::ShouldFail("CreateSurface"));
    EXPECT_TRUE(host::ShouldFail("CreateSurface"));
    EXPECT_FALSE(host::ShouldFail("CreateSurface"));
    // Counts the failures handed out, not the questions asked: the third call passed and is not
    // included.
    EXPECT_EQ(h->FailureCount("CreateSurface"), 2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(host::ShouldFail("Flip"));
    }
    h->ClearFailure("Flip");
    EXPECT_FALSE(host::ShouldFail("Flip"));
    // Clearing one failure disarms it but keeps its count; ClearFailures below also drops the
    // counts.
    EXPECT_EQ(h->FailureCount("Flip"), 5);

    // The host's own calls obey armed failures under these names, so the first OpenWindow fails
    // and the second, with the count used up, succeeds.
    h->FailOperation("OpenWindow", 1);
    h->FailOperation("OpenAudio", 1);
    EXPECT_FALSE(h->OpenWindow(u"x", 800, 600, false));
    EXPECT_TRUE(h->OpenWindow(u"x", 800, 600, false));
    EXPECT_FALSE(h->OpenAudio(22050, [](int16_t*, int) {}));
    h->ClearFailures();
    EXPECT_EQ(h->FailureCount("CreateSurface"), 0);
}

// ---- desktop, clipboard, reset ----

TEST_F(HeadlessHostTest, DesktopModeIsConfigurableAndAnnouncesTheChange) {
    host::DesktopMode d = h->Desktop();
    EXPECT_EQ(d.width, 1024);
    EXPECT_EQ(d.bitsPerPixel, 32);
    h->SetDesktop({1920, 1080, 24, 75});
    d = h->Desktop();
    EXPECT_EQ(d.width, 1920);
    EXPECT_EQ(d.bitsPerPixel, 32); // never 24
    EXPECT_EQ(d.refreshRate, 75);
    host::Event e;
    ASSERT_TRUE(h->PollEvent(e));
    EXPECT_EQ(e.type, host::EventType::DisplayChange);
    // The second argument turns the announcement off, so no event is queued.
    h->SetDesktop({800, 600, 16, 60}, false);
    EXPECT_FALSE(h->PollEvent(e));
}

TEST_F(HeadlessHostTest, ResetForgetsEverythingButTheClock) {
    h->OpenWindow(u"x", 800, 600, true);
    h->PushChar(u'a');
    h->SetClipboardText(u"clip");
    h->FailOperation("Flip");
    const uint32_t px = 0x123456;
    h->Present(&px, 1, 1, 4);
    // Puts the clock at 5000 µs or more, so a Reset that set it back to zero would be noticed.
    h->AdvanceMs(5);
    const uint64_t now = h->NowMicros();
    h->Reset();
    EXPECT_FALSE(h->IsWindowOpen());
    EXPECT_EQ(h->PendingEvents(), 0u);
    EXPECT_EQ(h->GetClipboardText(), u"");
    EXPECT_FALSE(host::ShouldFail("Flip"));
    EXPECT_EQ(h->FrameCount(), 0u);
    EXPECT_EQ(h->NowMicros(), now);
}

// ---- text at the host's boundary ----

TEST(HostTextCodec, ConvertsBothWaysAndReplacesBadInput) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    // One sample for each UTF-8 length from one to four bytes, plus the empty string. C3 A9
    // carries the bits 3 and 0x29, giving 0xE9; the four-byte one becomes a surrogate pair.
    const Case roundTrips[] = {
            {"", u""},
            {"Tovina Cafe", u"Tovina Cafe"},
            {"caf\xC3\xA9", u"caf\u00e9"},
            {"\xE2\x82\xAC", u"\u20ac"},
            {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const Case& c : roundTrips) {
        EXPECT_EQ(host::TextCodec::FromUtf8(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(host::TextCodec::ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
    // Each bad byte here becomes its own U+FFFD, so ED A0 80 yields three, and decoding resumes at
    // the next byte: the z after E9 is kept. The first literal is split because \xFF would
    // otherwise take the b as another hex digit.
    const Case bad[] = {
            {"a\xFF"
             "b",
             u"a\uFFFDb"},
            {"a\xE9z", u"a\uFFFDz"},                 // a Latin-1 byte is no UTF-8
            {"\xC3", u"\uFFFD"},                     // cut short at the end
            {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong
            {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
    };
    for (const Case& c : bad) {
        EXPECT_EQ(host::TextCodec::FromUtf8(c.utf8), c.utf16);
    }
    // A surrogate without its partner has no UTF-8 form and comes out as EF BF BD, the encoding of
    // U+FFFD.
    EXPECT_EQ(host::TextCodec::ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(HostLog, LinesWaitForTheSinkThenFlowToIt) {
    // No sink to begin with: an earlier test of this process may have left its own.
    host::SetLogSink(nullptr);
    host::Log("before the sink");
    std::vector<std::string> got;
    // Installing a sink first hands it the lines that were waiting. It holds a reference to got,
    // so it must be removed before got goes out of scope.
    host::SetLogSink([&got](const std::string& line) { got.push_back(line); });
    host::Log("after the sink");
    host::SetLogSink(nullptr);
    // Lines logged by earlier tests may have been waiting too, so only the last two are certain to
    // be from here.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2], "before the sink");
    EXPECT_EQ(got.back(), "after the sink");
}
