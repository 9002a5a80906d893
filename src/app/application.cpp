/*
 * Sets up the program and runs it. The constructor sets the window icon, the font, the
 * translations and the standard dialogs before any window exists. Run creates Form1 and then
 * Form2, whose picture source is Form1's preview picture, runs the event loop, and deletes both
 * windows when it ends.
 */
#include "app/application.h"

#include "app/app_icons.h"
#include "app/drop_down_combo.h"
#include "app/form1.h"
#include "platform/dialogs_qt.h"
#include "platform/ui_metrics.h"
#include "windows/form2.h"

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
    DestroyForms();
    return result;
}
