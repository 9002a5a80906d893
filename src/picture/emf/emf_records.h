/*
 * Names the fixed numbers of the Enhanced Metafile format that the player compares against record
 * fields. These include record type codes, the header signature, the stock-object flag, map modes,
 * clip combination modes, background and fill modes, text alignment and ExtTextOut option bits,
 * and raster operations. Every value is a uint32_t so it can be compared with a 32-bit field as
 * read.
 */
#pragma once
// Record types and constants of the Enhanced Metafile format used by the player.
#include <cstdint>

namespace emf {

// Values of each record's type field. The codes are not contiguous: numbers without an entry here,
// such as 13 or 16, have no name.
enum RecordType : uint32_t {
    kHeader = 1,
    kPolyBezier = 2,
    kPolygon = 3,
    kPolyline = 4,
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetWindowExtEx = 9,
    kSetWindowOrgEx = 10,
    kSetViewportExtEx = 11,
    kSetViewportOrgEx = 12,
    kEof = 14,
    kSetPixelV = 15,
    kSetMapMode = 17,
    kSetBkMode = 18,
    kSetPolyFillMode = 19,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kSetBkColor = 25,
    kMoveToEx = 27,
    kExcludeClipRect = 29,
    kIntersectClipRect = 30,
    kScaleViewportExtEx = 31,
    kScaleWindowExtEx = 32,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSetWorldTransform = 35,
    kModifyWorldTransform = 36,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrushIndirect = 39,
    kDeleteObject = 40,
    kEllipse = 42,
    kRectangle = 43,
    kRoundRect = 44,
    kArc = 45,
    kChord = 46,
    kPie = 47,
    kCreatePalette = 49,
    kLineTo = 54,
    kArcTo = 55,
    kPolyDraw = 56,
    kSetArcDirection = 57,
    kSetMiterLimit = 58,
    kBeginPath = 59,
    kEndPath = 60,
    kCloseFigure = 61,
    kFillPath = 62,
    kStrokeAndFillPath = 63,
    kStrokePath = 64,
    kSelectClipPath = 67,
    kAbortPath = 68,
    kExtSelectClipRgn = 75,
    kBitBlt = 76,
    kStretchBlt = 77,
    kSetDiBitsToDevice = 80,
    kStretchDiBits = 81,
    kExtCreateFontIndirectW = 82,
    kExtTextOutA = 83,
    kExtTextOutW = 84,
    kPolyBezier16 = 85,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolyBezierTo16 = 88,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kPolyDraw16 = 92,
    kCreateMonoBrush = 93,
    kCreateDibPatternBrushPt = 94,
    kExtCreatePen = 95,
    kAlphaBlend = 114,
    kGradientFill = 118,
};

// Compared as one 32-bit value with the header's signature field; in little-endian byte order its
// bytes spell the text in the comment.
inline constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
// An object index with this high bit set names a stock object rather than one created by a record;
// the remaining bits are the stock index.
inline constexpr uint32_t kStockObjectFlag = 0x80000000;

// Map modes.
enum MapMode : uint32_t {
    kMmText = 1, kMmLoMetric = 2, kMmHiMetric = 3, kMmLoEnglish = 4,
    kMmHiEnglish = 5, kMmTwips = 6, kMmIsotropic = 7, kMmAnisotropic = 8,
};

// Clip combination modes.
enum RegionMode : uint32_t { kRgnAnd = 1, kRgnOr = 2, kRgnXor = 3, kRgnDiff = 4, kRgnCopy = 5 };

// Background modes of SetBkMode; kWinding below is a SetPolyFillMode value.
inline constexpr uint32_t kTransparent = 1;
inline constexpr uint32_t kOpaque = 2;
inline constexpr uint32_t kWinding = 2;

// Text alignment and ExtTextOut options.
inline constexpr uint32_t kTaUpdateCp = 1;
inline constexpr uint32_t kTaRight = 2;
// Centre (6) contains the right bit (2): 6 & kTaRight is 2, so test for centre before right.
inline constexpr uint32_t kTaCenter = 6;
inline constexpr uint32_t kTaBottom = 8;
// Baseline (24) contains the bottom bit (8), so test for baseline before bottom.
inline constexpr uint32_t kTaBaseline = 24;
inline constexpr uint32_t kEtoOpaque = 0x0002;
inline constexpr uint32_t kEtoClipped = 0x0004;
inline constexpr uint32_t kEtoGlyphIndex = 0x0010;
inline constexpr uint32_t kEtoNoRect = 0x0100;
inline constexpr uint32_t kEtoPdy = 0x2000;

// Raster operations.
inline constexpr uint32_t kSrcCopy = 0x00CC0020;
inline constexpr uint32_t kSrcAnd = 0x008800C6;
inline constexpr uint32_t kSrcPaint = 0x00EE0086;
inline constexpr uint32_t kSrcInvert = 0x00660046;
inline constexpr uint32_t kNotSrcCopy = 0x00330008;
inline constexpr uint32_t kPatCopy = 0x00F00021;
inline constexpr uint32_t kBlackness = 0x00000042;
inline constexpr uint32_t kWhiteness = 0x00FF0062;

}  // namespace emf
