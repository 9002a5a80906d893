/*
 * Checks the message helpers: the full stop FailureReportText adds, Guarded reporting a thrown
 * Exception as a Failure message and carrying on, titles taken from executable paths, and the
 * single %s filled by FormatMessage. DialogRecorder collects the messages instead of showing them.
 */
#include <gtest/gtest.h>

#include "helpers/dialog_recorder.h"
#include "platform/exception.h"
#include "platform/messages.h"
#include "platform/paths.h"

TEST(FailureReport, AppendsFullStopAfterCharactersAboveIt)
{
    struct Case { const char* message; const char* shown; };
    const Case cases[] = {
        {"abc", "abc."},
        {"Assertion failure (About, 51 行)", "Assertion failure (About, 51 行)"},  // ")" is 0x29
        {"ends.", "ends."},
        {"ends/", "ends/."},                                                  // 0x2F
        {"ends-", "ends-"},                                                   // 0x2D
        {"ファイル x は開けません", "ファイル x は開けません."},             // last byte of a UTF-8 character
        {"", ""},
    };
    // The stop is added only when the last byte is above 0x2E ('.'), so "/" (0x2F) gets one while
    // ")" and "-" do not; the last byte of a multibyte UTF-8 character is 0x80 or more, and empty
    // text stays empty.
    for (const auto& c : cases)
        EXPECT_EQ(FailureReportText(c.message), c.shown) << c.message;
}

TEST(FailureReport, GuardedShowsTheEscapedFailureAndGoesOn)
{
    DialogRecorder recorder;
    bool after = false;
    // The first call throws and the second must still run, so Guarded reports the exception rather
    // than letting it escape.
    Guarded([] { throw Exception("ストリームからの読み込みエラー"); });
    Guarded([&] { after = true; });
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].kind, MsgKind::Failure);
    EXPECT_EQ(recorder.messages[0].text, "ストリームからの読み込みエラー.");
    EXPECT_TRUE(after);
}

TEST(ApplicationTitle, FromExecutablePath)
{
    struct Case { const char* path; const char* title; };
    const Case cases[] = {
        {"/opt/kaltemor/Kaltemor", "Kaltemor"},
        {"/x/KALTEMOR.bin", "Kaltemor"},
        {"/x/kaltemor.tar.gz", "kaltemor"},
        {"Kaltemor", "Kaltemor"},
        {"/x/.hidden", ""},
    };
    // The title is the last path part up to its first dot, so "kaltemor.tar.gz" keeps only
    // "kaltemor" and a name starting with a dot gives an empty title.
    for (const auto& c : cases)
        EXPECT_EQ(TitleFromExePath(c.path), c.title) << c.path;
}

TEST(FormatMessage, FillsThePlaceholder)
{
    EXPECT_EQ(FormatMessage("ファイル %s は開けません", "/a b/c.jpg"), "ファイル /a b/c.jpg は開けません");
    EXPECT_EQ(FormatMessage("no placeholder", "x"), "no placeholder");
    // A %s inside the argument is inserted literally and not filled again.
    EXPECT_EQ(FormatMessage("%s に書き込めません", "%s"), "%s に書き込めません");
}
