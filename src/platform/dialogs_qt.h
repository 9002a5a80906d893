#pragma once
// The real message boxes and folder chooser of the window build.

// Installs the Qt service behind Dialogs(); call once a QApplication exists.
void InstallQtDialogs();
