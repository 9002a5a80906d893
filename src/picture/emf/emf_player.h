#pragma once
// A player for Enhanced Metafiles (EMF) drawing through QPainter.
#include <optional>
#include <string_view>

#include <QImage>
#include <QRectF>
#include <QSize>

class QPainter;

// The text of the Exception thrown for data that is not a playable metafile.
inline constexpr const char* kEmfInvalidMessage = "メタファイルが不正です";
// The text thrown when the picture's pixels cannot be allocated.
inline constexpr const char* kEmfNoMemoryMessage = "メタファイルを描画するためのメモリが足りません";

// Neither side of a rendered picture exceeds this many pixels.
inline constexpr int kEmfMaxSide = 8192;

// True when the data starts with an EMR_HEADER record carrying the " EMF" signature.
bool IsEmf(std::string_view data);

// The picture's own pixel size: the header's frame (0.01 mm) converted through the
// reference device's pixels per millimetre, or the bounds when the frame is unusable.
// A size beyond kEmfMaxSide is scaled down with its proportions kept, so the
// result is exactly what RenderEmf draws. Empty for non-EMF data or no usable size.
std::optional<QSize> EmfPictureSize(std::string_view data);

// Draws the picture at EmfPictureSize on a white background.
// Throws Exception(kEmfInvalidMessage) when the data is not a metafile with a size,
// Exception(kEmfNoMemoryMessage) when the image cannot be allocated.
QImage RenderEmf(std::string_view data);

// Plays the records into any painter, mapping the header's frame onto target.
// Data that is not EMF draws nothing. The painter's state is left as it was.
void PlayEmf(std::string_view data, QPainter& painter, const QRectF& target);
