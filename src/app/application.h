#pragma once
// The application object: owns the event loop and the two lasting windows.
#include <QApplication>

// Creates Form1 (its creation handler reads the settings), then Form2 hidden,
// which takes its geometry from what Form1 has read.
void CreateForms();
// Destroys Form2, then Form1, so the viewer's geometry reaches the settings file.
void DestroyForms();

class TApplication {
public:
    // Only the program's path is handed on: the program reads no command line.
    explicit TApplication(char* program);
    // Shows the main window and runs until it closes; then shuts down.
    int Run();

private:
    int argc_ = 1;
    char* argv_[2];
    QApplication app_;
};
