// The system folder's registered files and the calendar dates of file times.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ddraw/Adapter.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/win32/SystemFiles.h"
#include "tests/support/TestEnv.h"

using namespace win32;

// Each date goes to a FILETIME and back to calendar fields, so a mistake in either direction shows
// up. The weekday is not passed in; it has to come out of the day count.
TEST(SystemFiles, DatesSurviveTheRoundTripThroughFileTimes) {
    struct Case {
        int year, month, day, weekday;
    };
    // Weekdays count from Sunday as 0, so 31 December 1999, a Friday, expects 5. 1 January 1601 is
    // the day FILETIME counts from, its zero value, and 29 February 2000 exists only because years
    // divisible by 400 keep their leap day.
    const Case cases[] = {{1601, 1, 1, 1},
                          {1999, 12, 31, 5},
                          {2000, 2, 29, 2},
                          {2024, 1, 1, 1},
                          {2002, 7, 15, 1}};
    for (const Case& c : cases) {
        const FILETIME ft = FileTimeOfDate(c.year, c.month, c.day);
        SYSTEMTIME st;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        EXPECT_EQ(st.wYear, c.year);
        EXPECT_EQ(st.wMonth, c.month);
        EXPECT_EQ(st.wDay, c.day);
        EXPECT_EQ(st.wDayOfWeek, c.weekday) << c.year;
        EXPECT_EQ(st.wHour, 0);
    }
}

TEST(SystemFiles, TheSystemFolderShowsRegisteredFilesOnly) {
    char folder[64] = {};
    const UINT length = GetSystemDirectoryA(folder, sizeof folder);
    ASSERT_GT(length, 0u);
    // A successful call returns the length without the closing zero, while a call with too small a
    // buffer returns the size to allocate, which includes it. Hence the one more.
    EXPECT_EQ(GetSystemDirectoryA(folder, 3), length + 1); // too small: the size needed
    RegisterSystemFile("Some.DRV", FileTimeOfDate(2001, 6, 1));
    // The name is registered as "Some.DRV" but opened in lower case, so the lookup must ignore
    // case.
    const std::string path = std::string(folder) + "\\some.drv";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME written;
    SYSTEMTIME st;
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
    ASSERT_TRUE(FileTimeToSystemTime(&written, &st));
    EXPECT_EQ(st.wYear, 2001);
    // A registered file carries a date but no contents, so it opens with size zero.
    EXPECT_EQ(GetFileSize(file, nullptr), 0u);
    CloseHandle(file);
    UnregisterSystemFile("some.drv");
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    // A file on the disk gives its own modification time.
    const std::string disk = tovina::test::ScratchDir() + "/dated.txt";
    // The unnamed stream is destroyed at the end of the statement, so the byte is flushed and the
    // file closed before it is opened below.
    std::ofstream(disk) << "x";
    file = CreateFileA(disk.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                       nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
    ASSERT_TRUE(FileTimeToSystemTime(&written, &st));
    EXPECT_GE(st.wYear, 2024);
    CloseHandle(file);
}

TEST(SystemFiles, TheDisplayAdapterDatesItsDriverFile) {
    ddraw::ResetAdapter();
    // The adapter's settings are shared state, and the driver file is registered from them when
    // DirectDrawCreate runs. The year must therefore be set before the object is created.
    ddraw::Adapter().driverYear = 1999;
    ddraw::DirectDraw* dd = nullptr;
    ASSERT_EQ(ddraw::DirectDrawCreate(nullptr, &dd, nullptr), ddraw::DD_OK);
    char folder[64] = {};
    GetSystemDirectoryA(folder, sizeof folder);
    const std::string path = std::string(folder) + "\\" + ddraw::Adapter().driver;
    FILETIME written{};
    EXPECT_TRUE(FindSystemFile(path, written));
    SYSTEMTIME st;
    FileTimeToSystemTime(&written, &st);
    EXPECT_EQ(st.wYear, 1999);
    dd->Release();
    // Year 0 stands for no driver file. Creating the next object must also withdraw the 1999 entry
    // that the first one left registered.
    ddraw::Adapter().driverYear = 0;
    ASSERT_EQ(ddraw::DirectDrawCreate(nullptr, &dd, nullptr), ddraw::DD_OK);
    EXPECT_FALSE(FindSystemFile(path, written));
    dd->Release();
    // The reset changes the settings alone. One more create and release brings the registered file
    // back in line with them for the tests that follow.
    ddraw::ResetAdapter();
    ASSERT_EQ(ddraw::DirectDrawCreate(nullptr, &dd, nullptr), ddraw::DD_OK);
    dd->Release();
}
