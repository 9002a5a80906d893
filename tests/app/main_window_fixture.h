/*
 * Base fixture for the main-window tests: each test gets its own temporary executable folder and
 * work folder, and the option globals are cleared before any window exists. Start creates the
 * forms and Stop destroys them. Destroying them is what writes settings and histories at exit.
 * Stop acts only while Form1 exists, so a test may call it itself and TearDown will not destroy
 * twice. List, Select and the static readers drive and read Form1's boxes directly. The dialog
 * recorder collects the boxes the program opens, so tests compare texts instead of showing
 * windows.
 */
#pragma once
// A main window beside a temporary "executable folder", with the user's
// boxes recorded; the windows are made and destroyed as the program does.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/drop_down_combo.h"
#include "app/form1.h"
#include "helpers/dialog_recorder.h"
#include "helpers/saved_options.h"
#include "helpers/temp_dir.h"
#include "platform/paths.h"
#include "settings/options.h"
#include "windows/form2.h"

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetExeDirForTesting(exeDir.dir());
        // The option globals outlive a test, so clearing them keeps one test's values from
        // reaching the next test's forms.
        gFolder.clear();
        gMask.clear();
        gMoveDir.clear();
        gMove = 0;
        gSubFolder = false;
        vTop = vLeft = vWidth = vHeight = 0;
    }

    void TearDown() override
    {
        // The forms go first, while the executable folder still points here, so a save at exit
        // lands in this test's Env folder.
        Stop();
        SetExeDirForTesting("");
    }

    void Start() { CreateForms(); }
    void Stop()
    {
        if (Form1)
            DestroyForms();
    }

    // Returned with a trailing slash so file names are appended directly, as in Env() +
    // "Hist1.dat".
    std::string Env() const { return exeDir.dir() + "Env/"; }

    // A folder of the test's own, with a trailing "/" left off as a user types it.
    std::string MakeFolder(const std::string& name) const
    {
        const std::string path = work.dir() + name;
        // create_directories makes any missing parents and does not fail for a folder that already
        // exists.
        std::filesystem::create_directories(path);
        return path;
    }

    void List(const std::string& folder, const std::string& mask)
    {
        Form1->ComboBox1->setEditText(QString::fromStdString(folder));
        Form1->ComboBox2->setEditText(QString::fromStdString(mask));
        Form1->Button2Click();
    }

    void Select(int row) { Form1->ListBox1->setCurrentRow(row); }

    static std::vector<std::string> Entries(const QComboBox* box)
    {
        std::vector<std::string> entries;
        for (int i = 0; i < box->count(); ++i)
            entries.push_back(box->itemText(i).toStdString());
        return entries;
    }
    static std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }
    static std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
    // Reads the global Form1, so it works only while the forms exist. It gives -1 when nothing is
    // selected, else the row of the first selected item.
    static int SelectedRow()
    {
        const auto selected = Form1->ListBox1->selectedItems();
        return selected.isEmpty() ? -1 : Form1->ListBox1->row(selected.first());
    }

    SavedOptions savedOptions;
    TempDir exeDir;
    TempDir work;
    // Tests read dialogs.messages to check the boxes the user would have seen; nothing is shown on
    // screen.
    DialogRecorder dialogs;
};
