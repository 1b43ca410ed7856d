/*
 * Tests the platform layer's path and file-reading functions. MapPath turns backslashes into
 * slashes. ResolveReadPath gives each existing folder or file in a path the spelling it has on
 * disk, whatever case was written, and os::Open and the whole-file readers resolve paths the same
 * way. The PathCase fixture builds Data/Gfx/MainElements.jpg in a fresh temporary folder for each
 * of its tests. Later tests cover line-end handling, refusing non-regular files without blocking,
 * running reads on another thread through the BeforeEachRead and ReadAsideFromThisThread hooks,
 * and ReadLine, whose lines ReadAllLines collects.
 */
#include "platform/os/Path.h"
#include "platform/os/TextFile.h"

#include "support/TempDir.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

TEST(Path, BackslashesBecomeSlashes) {
    // Only separators change: case, a trailing slash and an absolute root are kept, and empty
    // input gives empty output.
    EXPECT_EQ(os::MapPath("Data\\Config\\Options.ini"), "Data/Config/Options.ini");
    EXPECT_EQ(os::MapPath("Players\\"), "Players/");
    EXPECT_EQ(os::MapPath("/abs/dir\\Data\\x"), "/abs/dir/Data/x");
    EXPECT_EQ(os::MapPath(""), "");
}

class PathCase : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "Data/Gfx");
        WriteFile(dir_ / "Data/Gfx/MainElements.jpg", "jpg");
    }
    TempDir dir_;
};

TEST_F(PathCase, FileIsFoundWhenOnlyItsCaseDiffers) {
    std::string want = dir_ / "Data/Gfx/MainElements.jpg";
    // Every component here differs from the disk only in case, so the result carries the on-disk
    // spelling with slashes.
    EXPECT_EQ(os::ResolveReadPath(dir_.Path() + "\\data\\GFX\\mainelements.JPG"), want);
    EXPECT_EQ(os::ResolveReadPath(want), want);

    // Open resolves the same way before opening, so the three bytes of the real file come back.
    FILE* f = os::Open(dir_.Path() + "\\DATA\\gfx\\MAINELEMENTS.jpg", "rb");
    ASSERT_NE(f, nullptr);
    char buf[4] = {};
    EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
    EXPECT_STREQ(buf, "jpg");
    std::fclose(f);
}

TEST_F(PathCase, RelativeGamePathsResolveAgainstTheWorkingDirectory) {
    testsupport::ScopedCwd cwd(dir_.Path());
    EXPECT_EQ(os::ResolveReadPath("data\\gfx\\mainelements.jpg"), "Data/Gfx/MainElements.jpg");
    // "." and ".." are kept as written, and the name after ".." is matched inside Data again, so
    // "gfx" becomes "Gfx".
    EXPECT_EQ(os::ResolveReadPath(".\\DATA\\..\\Data\\gfx"), "./Data/../Data/Gfx");
    FILE* f = os::Open("Data\\Gfx\\MainElements.jpg", "rt");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(fs::canonical(os::CurrentDirectory()), fs::canonical(dir_.Path()));
}

TEST_F(PathCase, ExactNameWinsOverCaseVariants) {
    WriteFile(dir_ / "Data/Gfx/mainelements.jpg", "lower");
    // Sorted by byte, "MAINELEMENTS.JPG" comes first: at the second byte 'A' (0x41) is below 'a'
    // (0x61).
    WriteFile(dir_ / "Data/Gfx/MAINELEMENTS.JPG", "upper");
    EXPECT_EQ(os::ResolveReadPath(dir_ / "Data/Gfx/mainelements.jpg"),
              dir_ / "Data/Gfx/mainelements.jpg");
    // No exact match: the first variant in byte order, so the answer is stable.
    EXPECT_EQ(os::ResolveReadPath(dir_ / "Data/Gfx/Mainelements.jpg"),
              dir_ / "Data/Gfx/MAINELEMENTS.JPG");
}

TEST_F(PathCase, UnmatchedRestStaysAsWritten) {
    // "DATA" matches Data, but Missing does not exist, so it and what follows keep the case they
    // were written in.
    EXPECT_EQ(os::ResolveReadPath(dir_.Path() + "\\DATA\\Missing\\File.TXT"),
              dir_ / "Data/Missing/File.TXT");
    // Nothing exists from the root down, so the path is only mapped.
    EXPECT_EQ(os::ResolveReadPath("/no/such\\Thing"), "/no/such/Thing");
}

TEST_F(PathCase, WritingCreatesTheGivenNameInsideTheMatchedFolder) {
    // For writing, the folders are matched while the file name is created as written.
    FILE* f = os::Open(dir_.Path() + "\\DATA\\gfx\\New.Log", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
    EXPECT_EQ(ReadFile(dir_ / "Data/Gfx/New.Log"), "x");

    // Writing to an existing file under another case replaces that file.
    f = os::Open(dir_.Path() + "\\data\\gfx\\new.log", "a");
    ASSERT_NE(f, nullptr);
    std::fputs("y", f);
    std::fclose(f);
    // The append went to the existing New.Log, so its "x" is followed by "y".
    EXPECT_EQ(ReadFile(dir_ / "Data/Gfx/New.Log"), "xy");
    EXPECT_FALSE(FileExists(dir_ / "Data/Gfx/new.log"));
    // A null mode gives no stream.
    EXPECT_EQ(os::Open(dir_ / "Data/Gfx/x", nullptr), nullptr);
}

// --- Text files --------------------------------------------------------------

TEST(TextFile, CrlfReadsAsLf) {
    std::string s = "a\r\nb\nc\r\r\nd\re\r";
    os::NormalizeLineEnds(&s);
    // Each CRLF becomes LF and a lone CR stays, so "\r\r\n" becomes "\r\n". The lone CR at the
    // very end is dropped.
    EXPECT_EQ(s, "a\nb\nc\r\nd\re");

    TempDir dir;
    WriteFile(dir / "TextID.dat", "define A 1\r\ndefine B 2\r\n");
    std::string text;
    ASSERT_TRUE(os::ReadTextFile(dir.Path() + "\\textid.DAT", &text));
    EXPECT_EQ(text, "define A 1\ndefine B 2\n");
    // ReadFileBytes keeps the CRLF pairs that ReadTextFile turned into LF.
    ASSERT_TRUE(os::ReadFileBytes(dir / "TextID.dat", &text));
    EXPECT_EQ(text, "define A 1\r\ndefine B 2\r\n");
}

TEST(TextFile, WholeFileReadFailsCleanly) {
    TempDir dir;
    std::string text = "stale";
    EXPECT_FALSE(os::ReadTextFile(dir / "missing.txt", &text));
    // A failed read clears the output even though it held "stale".
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(os::ReadFileBytes(dir.Path(), &text)); // a folder

    WriteFile(dir / "big.txt", std::string(100, 'x'));
    // The size limit is inclusive: 99 refuses the 100-byte file and 100 accepts it.
    EXPECT_FALSE(os::ReadFileBytes(dir / "big.txt", &text, 99));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(os::ReadFileBytes(dir / "big.txt", &text, 100));
    EXPECT_EQ(text.size(), 100u);

    WriteFile(dir / "empty.txt", "");
    EXPECT_TRUE(os::ReadTextFile(dir / "empty.txt", &text));
    EXPECT_TRUE(text.empty());

    // What a read would never end, or fill the memory with, is refused at once
    // with its reason, by the whole-file reader and by the open a reader
    // streams from: a FIFO no one writes to, a link to /dev/zero, a socket
    // (which no open takes).
    const std::string fifo = dir / "TextID.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "Sound.ogg");
    ASSERT_TRUE(testsupport::MakeSocket(dir / "Gems.cfg"));
    // A read held by the FIFO ends when a writer comes and leaves at once.
    const auto unblock = [&] {
        // A non-blocking write open of a FIFO fails while no reader is there, so it only succeeds,
        // and releases the read, when a read is already waiting.
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
    };
    for (const char* name : {"TextID.dat", "Sound.ogg", "Gems.cfg"}) {
        std::future<std::string> read = std::async(std::launch::async, [&] {
            std::string bytes = "stale";
            os::ReadFault fault = os::ReadFault::None;
            const bool ok = os::ReadFileBytes(dir / name, &bytes, os::kMaxWholeFileBytes, &fault);
            // The text reports the outcome and whether bytes were left in the output. A refusal is
            // expected to leave it empty.
            return std::string(ok ? "read" : os::ToString(fault)) + (bytes.empty() ? "" : ", kept");
        });
        const bool quick = read.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
        EXPECT_TRUE(quick) << name;
        // Without this a blocked read would make get() wait forever.
        if (!quick)
            unblock();
        EXPECT_EQ(read.get(), "not a regular file") << name;

        // A write to the FIFO waits as long (the log, say): refused too; a
        // device that takes writes and keeps nothing is written.
        for (const char* mode : {"rb", "w", "a"}) {
            std::future<bool> opened = std::async(std::launch::async, [&] {
                FILE* file = os::Open(dir / name, mode);
                if (file != nullptr)
                    std::fclose(file);
                return file != nullptr;
            });
            const bool told = opened.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
            EXPECT_TRUE(told) << name << ", opened " << mode;
            if (!told) {
                // A blocked write open needs a reader and a blocked read open needs a writer, so
                // both are supplied because the mode that hung is not tracked.
                const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
                unblock();
                opened.wait();
                if (reader >= 0)
                    close(reader);
            }
            // Only the link to /dev/zero opens, and only for writing.
            EXPECT_EQ(opened.get(), mode[0] != 'r' && name == std::string("Sound.ogg"))
                << name << ", opened " << mode;
        }
    }
}

// A thread whose reads run aside goes on asking `meanwhile` while a read is
// held (a mount that does not answer), gets what the read gave, its errno too,
// and reads on itself again once they no longer run aside.
TEST(TextFile, ReadsAsideLeaveTheThreadAnswering) {
    TempDir dir;
    WriteFile(dir / "held.txt", "text");
    std::atomic<int> asked{0};
    std::thread::id readOn;
    // The hook records the thread it runs on. For held.txt it holds the read until the callback
    // has run three times, for two seconds at most.
    os::BeforeEachRead([&](const std::string& path) {
        readOn = std::this_thread::get_id();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (path.ends_with("held.txt") && asked < 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    os::ReadAsideFromThisThread([&] { ++asked; });
    std::string text;
    EXPECT_TRUE(os::ReadTextFile(dir / "held.txt", &text));
    EXPECT_EQ(text, "text");
    EXPECT_GE(asked.load(), 3) << "the thread waited in the read";
    EXPECT_NE(readOn, std::this_thread::get_id());
    errno = 0;
    // The read ran on another thread, yet its ENOENT reaches this thread's errno.
    EXPECT_EQ(os::Open(dir / "missing.txt", "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_NE(readOn, std::this_thread::get_id()) << "the second read";
    // With the callback cleared, reads run on the calling thread again.
    os::ReadAsideFromThisThread(nullptr);
    EXPECT_TRUE(os::ReadTextFile(dir / "held.txt", &text));
    EXPECT_EQ(readOn, std::this_thread::get_id());
    // The read hook is cleared so later tests run without the delay.
    os::BeforeEachRead(nullptr);
}

std::vector<std::string> ReadAllLines(const std::string& path, int bufSize) {
    std::vector<std::string> lines;
    // An open failure gives an empty list.
    FILE* f = os::Open(path, "r");
    if (f == nullptr)
        return lines;
    std::vector<char> buf(bufSize);
    while (os::ReadLine(buf.data(), bufSize, f))
        lines.emplace_back(buf.data());
    std::fclose(f);
    return lines;
}

TEST(TextFile, LineReaderGivesTextModeLines) {
    TempDir dir;
    std::string path = dir / "Ogg.lst";
    WriteFile(path, "one\r\ntwo\nthree\rx\r\nlast\r");
    // A lone CR inside a line is kept. The final "last\r" has no LF, so it comes back as "last".
    EXPECT_EQ(ReadAllLines(path, 64),
              (std::vector<std::string>{"one\n", "two\n", "three\rx\n", "last"}));
}

TEST(TextFile, LineReaderJoinsCrlfSplitByTheBufferEnd) {
    TempDir dir;
    std::string path = dir / "a.txt";
    WriteFile(path, "abc\r\ndefg\r\n");
    // A 5-byte buffer holds four characters: "abc\r" would be cut before '\n'.
    EXPECT_EQ(ReadAllLines(path, 5), (std::vector<std::string>{"abc\n", "defg", "\n"}));
    // With one character per call, each CRLF still comes back as a single "\n".
    EXPECT_EQ(ReadAllLines(path, 2),
              (std::vector<std::string>{"a", "b", "c", "\n", "d", "e", "f", "g", "\n"}));
    char buf[1];
    FILE* f = os::Open(path, "r");
    ASSERT_NE(f, nullptr);
    // A one-byte buffer holds only the terminator, so nothing can be read.
    EXPECT_EQ(os::ReadLine(buf, 1, f), nullptr);
    std::fclose(f);
}

} // namespace
