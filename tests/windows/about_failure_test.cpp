// Built into executables whose version block is missing or has only another
// string table: the box reports the failure and keeps its design text.
#include <QLabel>
#include <gtest/gtest.h>

#include "helpers/dialog_recorder.h"
#include "platform/exception.h"
#include "windows/about_box.h"

namespace {

TEST(AboutBoxWithoutVersion, ReportsTheFailureAndShowsTheDesignVersion)
{
    DialogRecorder recorder;
    TAboutBox box(nullptr);

    const std::vector<RecordedMessage> expected = {{MsgKind::Failure, EXPECTED_FAILURE}};
    EXPECT_EQ(recorder.messages, expected);
    EXPECT_EQ(box.Version->text().toStdString(), "Version 1.00");
}

TEST(AboutBoxWithoutVersion, GetVersionTextRaisesTheAssertion)
{
    DialogRecorder recorder;
    TAboutBox box(nullptr);
    try {
        box.GetVersionText();
        FAIL() << "no failure raised";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), EXPECTED_FAILURE);
    }
}

} // namespace
