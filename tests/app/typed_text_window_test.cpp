// The folder and mask boxes keep exactly what the user typed: no completion
// from the history, no swap for an entry that differs in letter case.
#include "main_window_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "helpers/permission_guard.h"

namespace {

struct TypedCase {
    const char* title;
    std::string folder;                   // typed, under the test's own folder
    std::vector<std::string> folderHistory;
    std::string mask;                     // typed
    std::vector<std::string> maskHistory;
    std::string listedFolder;             // what the path box shows before the mask
    std::vector<std::string> names;
};

class TypedTextTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        WriteBytes(MakeFolder("photos") + "/in-photos.jpg", "x");
        WriteBytes(MakeFolder("photos2024") + "/in-photos2024.jpg", "x");
        WriteBytes(MakeFolder("Shots") + "/in-Shots.JPG", "x");
        WriteBytes(MakeFolder("shots") + "/in-shots.jpg", "x");
    }

    // Types into the box with the keyboard, as a person does, after clearing it.
    static void Type(QComboBox* box, const std::string& text)
    {
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(box->lineEdit(), QString::fromStdString(text));
    }

    static std::vector<std::string> Listed()
    {
        std::vector<std::string> names;
        for (int i = 0; i < Form1->ListBox1->count(); ++i)
            names.push_back(Form1->ListBox1->item(i)->text().toStdString());
        return names;
    }

    void StartWithHistories(const std::vector<std::string>& folders, const std::vector<std::string>& masks)
    {
        std::filesystem::create_directory(Env());
        std::string f, m;
        for (const auto& e : folders)
            f += work.dir() + e + "\r\n";
        for (const auto& e : masks)
            m += e + "\r\n";
        WriteBytes(Env() + "Hist1.dat", f);
        WriteBytes(Env() + "Hist2.dat", m);
        Start();
        Form1->show();
        QApplication::setActiveWindow(Form1);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    }
};

TEST_F(TypedTextTest, WhatIsListedIsWhatWasTyped)
{
    const TypedCase cases[] = {
        {"a prefix of an entry", "photos", {"photos2024"}, "*.jpg", {"*.jpg"}, "photos", {"in-photos.jpg"}},
        {"an entry in other letter case", "Shots", {"shots"}, "*.jpg", {"*.jpg"}, "Shots", {"in-Shots.JPG"}},
        {"a mask in other letter case", "shots", {"shots"}, "*.JPG", {"*.jpg"}, "shots", {"in-shots.jpg"}},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.title);
        StartWithHistories(c.folderHistory, c.maskHistory);
        Type(Form1->ComboBox1, work.dir() + c.folder);
        // Leaving the box with Tab, into the mask box, and out of it again.
        QTest::keyClick(Form1->ComboBox1->lineEdit(), Qt::Key_Tab);
        Type(Form1->ComboBox2, c.mask);
        QTest::keyClick(Form1->ComboBox2->lineEdit(), Qt::Key_Tab);
        EXPECT_EQ(Text(Form1->ComboBox1), work.dir() + c.folder);
        EXPECT_EQ(Text(Form1->ComboBox2), c.mask);
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        EXPECT_EQ(Text(Form1->Edit1), work.dir() + c.listedFolder + "/" + c.mask);
        EXPECT_EQ(Listed(), c.names);
        Stop();
    }
}

TEST_F(TypedTextTest, ChoosingFromTheListStillSetsTheText)
{
    StartWithHistories({"photos2024", "shots"}, {"*.jpg"});
    Form1->ComboBox1->setFocus();
    QTest::keyClick(Form1->ComboBox1, Qt::Key_Down);
    EXPECT_EQ(Text(Form1->ComboBox1), work.dir() + "photos2024");
    QTest::keyClick(Form1->ComboBox1, Qt::Key_Down);
    EXPECT_EQ(Text(Form1->ComboBox1), work.dir() + "shots");
}

} // namespace
