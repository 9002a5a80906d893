#pragma once
// The real message boxes and folder chooser of the window build.

// Installs the Qt service behind Dialogs(); call once a QApplication exists.
void InstallQtDialogs();

// Qt's own texts (standard dialogs, context menus) in Japanese, from the
// qtbase_ja catalogue in Qt's translations folder. False when it is missing:
// those texts then stay in English.
bool InstallQtTranslations();
