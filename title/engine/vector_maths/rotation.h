// Angles, quaternions, Euler angles and matrices: the title image's constants and the guest
// addresses of the routines' bodies.
#pragma once

#include <cstdint>

// Title-image constants.
inline constexpr uint32_t kAngleZero = 0x2EE790;           // float 0.0
inline constexpr uint32_t kAngleTurn = 0x2F0DA8;           // float 2 pi
inline constexpr uint32_t kAngleTurnDouble = 0x2F6190;     // double 2 pi, the divisor of the remainder
inline constexpr uint32_t kAngleHalfTurn = 0x2F6198;       // float pi
inline constexpr uint32_t kAngleMinusHalfTurn = 0x2FC2A0;  // float -pi
inline constexpr uint32_t kHalfFactor = 0x2EE91C;          // float 0.5, the half-angle factor
inline constexpr uint32_t kFloatOne = 0x2EF21C;            // float 1.0
inline constexpr uint32_t kFloatMinusOne = 0x2F0A04;       // float -1.0
inline constexpr uint32_t kFloatTwo = 0x2F2088;            // float 2.0
inline constexpr uint32_t kSlerpMinSine = 0x33A558;        // float: smallest sine that interpolates
inline constexpr uint32_t kHalfPiPlus = 0x2F6188;          // float +pi/2
inline constexpr uint32_t kHalfPiMinus = 0x2F618C;         // float -pi/2

// The jump table of QuatFromEuler: seven guest addresses, entry (order - 1) for orders 1 to 7.
inline constexpr uint32_t kRotationOrderTable = 0x20069C;

// The conversion bodies the table names.
inline constexpr uint32_t kQuatBodyAxisAngle = 0x200119;
inline constexpr uint32_t kQuatBodyXYZ = 0x200196;
inline constexpr uint32_t kQuatBodyXZY = 0x20026B;
inline constexpr uint32_t kQuatBodyYXZ = 0x200319;
inline constexpr uint32_t kQuatBodyYZX = 0x2003EE;
inline constexpr uint32_t kQuatBodyZXY = 0x2004C3;
inline constexpr uint32_t kQuatBodyZYX = 0x200598;

// Routines of other libraries these call.
inline constexpr uint32_t kCrtFmod = 0x2747EE;      // x87 remainder: dividend, divisor -> ST0
inline constexpr uint32_t kCrtAsin = 0x27481C;      // ST0 -> arcsine of ST0
inline constexpr uint32_t kMatrixToQuat = 0x207780;  // thiscall out quaternion, (matrix*)
