/*
 * Defines the shared option values, which start empty, zero or false.
 */
#include "settings/options.h"

std::string gFolder;
std::string gMask;
std::string gMoveDir;
int32_t gMove = 0;
bool gSubFolder = false;
int32_t vTop = 0;
int32_t vLeft = 0;
int32_t vWidth = 0;
int32_t vHeight = 0;
