#pragma once
// The rename options as a test sets them; restored when the test ends.
#include <cstdint>
#include <string>

#include "settings/options.h"

class SavedOptions {
public:
    SavedOptions() : folder_(gFolder), moveDir_(gMoveDir), move_(gMove), subFolder_(gSubFolder) {}
    ~SavedOptions()
    {
        gFolder = folder_;
        gMoveDir = moveDir_;
        gMove = move_;
        gSubFolder = subFolder_;
    }
    SavedOptions(const SavedOptions&) = delete;
    SavedOptions& operator=(const SavedOptions&) = delete;

private:
    std::string folder_, moveDir_;
    int32_t move_;
    bool subFolder_;
};
