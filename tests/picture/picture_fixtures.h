#pragma once
// Small metafile and icon files written byte by byte.
#include <cstdint>
#include <initializer_list>
#include <string>

// One WMF record: its size in 16-bit words, the function number, the words,
// then `raw` padded to a whole word.
std::string WmfRecord(int function, std::initializer_list<int> words, const std::string& raw = {});
// A placeable WMF of width x height pixels at 96 dpi whose window has the
// same extent, holding `records` and the closing EOF record.
std::string BuildWmf(int width, int height, const std::string& records);

// A placeable WMF of width x height pixels at 96 dpi whose window has the same
// extent, filling the rectangle [left, right) x [top, bottom) with `colour`
// (0xRRGGBB) and no outline.
std::string BuildWmfWithRectangle(int width, int height, int left, int top, int right, int bottom, uint32_t colour);

// An ICO file holding one 32-bit icon of one opaque colour.
std::string BuildIco(int size, uint32_t colour);

// An EMF of width x height pixels (10 pixels per millimetre on its reference
// device) filled with `colour` by one rectangle without outline.
std::string BuildEmfFilled(int width, int height, uint32_t colour);
