// Test support for the two rocking routines (the path shuttle's and the ride platform's): the
// rates they read and their results for two frame counts at both precisions, and for a frame
// count with its top bit set.
#pragma once

#include <cstdint>

#include "runtime/core/guest_memory.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace rock_test_support {

// t = n x 0.0123 keeps every argument of the sine and cosine below pi/4 for the frame counts below.
inline void put_rock_rates() {
  stf32(guest_data::Float_2F0AA4, 0.0123f);
  stf32(guest_data::FloatHalf, 0.5f);
  stf32(guest_data::PortalFadeScale, 1.7f);
  stf32(guest_data::FloatThousandth, 0.001f);
  stf32(guest_data::Float_2F3880, 1.3f);
  stf32(guest_data::Float_2F61A0, 0.7f);
  stf32(guest_data::FloatTenth, 0.1f);
  stf32(guest_data::Float_2F387C, 0.37f);
}

// Worked out with exact fractions, each step rounded to 53 or 24 bits, the sine and cosine the C
// library's and the stores rounded to float: rock x, y, z, then the turn's x (the shuttle's only)
// and z.
struct RockCase {
  uint16_t cw;
  uint32_t counter;
  uint32_t rock[3];
  uint32_t turn_x, turn_z;
};
inline constexpr RockCase kRockCases[] = {
    {0x037F, 24, {0x3EC1A4D0u, 0x3E9AE9BDu, 0x3A65D246u}, 0x3DDC74BEu, 0x3A81A598u},
    {0x007F, 24, {0x3EC1A4D0u, 0x3E9AE9BCu, 0x3A65D246u}, 0x3DDC74BEu, 0x3A81A598u},
    {0x037F, 25, {0x3EC97632u, 0x3E9F134Eu, 0x3A632271u}, 0x3DE55B3Du, 0x3A81869Eu},
    {0x007F, 25, {0x3EC97633u, 0x3E9F134Eu, 0x3A632271u}, 0x3DE55B3Eu, 0x3A81869Eu},
};

// The frame count 0x80000081 has its top bit set: unsigned it is 2^31 + 129, loaded as 2^31 + 256
// at 24 bits. Times the rate 3 x 2^40, t passes 2^63, where the sine and cosine leave their
// operand as it is, so rock x (amplitude 1) is t as stored: 3 x 2^40 x (2^31 + 129) rounded to
// float at 0x037F, the 24-bit product of 3 x 2^40 and 2^31 + 256 at 0x007F, worked out exactly.
inline constexpr uint32_t kTopBitCounter = 0x80000081u;
inline void put_top_bit_rock_rates() {
  put_rock_rates();
  stf32(guest_data::Float_2F0AA4, 3298534883328.0f);  // 3 x 2^40
  stf32(guest_data::Float_2F3880, 1.0f);
  stf32(guest_data::FloatTwoPow32, 4294967296.0f);
}
struct TopBitRockCase {
  uint16_t cw;
  uint32_t rock_x;
};
inline constexpr TopBitRockCase kTopBitRockCases[] = {{0x037F, 0x63C00001u}, {0x007F, 0x63C00002u}};

}  // namespace rock_test_support
