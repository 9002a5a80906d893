// The kaltemor-exif command: output lines, escapes, columns, errors.
#include <sys/wait.h>

#include <cstdlib>

#include "exif/exif_test_support.h"

namespace {

// status is the tool's exit code, or -1 when it did not exit normally; out and err hold everything
// it wrote to stdout and stderr.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Wraps a string in single quotes for the shell, and turns each inner quote into '\'' (close,
// escaped quote, reopen). For example, it's becomes 'it'\''s'.
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Each output line ends in a newline, so counting newlines gives the number of lines.
size_t CountLines(const std::string& s)
{
    return static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
}

}  // namespace

class ExifToolTest : public ExifTest {
protected:
    // Runs the tool through std::system with every argument quoted, sending stdout and stderr to
    // two files in the fixture's folder, then reads both files back.
    ToolRun Run(const std::vector<std::string>& args)
    {
        std::string command = Quote(KALTEMOR_EXIF_TOOL);
        for (const std::string& a : args) {
            command += ' ';
            command += Quote(a);
        }
        const std::string outPath = dir.dir() + "stdout", errPath = dir.dir() + "stderr";
        command += " > ";
        command += Quote(outPath);
        command += " 2> ";
        command += Quote(errPath);
        ToolRun run;
        int raw = std::system(command.c_str());
        // WEXITSTATUS is meaningful only when WIFEXITED is true, so a run ended by a signal
        // reports -1.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadBytes(outPath);
        run.err = ReadBytes(errPath);
        return run;
    }

    std::string Picture(const std::string& name = "pic.jpg")
    {
        TiffBuilder b;
        int ifd0 = b.AddIfd(), exifIfd = b.AddIfd();
        // The literal is split after \x7F so that D is not read as another hex digit. The text
        // holds a tab, a backslash and 0x7F, which are all bytes the tool escapes.
        b.AddAscii(ifd0, 0x010F, "A\tB\\C\x7F" "D");
        b.AddShort(ifd0, 0x0112, 3);
        b.AddPointer(ifd0, 0x8769, exifIfd);
        b.AddRational(exifIfd, 0x829A, 1, 250);
        b.AddShort(exifIfd, 0x9209, 7);
        b.AddAscii(exifIfd, 0x9003, "2003:06:19 22:22:17");
        return Write(WrapJpeg(b.Build()), name);
    }
};

TEST_F(ExifToolTest, PrintsEveryPropertyUnderTheFileLine)
{
    const std::string file = Picture("a\\b.jpg");
    ToolRun run = Run({file});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The backslash in the file name is escaped as \x5C on the "# " line as well.
    const std::string escapedName = dir.dir() + "a\\x5Cb.jpg";
    // rfind with position 0 matches only at the start, so this checks that the output begins with
    // this prefix.
    EXPECT_EQ(run.out.rfind("# " + escapedName + "\nDateTime=\nDateTimeOriginal=2003:06:19 22:22:17\n", 0), 0u)
        << run.out;
    EXPECT_NE(run.out.find("\nMake=A\\x09B\\x5CC\\x7FD\n"), std::string::npos);
    EXPECT_NE(run.out.find("\nExposureTime.Text=1/250\nExposureTime.Value=0.004\n"), std::string::npos);
    EXPECT_NE(run.out.find("\nFlash.Text=発光(反射光検出)\nFlash.Value=7\n"), std::string::npos);
    EXPECT_NE(run.out.find("\nOrientation=4\nThumbnailOrientation=0\n"), std::string::npos);
    // One line for the file, one per plain property, two per record.
    EXPECT_EQ(CountLines(run.out), 1u + 15 + 2 * 15 + 2 * 11 + 8 + 3 + 2);
}

// A file with no EXIF data still gets a line, with empty texts and 0 for numbers. Flash without a
// suffix prints its Text.
TEST_F(ExifToolTest, ColumnsModePrintsOneLinePerFile)
{
    const std::string file = Picture();
    const std::string plain = Write("no exif here", "plain.jpg");
    ToolRun run = Run({"-t", "Make", "-t", "ExposureTime.Value", "-t", "Flash", "-t", "Flash.Value",
                       "-t", "DateTimeOriginal", file, plain});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, file + "\tA\\x09B\\x5CC\\x7FD\t0.004\t発光(反射光検出)\t7\t2003:06:19 22:22:17\n"
                           + plain + "\t\t0\t\t0\t\n");
}

TEST_F(ExifToolTest, AWalkErrorGoesToStderrAndTheRunGoesOn)
{
    // The broken file gets an error line on stderr and no line on stdout, the good file after it
    // is still printed, and the exit status becomes 1.
    const std::string bad = Write(std::string("\xFF\xD8\xFF\xE1\x00\x08" "Exif\0\0", 12), "bad.jpg");
    const std::string good = Picture();
    ToolRun run = Run({"-t", "DateTimeOriginal", bad, good});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, bad + ": ストリームからの読み込みエラー\n");
    EXPECT_EQ(run.out, good + "\t2003:06:19 22:22:17\n");
}

// A missing file and a directory are each reported with the system's error text, and the run
// continues to the good file.
TEST_F(ExifToolTest, AFileThatCannotBeReadIsReported)
{
    const std::string missing = dir.dir() + "missing.jpg";
    const std::string good = Picture();
    ToolRun run = Run({"-t", "Make", missing, dir.path(), good});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, missing + ": No such file or directory\n" + dir.path() + ": Is a directory\n");
    EXPECT_EQ(run.out, good + "\tA\\x09B\\x5CC\\x7FD\n");
}

// Exit status 2 covers an unknown name, .Text on Make (which has no Text/Value parts) and a call
// with no arguments.
TEST_F(ExifToolTest, RefusesUnknownNamesAndMissingArguments)
{
    EXPECT_EQ(Run({"-t", "Nothing", Picture()}).status, 2);
    EXPECT_EQ(Run({"-t", "Make.Text", Picture()}).status, 2);
    EXPECT_EQ(Run({}).status, 2);
}
