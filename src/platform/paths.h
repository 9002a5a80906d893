#pragma once
// Where the program lives: the executable's folder, or for an installed copy
// the user's configuration folder, holds Env and its files.
#include <string>

// Full path of the running executable (/proc/self/exe).
std::string ExePath();
// Folder of the executable, ending in "/". Tests may move it elsewhere.
std::string ExeDir();
void SetExeDirForTesting(const std::string& dirWithSlash);

// Where Env lives. The portable build keeps it beside the executable; an
// installed copy cannot write there, so its executable is built to choose
// the user's configuration folder at start (main() calls SetEnvPlace).
enum class EnvPlace { BesideExecutable, UserConfig };
void SetEnvPlace(EnvPlace place);
EnvPlace CurrentEnvPlace();

// The folder that holds Env, ending in "/": ExeDir(), or UserConfigDir()
// followed by "Kaltemor/". When no home folder can be found at all, the
// executable's folder is used, so the missing Env is reported as usual.
std::string EnvParentDir();

// The user's configuration folder by the XDG rules, ending in "/":
// $XDG_CONFIG_HOME when it is an absolute path, else the home folder
// followed by ".config/" (home: $HOME, else the password database);
// empty when there is no home folder either.
std::string UserConfigDir(const char* xdgConfigHome, const char* home);

// The application title from an executable path: the file name without its
// folder and without anything from its first "." on, every character after
// the first in lower case ("/x/KALTEMOR.bin" -> "Kaltemor").
std::string TitleFromExePath(const std::string& path);
// The title of this process (from ExePath()).
std::string ApplicationTitle();
