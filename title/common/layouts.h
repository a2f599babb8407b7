// Small records that the layouts of every library are built from: a vector of four floats, a 4x4
// float matrix, a pair of words and a screen rectangle. Use them for the fields of such a record
// inside a bigger one: ld32(self + MenuScreen::kLayoutPairA + WordPair::kSecond).
#pragma once

#include <cstdint>

// Four floats {x, y, z, w} (a position, a direction, a quaternion, a colour).
namespace Vec4 {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kW = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace Vec4

// A 4x4 float matrix, row after row; the fourth row is the translation.
namespace Matrix4 {
inline constexpr uint32_t kRowSize = 16;
inline constexpr uint32_t kTranslation = 48;
inline constexpr uint32_t kSize = 64;
// The byte offset of element (row, col).
inline constexpr uint32_t element(uint32_t row, uint32_t col) { return kRowSize * row + 4 * col; }
}  // namespace Matrix4

// A triangle as the closest-point and contact routines take it: a corner and the two edges from
// it, each four floats (a point of the triangle is corner + s x edge0 + t x edge1).
namespace Triangle {
inline constexpr uint32_t kCorner = 0;
inline constexpr uint32_t kEdge0 = 16;
inline constexpr uint32_t kEdge1 = 32;
inline constexpr uint32_t kSize = 48;
}  // namespace Triangle

// Two 32-bit words (a list's head and tail, a key and its value, two halves of an argument).
namespace WordPair {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kSecond = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace WordPair

// The word before the first element of an array allocated with its element constructors: the
// element count; the block begins there.
namespace ArrayCookie {
inline constexpr uint32_t kCount = 0;  // from the block's start
inline constexpr uint32_t kSize = 4;   // the first element follows
}  // namespace ArrayCookie

// A screen rectangle {x, y, width, height} of four 32-bit words: the renderer's screen rectangle,
// a console's or a screen item's rectangle, the rectangles that screen routines fill in.
namespace ViewRect {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kWidth = 8;
inline constexpr uint32_t kHeight = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace ViewRect
