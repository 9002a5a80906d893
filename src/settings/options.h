#pragma once
// Process-wide option values, shared and unguarded; all on the UI thread.
#include <cstdint>
#include <string>

extern std::string gFolder;    // last listed folder + "/"; not stored
extern std::string gMask;
extern std::string gMoveDir;
extern int32_t gMove;          // exactly 1 means move into gMoveDir
extern bool gSubFolder;
extern int32_t vTop;
extern int32_t vLeft;
extern int32_t vWidth;
extern int32_t vHeight;
