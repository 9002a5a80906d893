/*
 * Tests the history file format, its disk reading and writing, and the rule that puts a listed
 * text on top of a history. ParseHistory and FormatHistory are checked on bytes alone, then
 * WriteHistoryFile and ReadHistoryFile through real files in a temporary folder. Reading of
 * special and oversized files runs in a forked child whose address space is capped, and the result
 * comes back as a string through a pipe. Failures are checked by the exact Exception::Message
 * text, which names the path.
 */
#include "app/history_file.h"

#include "helpers/permission_guard.h"
#include "helpers/temp_dir.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Entries = std::vector<std::string>;

TEST(HistoryFormat, Parse)
{
    // Each case pairs raw bytes with the entries expected: CR, LF and CR LF each end a line, so
    // "\n\r" and "\r\r\n" both give two empty entries. A last line without an end still counts.
    // Everything from the first NUL on is dropped, and a line cut there is kept only if it is not
    // empty. Twelve lines stay twelve with their duplicate, and bytes that are not UTF-8 pass
    // through unchanged.
    const struct {
        std::string bytes;
        Entries entries;
    } cases[] = {
        {"", {}},
        {"/a\r\n/b\r\n", {"/a", "/b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"\n\r", {"", ""}},
        {"\r\r\n", {"", ""}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {std::string("a\0b\r\nc\r\n", 7), {"a"}},
        {std::string("\0a\r\n", 4), {}},
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n1\r\n",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "1"}},
        {"\xff\xfe\x01\x7f\r\n\x80", {"\xff\xfe\x01\x7f", "\x80"}},
        {"/写真/2024\r\n", {"/写真/2024"}},
    };
    // The bytes are streamed on failure so the failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(ParseHistory(c.bytes), c.entries) << c.bytes;
}

TEST(HistoryFormat, FormatAndRoundTrip)
{
    // Every entry, the last included, ends with CR LF; no entries gives no bytes at all.
    EXPECT_EQ(FormatHistory({}), "");
    EXPECT_EQ(FormatHistory({"/a", "", "*.jpg"}), "/a\r\n\r\n*.jpg\r\n");
    // Empty entries and duplicates must survive formatting followed by parsing.
    const Entries entries = {"/home/u/写真", "", "/x", "/x", "*.JPG"};
    EXPECT_EQ(ParseHistory(FormatHistory(entries)), entries);
}

TEST(HistoryFile, WriteAndReadBack)
{
    TempDir dir;
    const std::string path = dir.dir() + "Hist1.dat";
    // The longer old content shows that writing replaces the whole file rather than leaving its
    // old tail behind.
    WriteBytes(path, "an older and much longer history\r\n");
    WriteHistoryFile(path, {"/b", "/a"});
    EXPECT_EQ(ReadBytes(path), "/b\r\n/a\r\n");
    EXPECT_EQ(ReadHistoryFile(path), (Entries{"/b", "/a"}));

    // An empty history still leaves a file on disk, of size zero, which reads back as no entries.
    WriteHistoryFile(path, {});
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(ReadHistoryFile(path), Entries{});
    // Hist1.dat itself is the one directory entry expected.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1); // no temporary left
}

TEST(HistoryFile, MissingFileIsAnEmptyHistory)
{
    TempDir dir;
    // A missing file is not an error.
    EXPECT_EQ(ReadHistoryFile(dir.dir() + "Hist2.dat"), Entries{});
}

TEST(HistoryFile, FolderInPlaceOfTheFileCannotBeOpened)
{
    TempDir dir;
    const std::string path = dir.dir() + "Hist1.dat";
    // A folder standing at the file's path must make reading throw the cannot-open message.
    std::filesystem::create_directory(path);
    try {
        ReadHistoryFile(path);
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "ファイル " + path + " は開けません");
    }
}

// Read in a child with its address space capped, so that a reader that
// takes whatever the name gives fails there instead of filling this process.
std::string ReadInCappedChild(const std::string& path)
{
    int pipeFd[2];
    // If the pipe cannot be made, the string "no pipe" matches no expected result, so the case
    // fails visibly.
    if (pipe(pipeFd) != 0)
        return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFd[0]);
#ifndef KALTEMOR_SANITIZED_BUILD
        // 512u << 20 is 512 MiB, used as both the soft and the hard limit; sanitizer runtimes
        // reserve far more address space than this, so sanitized builds skip the cap.
        const rlimit cap{512u << 20, 512u << 20};
        setrlimit(RLIMIT_AS, &cap);
#endif
        std::string result;
        // Each outcome becomes one comparable string: the entry count, the Exception message, or
        // any other exception's text, such as an allocation failure under the cap.
        try {
            result = "entries: " + std::to_string(ReadHistoryFile(path).size());
        } catch (const Exception& e) {
            result = e.Message();
        } catch (const std::exception& e) {
            result = std::string("other failure: ") + e.what();
        }
        (void)!write(pipeFd[1], result.data(), result.size());
        // _exit leaves the forked copy without running the test framework's exit handlers or
        // flushing stdio buffers a second time.
        _exit(0);
    }
    // The parent closes its write end so that read sees end of file once the child exits.
    close(pipeFd[1]);
    std::string result;
    char buf[512];
    for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;)
        result.append(buf, static_cast<size_t>(n));
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal, for example on running out of memory or stack, is reported with
    // the signal number instead of its text.
    if (!WIFEXITED(status))
        return "child ended by signal " + std::to_string(WTERMSIG(status));
    return result;
}

TEST(HistoryFile, OnlyARegularFileOfAHistorysSizeIsRead)
{
    TempDir dir;
    const std::string zero = dir.dir() + "zero.dat";
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string fifo = dir.dir() + "fifo.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Sparse: the size is there without the disk space.
    const std::string large = dir.dir() + "large.dat";
    WriteBytes(large, "/a\r\n");
    // Resizing pads with zero bytes, so the file exactly at kHistoryFileLimit parses as "/a"
    // followed by a NUL, giving one entry, while one byte more must be refused.
    std::filesystem::resize_file(large, kHistoryFileLimit + 1);
    const std::string limit = dir.dir() + "limit.dat";
    WriteBytes(limit, "/a\r\n");
    std::filesystem::resize_file(limit, kHistoryFileLimit);

    const struct {
        std::string path;
        std::string result;
    } cases[] = {
        {zero, "ファイル " + zero + " は開けません"},
        {fifo, "ファイル " + fifo + " は開けません"},
        {large, "ファイル " + large + " は開けません"},
        {limit, "entries: 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadInCappedChild(c.path), c.result) << c.path;
}

TEST(HistoryFile, UnreadableFileCannotBeOpened)
{
    TempDir dir;
    const std::string path = dir.dir() + "Hist1.dat";
    WriteBytes(path, "/a\r\n");
    // Mode 0 removes every permission bit.
    chmod(path.c_str(), 0);
    WithoutPermissionOverride guard;
    // A process able to open the file anyway, as with a permission override, cannot show the
    // failure, so the test is skipped.
    if (WithoutPermissionOverride::Opens(path, O_RDONLY))
        GTEST_SKIP() << "this process reads unreadable files";
    try {
        ReadHistoryFile(path);
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "ファイル " + path + " は開けません");
    }
}

TEST(HistoryFile, CannotBeCreated)
{
    TempDir dir;
    std::filesystem::create_directory(dir.dir() + "Env/");
    std::filesystem::create_directory(dir.dir() + "Env/Hist2.dat");
    // One path has no parent folder, the other is already taken by a folder; both must fail with
    // the cannot-create message.
    for (const std::string& path : {dir.dir() + "missing/Hist1.dat", dir.dir() + "Env/Hist2.dat"}) {
        try {
            WriteHistoryFile(path, {"/a"});
            ADD_FAILURE() << "no failure for " << path;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "ファイル " + path + " を作成できません");
        }
    }
    // Writing must not create the missing parent folder.
    EXPECT_FALSE(std::filesystem::exists(dir.dir() + "missing"));
}

TEST(HistoryUpdate, Table)
{
    // The cases expect these rules: matching is case-insensitive beyond ASCII and covers the whole
    // entry only; a match moves to the top with its stored spelling; at most ten entries remain.
    // In the duplicates case "x" matches index 1 and also "X" at index 3, but only the first
    // moves; the twelve entries are then cut to ten, dropping "7" and "8".
    const Entries ten = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    const struct {
        const char* name;
        Entries before;
        std::string text;
        Entries after;
    } cases[] = {
        {"first entry", {}, "/a", {"/a"}},
        {"new text goes on top", {"/a", "/b"}, "/c", {"/c", "/a", "/b"}},
        {"found entry moves up unchanged", {"/a", "/Photos", "/c"}, "/PHOTOS", {"/Photos", "/a", "/c"}},
        {"top entry stays", {"/A", "/b"}, "/a", {"/A", "/b"}},
        {"case folding beyond ASCII", {"/x", "/Äpfel"}, "/äPFEL", {"/Äpfel", "/x"}},
        {"no partial match", {"/ab"}, "/a", {"/a", "/ab"}},
        {"eleventh drops the oldest", ten, "new", {"new", "0", "1", "2", "3", "4", "5", "6", "7", "8"}},
        {"first of duplicates moves",
         {"d", "x", "", "X", "1", "2", "3", "4", "5", "6", "7", "8"},
         "x",
         {"x", "d", "", "X", "1", "2", "3", "4", "5", "6"}},
        {"loaded long history trimmed on update",
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
         "11",
         {"11", "0", "1", "2", "3", "4", "5", "6", "7", "8"}},
        {"empty entries stay", {"", "a", ""}, "b", {"b", "", "a", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdatedHistory(c.before, c.text), c.after) << c.name;
}

} // namespace
