#pragma once
// The settings file Env/Kaltemor.ini beside the executable and the option
// values it keeps (settings/options.h).
#include <cstdint>
#include <string>

std::string SettingsFilePath();

// The main window's place, kept in the file but not an option value.
struct WindowPlace {
    int32_t top;
    int32_t left;
};

// Fills the option values from the file (defaults for whatever is missing)
// and returns the main window's place (50, 50 by default).
WindowPlace ReadSettingsFile();

// Writes the option values and the main window's place key by key. Does
// nothing when the folder Env is missing; a failing key throws
// Exception("<path> に書き込めません") and the keys after it stay unwritten.
void WriteSettingsFile(const WindowPlace& mainWindow);
