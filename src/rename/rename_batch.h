#pragma once
// The "リネーム" batch: every listed file gets a name after its shooting date.
#include <string>
#include <vector>

#include "exif/exif_info.h"
#include "platform/filesystem.h"

// Renames the listed files (bare names in gFolder) after their EXIF shooting
// dates, moving them into gMoveDir when gMove is 1 and into one folder per day
// when gSubFolder is set. Never replaces a file. Reports through ShowMessage.
// True after a complete pass (the caller then lists anew and says so); false
// when it ended early. An error thrown while a file is read passes through.
bool RunRenameBatch(const std::vector<std::string>& entries, TExifInfo& exif,
                    FileSystem& fs = RealFileSystem());

// The name stem of a date text: blanks become "-", colons go.
std::string NameStem(const std::string& dateText);

// The n-th candidate name of a stem: stem.jpg, then stem(1).jpg, stem(2).jpg ...
std::string CandidateName(const std::string& stem, unsigned long long n);
