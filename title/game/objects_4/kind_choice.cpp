// A requested object kind at a position turned into a record-pool request or a created object;
// the generic kind resolved by a random draw, some kinds with a drawn secondary ID and amount.
#include "runtime/core/guest.h"
#include "runtime/core/guest_string_ops.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

namespace KindChoice {
// Modes 0 to 2 replace this kind by a draw. In another mode it stays as it is and goes to the
// creator at the end of the kind chain.
inline constexpr uint32_t kGeneric = 0x50000006;
inline constexpr uint32_t kKindE = 0x5000000E;
inline constexpr uint32_t kKindF = 0x5000000F;
inline constexpr uint32_t kKind11 = 0x50000011;
inline constexpr uint32_t kKind12 = 0x50000012;
inline constexpr uint32_t kKind18 = 0x50000018;
inline constexpr uint32_t kKind1B = 0x5000001B;
inline constexpr uint32_t kSecond14 = 0x51000014;
inline constexpr uint32_t kSecond1B = 0x5100001B;
inline constexpr uint32_t kSecond1C = 0x5100001C;
inline constexpr uint32_t kSecond18 = 0x51000018;
inline constexpr uint16_t kModeOneFlags = 172;
// The bits of the float 6.2831855, two pi, kept as an integer so that a plain word store writes
// them.
inline constexpr uint32_t kFullTurnBits = 0x40C90FDB;
}  // namespace KindChoice

// The record-pool request.
namespace PoolRequest {
inline constexpr uint32_t kPosition = 0;   // Vec4
inline constexpr uint32_t kWord32 = 32;    // f32
inline constexpr uint32_t kScaleA = 36;    // f32
inline constexpr uint32_t kScale = 40;     // f32
inline constexpr uint32_t kScaleB = 44;    // f32
inline constexpr uint32_t kValue = 48;
inline constexpr uint32_t kAngleRange = 52;  // f32
inline constexpr uint32_t kWord56 = 56;    // f32
inline constexpr uint32_t kSecondId = 60;
inline constexpr uint32_t kAmount = 64;    // u16
inline constexpr uint32_t kFlags = 66;     // u16
// 17 words. The size has to stay a multiple of 4 because the request is cleared word by word;
// bytes 16 to 31 have no name here and stay zero.
inline constexpr uint32_t kSize = 68;
}  // namespace PoolRequest

namespace KC = KindChoice;

}  // namespace

// cdecl (x, y, z, w, kind, mode, value): EAX = the pool's or the creator's answer, AL = 0 when
// the draw cancels.
GUEST_FUNCTION(0x61360, RandomDirectionAndIdChoice) {
  // The position is carried as raw words, so the floats reach the request or the creator bit for
  // bit.
  uint32_t pos[4] = {c.arg(0), c.arg(1), c.arg(2), c.arg(3)};
  uint32_t kind = c.arg(4);
  int32_t mode = static_cast<int32_t>(c.arg(5));
  uint32_t value = c.arg(6);
  // Takes one number from the game's random sequence and reduces it, unsigned, to 0..99; 175
  // becomes 75. Each call advances the sequence, so the count and order of draws matter.
  auto draw = [&](uint32_t ret) {
    c.icall_this(ret, guest_addr::Random_Int, guest_data::GameRandomSeed);
    return c.g_eax % 100u;
  };
  float scale = 1.5f;
  uint32_t second = 0;
  uint32_t amount = 0;
  if (kind == KC::kGeneric) {
    if (mode == 0) {
      kind = draw(site(1)) < 75 ? KC::kKind11 : KC::kKind12;
    } else if (mode == 1) {
      uint32_t r = draw(site(2));
      // Four equal quarters: 99 gives 0x0E, 50 gives 0x0F, 30 gives 0x11 and 24 gives 0x12.
      kind = r >= 75 ? KC::kKindE : r >= 50 ? KC::kKindF : r >= 25 ? KC::kKind11 : KC::kKind12;
    } else if (mode == 2) {
      uint32_t r = draw(site(3));
      kind = r >= 75 ? KC::kKind1B : r >= 50 ? KC::kKind12 : KC::kKind11;
    }
  }
  // This tests the resolved kind, so a generic request in mode 1 that became 0x11 draws a second
  // time below.
  if (kind == KC::kKind11) {
    if (mode == 1) {
      uint32_t r = draw(site(4));
      // Of the hundred values, 95..99 give 25 of one secondary, 80..94 give 5 of another, 5..79
      // give 1 of a third, and 0..4 cancel the request.
      if (r >= 95) {
        second = KC::kSecond14;
        amount = 25;
      } else if (r >= 80) {
        second = KC::kSecond1C;
        amount = 5;
      } else if (r >= 5) {
        second = KC::kSecond1B;
        amount = 1;
      } else {
        // Just AL is cleared, so a caller has to test the low byte and not the whole of EAX.
        c.set_al(0);
        c.ret(0);
        return;
      }
      scale = 0.0f;
    } else {
      amount = 25;
    }
  } else if (kind == KC::kKind12) {
    amount = 50;
    if (mode == 1) scale = 5.0f;
  } else if (kind == KC::kKind18) {
    amount = 100;
    second = KC::kSecond18;
  } else {
    c.icall_cdecl(site(5), guest_addr::Pickup_CreateForDropId, kind, pos[0], pos[1], pos[2], pos[3]);
    c.ret(0);
    return;
  }
  {
    // The request lives on the guest stack. Its block closes before the final ret, so the space is
    // given back before the return address is taken.
    GuestLocal req(c, PoolRequest::kSize);
    guest_fill32(req.addr(), 0, PoolRequest::kSize / 4);
    for (uint32_t i = 0; i < 4; ++i) st32(req + PoolRequest::kPosition + 4 * i, pos[i]);
    double s = static_cast<double>(scale);
    stf32(req + PoolRequest::kWord32, 0.0f);
    // With a scale of 1.5 and factors of 0.3 and 0.5, the two derived scales come out as 0.45 and
    // 0.75.
    stf32(req + PoolRequest::kScaleA,
          static_cast<float>(c.fprec(s * static_cast<double>(ldf32(guest_data::FloatThreeTenths)))));
    stf32(req + PoolRequest::kScale, scale);
    stf32(req + PoolRequest::kScaleB, static_cast<float>(c.fprec(s * static_cast<double>(ldf32(guest_data::FloatHalf)))));
    st32(req + PoolRequest::kValue, value);
    st32(req + PoolRequest::kAngleRange, KC::kFullTurnBits);
    stf32(req + PoolRequest::kWord56, 0.0f);
    st32(req + PoolRequest::kSecondId, second);
    st16(req + PoolRequest::kAmount, static_cast<uint16_t>(amount));
    st16(req + PoolRequest::kFlags, mode == 1 ? KC::kModeOneFlags : 0);
    // The pool's answer stays in EAX and becomes this function's own result.
    c.icall_this(site(6), guest_addr::RecordPool_Add, guest_data::RecordPool, req.addr());
  }
  c.ret(0);
}
