// The driver's log file through the stand-in's zero-level file calls, which
// write real files.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "driver_test_host.h"
#include "log_file.h"

namespace {

// Most tests here call the log functions directly, with no driver loaded. The log path is shared
// state outside the fixture, so TearDown puts the default back for whichever test runs next.
class DriverLogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kernel_standin::Reset();
        drive_ = std::make_unique<TempDriveC>();
        path_ = drive_->Path(L"Game.log");
    }
    void TearDown() override
    {
        // The length is in bytes and leaves out the terminating character.
        SetLogFilePath(DEFAULT_LOG_FILE_PATH, sizeof(DEFAULT_LOG_FILE_PATH) - sizeof(WCHAR));
        drive_.reset();
    }
    std::string Contents(const std::wstring &path) const
    {
        std::ifstream file(path.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file),
                           std::istreambuf_iterator<char>());
    }
    std::unique_ptr<TempDriveC> drive_;
    std::wstring path_;
};

TEST_F(DriverLogFileTest, FirstLineCreatesTheFileAndLaterLinesAppend)
{
    LogWriteLine("first");
    EXPECT_EQ("first\r\n", Contents(path_));
    LogPrintf("second %d %x", 42, 0xbeef);
    EXPECT_EQ("first\r\nsecond 42 beef\r\n", Contents(path_));

    ASSERT_TRUE(NT_SUCCESS(ClearLogFile()));
    LogWriteLine("after clear");
    EXPECT_EQ("after clear\r\n", Contents(path_));
}

// Of the 2000 characters 1021 are kept, and CR LF fills bytes 1022 and 1023, so a cut line still
// ends properly. Both ways of writing a line must share this limit.
TEST_F(DriverLogFileTest, LongTextsAreCutTo1023BytesEndingInCrLf)
{
    std::string text(2000, 'x');
    LogWriteLine(text.c_str());
    std::string contents = Contents(path_);
    EXPECT_EQ(1023u, contents.size());
    EXPECT_EQ("\r\n", contents.substr(1021));

    // Lines append, so without the delete the second text would land behind the first and the size
    // would be 2046.
    DeleteFileW(path_.c_str());
    LogPrintf("%s", text.c_str());
    contents = Contents(path_);
    EXPECT_EQ(1023u, contents.size());
    EXPECT_EQ(std::string(1021, 'x') + "\r\n", contents);
}

TEST_F(DriverLogFileTest, ClearFailsWithoutAFileAndCreatesNone)
{
    EXPECT_FALSE(NT_SUCCESS(ClearLogFile()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path_.c_str()));
}

// Each line is a letter, three digits and CR LF, 6 bytes, so 400 lines give 2400. The exact size
// together with finding every line rules out lost, torn and doubled lines.
TEST_F(DriverLogFileTest, TwoThreadsLoggingAtOnceKeepEveryLine)
{
    auto writer = [](char tag) {
        for (int i = 0; i < 200; ++i) {
            char line[32];
            std::snprintf(line, sizeof(line), "%c%03d", tag, i);
            LogWriteLine(line);
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::string contents = Contents(path_);
    EXPECT_EQ(400u * 6u, contents.size());
    for (char tag : {'a', 'b'}) {
        for (int i = 0; i < 200; ++i) {
            char line[32];
            std::snprintf(line, sizeof(line), "%c%03d\r\n", tag, i);
            EXPECT_NE(std::string::npos, contents.find(line)) << line;
        }
    }
}

TEST_F(DriverLogFileTest, PathComesFromTheDriverParameters)
{
    const wchar_t other[] = L"\\GLOBAL??\\C:\\Other.log";
    // The value is stored before the load that reads it, and its size includes the terminator, as
    // REG_SZ data normally does.
    kernel_standin::SetRegistryValue(std::wstring(kServiceKey) + L"\\Parameters", L"LogFile",
                                     REG_SZ, other, sizeof(other));
    DriverHost host;
    ASSERT_EQ(STATUS_SUCCESS, host.Load());
    LogWriteLine("elsewhere");
    // DriverHost has no destructor that unloads, so a local host must be unloaded by hand.
    host.Unload();
    EXPECT_EQ("elsewhere\r\n", Contents(drive_->Path(L"Other.log")));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path_.c_str()));
}

}  // namespace
