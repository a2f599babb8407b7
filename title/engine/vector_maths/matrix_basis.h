// Guest addresses used by the rotation-record dispatcher and the look-at bases.
#pragma once

#include <cstdint>

// Jump table of RotationToEuler in the title image: eight case entries, modes 0 to 7.
inline constexpr uint32_t kRotationToEulerTable = 0x2010EC;

// The conversion routines it dispatches to.
inline constexpr uint32_t kRecordMatrixToQuat = 0x207780;
inline constexpr uint32_t kRecordAxisAngle = 0x208050;
inline constexpr uint32_t kRecordEulerZYX = 0x200B10;
inline constexpr uint32_t kRecordEulerYZX = 0x200BF0;
inline constexpr uint32_t kRecordEulerZXY = 0x200CF0;
inline constexpr uint32_t kRecordEulerXZY = 0x200DD0;
inline constexpr uint32_t kRecordEulerYXZ = 0x200EB0;
inline constexpr uint32_t kRecordEulerXYZ = 0x200F90;

// Title-image floats of the bases: the unit numerator, the length epsilon, the parallel threshold
// and the lower bound of the squared lengths of the second and third rows.
inline constexpr uint32_t kBasisOne = 0x2EF21C;
inline constexpr uint32_t kBasisEpsilon = 0x2F0398;
inline constexpr uint32_t kBasisParallel = 0x31D7D4;
inline constexpr uint32_t kBasisZeroBound = 0x2EE790;
