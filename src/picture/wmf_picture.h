#pragma once
// Windows metafiles (WMF, with or without the placeable header). libwmf draws
// them in a helper process, kaltemor-wmf, found beside the running
// executable: libwmf crashes, loops and grows without bound on hostile files,
// and none of that may reach the program.
#include <chrono>
#include <string>

#include <QImage>

// The metafile drawn at its own size (96 dpi) on white; throws
// Exception("メタファイルが不正です") for any failure of the helper: data
// libwmf cannot read or draw, a crash, more than the time or memory allowed,
// a helper that cannot be started.
QImage RenderWmf(const std::string& data);

// How long the helper may take (3 s): also its CPU time, in whole seconds
// rounded up. The fuzz target shortens it below its own per-input limit.
void SetWmfTimeLimit(std::chrono::milliseconds limit);
