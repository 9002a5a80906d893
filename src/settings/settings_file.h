#pragma once
// The settings file Env/Kaltemor.ini beside the executable and the option
// values it keeps (settings/options.h).
#include <cstdint>
#include <string>
#include <vector>

std::string SettingsFilePath();

// The main window's place, kept in the file but not an option value.
struct WindowPlace {
    int32_t top;
    int32_t left;
};

// Fills the option values from the file (defaults for whatever is missing)
// and returns the main window's place (50, 50 by default).
WindowPlace ReadSettingsFile();

// Writes the option values and the main window's place in one write of the
// file. Does nothing when the folder Env is missing; a failing write throws
// Exception("<path> に書き込めません") and leaves the file as it was. A text
// that one line cannot hold (a line break, NUL) is left out, so its key keeps
// the value stored before; the keys left out are returned.
std::vector<std::string> WriteSettingsFile(const WindowPlace& mainWindow);

// The one message that names the values left out by WriteSettingsFile.
std::string KeptValuesMessage(const std::vector<std::string>& keys);
