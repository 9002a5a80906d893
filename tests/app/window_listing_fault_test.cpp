// The main window when reading a folder breaks down midway: readdir is
// replaced for this program so that it fails on demand, for one folder only.
#include "main_window_fixture.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <optional>
#include <sys/stat.h>

namespace {

// Device and inode of the one folder whose reads fail. Identity comes from fstat on the open
// stream, so it does not depend on how the path was spelled.
struct stat gFaultyFolder {};
// Counts the successful reads left; once it reaches 0 the next read of the faulty folder fails.
int gReadsBeforeFault = -1; // negative: readdir works normally
// The override cursor at the moment of the fault, so the test can show the listing ran under the
// wait cursor.
std::optional<Qt::CursorShape> gCursorAtFault;

std::optional<Qt::CursorShape> OverrideCursorShape()
{
    if (const QCursor* cursor = QApplication::overrideCursor())
        return cursor->shape();
    return std::nullopt;
}

// An fstat failure counts as some other folder, so that read passes through normally.
bool IsFaultyFolder(DIR* dir)
{
    struct stat st {};
    return fstat(dirfd(dir), &st) == 0 && st.st_dev == gFaultyFolder.st_dev
        && st.st_ino == gFaultyFolder.st_ino;
}

} // namespace

// This definition in the test program is found before the C library's. RTLD_NEXT looks up the next
// one, so other folders and the normal case read as usual.
extern "C" struct dirent* readdir(DIR* dir)
{
    using Readdir = struct dirent* (*)(DIR*);
    // Looked up once, on the first call.
    static const auto real = reinterpret_cast<Readdir>(dlsym(RTLD_NEXT, "readdir"));
    if (gReadsBeforeFault < 0 || !IsFaultyFolder(dir))
        return real(dir);
    // At zero the call fails with EIO and returns null, as readdir does on error. The counter
    // stays at zero, so further reads of that folder keep failing.
    if (gReadsBeforeFault == 0) {
        gCursorAtFault = OverrideCursorShape();
        errno = EIO;
        return nullptr;
    }
    --gReadsBeforeFault;
    return real(dir);
}

namespace {

// Records the pointer at the moment each box opens, then hands the box on.
class CursorAtMessage final : public UserDialogs {
public:
    // Installs itself on construction and restores the previous dialogs when destroyed, so
    // instances must unwind in reverse order. In the test, each loop pass stacks and unstacks one.
    CursorAtMessage() : next_(SetDialogs(this)) {}
    ~CursorAtMessage() override { SetDialogs(next_); }

    void ShowMessage(MsgKind kind, const std::string& text) override
    {
        cursors.push_back(OverrideCursorShape());
        next_->ShowMessage(kind, text);
    }
    std::optional<std::string> ChooseFolder(QWidget* owner) override
    {
        return next_->ChooseFolder(owner);
    }

    std::vector<std::optional<Qt::CursorShape>> cursors;

private:
    UserDialogs* next_;
};

class ListingFaultWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        folder = MakeFolder("photos");
        for (const char* name : {"e.jpg", "b.jpg", "f.jpg", "a.jpg", "d.jpg", "c.jpg", "notes.txt"})
            WriteBytes(folder + "/" + name, "x");
        stat(folder.c_str(), &gFaultyFolder);
        Start();
    }
    void TearDown() override
    {
        gReadsBeforeFault = -1;
        gCursorAtFault.reset();
        MainWindowTest::TearDown();
    }

    // The "*.jpg" names among the folder's first `reads` entries, in list order.
    std::vector<std::string> JpegsAmongFirstEntries(int reads) const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(folder.c_str());
        for (int i = 0; i < reads; ++i) {
            // This goes through the replacement too, but gReadsBeforeFault is negative here, so it
            // reads normally and in the order the listing will see.
            const dirent* entry = readdir(dir);
            if (!entry)
                break;
            const std::string name = entry->d_name;
            // A case-sensitive suffix match, so only lowercase ".jpg" counts; notes.txt, "." and
            // ".." are skipped.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0)
                names.push_back(name);
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder;
};

TEST_F(ListingFaultWindowTest, ErrorBoxShowsTheSystemTextAndTheNamesFoundSoFarAreListed)
{
    // Nine entries with "." and "..": none read, some read, all read before the fault.
    for (const int reads : {0, 5, 9}) {
        SCOPED_TRACE(reads);
        const std::vector<std::string> expected = JpegsAmongFirstEntries(reads);
        // Five reads include "." and "..", so some but not all six pictures are seen, whatever
        // order the folder gives.
        if (reads == 5) {
            ASSERT_FALSE(expected.empty());
            ASSERT_LT(expected.size(), 6u);
        }
        if (reads == 9) {
            ASSERT_EQ(expected.size(), 6u);
        }
        // Cleared so a listing left by the previous pass cannot match by chance.
        Form1->ListBox1->clear();
        gCursorAtFault.reset();
        CursorAtMessage cursors;
        dialogs.messages.clear();

        gReadsBeforeFault = reads;
        List(folder, "*.jpg");
        gReadsBeforeFault = -1;

        EXPECT_EQ(gCursorAtFault, Qt::WaitCursor);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0], (RecordedMessage{MsgKind::Error, std::strerror(EIO)}));
        // The single box opens after the wait cursor has been removed.
        EXPECT_EQ(cursors.cursors, (std::vector<std::optional<Qt::CursorShape>>{std::nullopt}));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(Form1->ListEntries(), expected);
        EXPECT_EQ(SelectedRow(), -1);
        // The stored folder gains a trailing slash although the typed one has none.
        EXPECT_EQ(gFolder, folder + "/");
        EXPECT_EQ(gMask, "*.jpg");
        EXPECT_EQ(Text(Form1->Edit1), folder + "/*.jpg");
        EXPECT_EQ(Entries(Form1->ComboBox1), (std::vector<std::string>{folder}));
    }
}

} // namespace
