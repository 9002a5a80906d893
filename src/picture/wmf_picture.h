#pragma once
// Windows metafiles (WMF, with or without the placeable header) drawn with libwmf.
#include <string>

#include <QImage>

// The metafile drawn at its own size (96 dpi) on white; throws
// Exception("メタファイルが不正です") when libwmf cannot read or draw it.
QImage RenderWmf(const std::string& data);
