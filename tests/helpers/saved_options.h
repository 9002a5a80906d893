#pragma once
// Every option value as a test found it; restored when the test ends, so a
// test that sets one leaves none behind for the next.
#include <cstdint>
#include <string>

#include "settings/options.h"

class SavedOptions {
public:
    SavedOptions()
        : folder_(gFolder), mask_(gMask), moveDir_(gMoveDir), move_(gMove), subFolder_(gSubFolder),
          top_(vTop), left_(vLeft), width_(vWidth), height_(vHeight)
    {
    }
    ~SavedOptions()
    {
        gFolder = folder_;
        gMask = mask_;
        gMoveDir = moveDir_;
        gMove = move_;
        gSubFolder = subFolder_;
        vTop = top_;
        vLeft = left_;
        vWidth = width_;
        vHeight = height_;
    }
    SavedOptions(const SavedOptions&) = delete;
    SavedOptions& operator=(const SavedOptions&) = delete;

private:
    std::string folder_, mask_, moveDir_;
    int32_t move_;
    bool subFolder_;
    int32_t top_, left_, width_, height_;
};
