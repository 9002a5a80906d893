#pragma once
// Lists a folder for the main window: sets gFolder and gMask, shows the
// hourglass meanwhile and reports a failed search in an error box.
#include <string>
#include <vector>

// The sorted names of the files in Folder matching Mask. gFolder becomes
// Folder + "/" (also when it already ends in one). Names found before a
// failure are returned.
std::vector<std::string> ListFiles(const std::string& Folder, const std::string& Mask);
