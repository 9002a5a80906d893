#include "app/application.h"

#include <QComboBox>
#include <QLineEdit>

#include <cstdlib>
#include <fstream>

#include "app/app_icons.h"
#include "app/drop_down_combo.h"
#include "app/form1.h"
#include "platform/dialogs_qt.h"
#include "platform/ui_metrics.h"
#include "windows/form2.h"

namespace {

// Test hook for the real-window smoke tests, off unless KALTEMOR_TEST_DUMP
// names a file: the main window's box texts at exit, one "name=text" a line.
void DumpBoxTextsForTesting()
{
    const char* path = std::getenv("KALTEMOR_TEST_DUMP");
    if (!path || !*path || !Form1)
        return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "ComboBox1=" << Form1->ComboBox1->currentText().toStdString() << '\n'
        << "ComboBox2=" << Form1->ComboBox2->currentText().toStdString() << '\n'
        << "Edit1=" << Form1->Edit1->text().toStdString() << '\n'
        << "Edit2=" << Form1->Edit2->text().toStdString() << '\n';
}

} // namespace

void CreateForms()
{
    new TForm1();
    new TForm2(Form1);
    Form2->SetPictureSource([] { return Form1->PreviewPicture(); });
}

void DestroyForms()
{
    delete Form2;
    delete Form1;
}

TApplication::TApplication(char* program)
    : argv_{program, nullptr}, app_(argc_, argv_)
{
    QApplication::setWindowIcon(ApplicationIcon());
    QApplication::setFont(ProgramFont());
    // Standard dialogs and context menus speak the program's language.
    InstallQtTranslations();
    InstallQtDialogs();
}

int TApplication::Run()
{
    CreateForms();
    Form1->show();
    const int result = QApplication::exec();
    DumpBoxTextsForTesting();
    DestroyForms();
    return result;
}
