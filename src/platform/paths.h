#pragma once
// Where the program lives: the executable's folder holds Env and its files.
#include <string>

// Full path of the running executable (/proc/self/exe).
std::string ExePath();
// Folder of the executable, ending in "/". Tests may move it elsewhere.
std::string ExeDir();
void SetExeDirForTesting(const std::string& dirWithSlash);

// The application title from an executable path: the file name without its
// folder and without anything from its first "." on, every character after
// the first in lower case ("/x/KALTEMOR.bin" -> "Kaltemor").
std::string TitleFromExePath(const std::string& path);
// The title of this process (from ExePath()).
std::string ApplicationTitle();
