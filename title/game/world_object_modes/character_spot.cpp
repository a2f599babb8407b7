// The eight spots around the active character, shaped by the current camera and the character's
// state, and the companion placed at a random one of them.
#include <array>
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// A spot pair: the offset angle and the elevation angle, as bit patterns of f32 radians.
struct SpotPair {
  // Added to the character's yaw before the sine and cosine are taken.
  uint32_t offset;
  // Only its cosine is used, and only for the height; it does not shorten the horizontal reach. In
  // the standard form a larger angle gives a smaller y offset: 1.2 cos(0.25 pi) is about 0.85, 1.2
  // cos(0.35 pi) about 0.54.
  uint32_t elevation;
};
constexpr uint32_t kQuarterPi = 0x3F490FDB;
constexpr uint32_t kPoint35Pi = 0x3F8CBE4C;
constexpr uint32_t kPoint15Pi = 0x3EF1463B;
// Row 0 serves index 0 directly; rows 1 to 6 line up with kSpotCaseOffsets, one place further on,
// so the two arrays must be changed together.
constexpr std::array<SpotPair, 7> kSpotPairs = {{
    {0xBF71463B, kQuarterPi},  // -0.3 pi
    {0x3F71463B, kQuarterPi},  // 0.3 pi
    {0xBF71463B, kPoint35Pi},
    {0x3F71463B, kPoint35Pi},
    {0x3EA0D97C, kQuarterPi},  // 0.1 pi
    {0xBF20D97C, kPoint15Pi},  // -0.2 pi
    {0x00000000, kPoint35Pi},
}};
// The six case bodies of pairs 1..6, by their offsets in the routine.
constexpr std::array<uint32_t, 6> kSpotCaseOffsets = {0x17, 0x20, 0x31, 0x42, 0x4B, 0x5C};
constexpr uint32_t kSpotIndexMask = 7;
constexpr uint32_t kSpotRadiusBits = 0x3F99999A;  // 1.2
constexpr float kSpotCameraRadius = 3.0f;
constexpr int32_t kSpotCameraType = 3;
constexpr float kSpotCloseDistance = 2.0f;
// An index into the character's virtual table, not a byte offset.
constexpr uint32_t kSpotSlotNear = 140;
constexpr uint32_t kSpotKindTall = 2;
constexpr uint32_t kSpotKindFour = 4;
constexpr uint32_t kSpotState17 = 17;
constexpr uint32_t kSpotState18 = 18;
constexpr uint32_t kSpotState49 = 49;
constexpr uint32_t kSpotState49Animation = 0x0900008A;

float spot_f32(double v) { return static_cast<float>(v); }
float spot_bits(uint32_t bits) { return std::bit_cast<float>(bits); }

// Chooses the close form: kind 1, 7 or 8 in state 17 or 18, or in state 49 while the scene object
// plays one particular animation. A zero character answers false before anything is read through
// it.
bool spot_close_form(uint32_t ch) {
  if (ch == 0) return false;
  uint32_t kind = ld32(ch + CharacterObject::kKind);
  if (kind != 1 && kind != 7 && kind != 8) return false;
  uint32_t state = ld32(ch + CharacterObject::kState);
  if (state == kSpotState17 || state == kSpotState18) return true;
  return state == kSpotState49 &&
         ld32(ld32(ch + CharacterObject::kSceneObject) + CharacterScene::kAnimationId) ==
             kSpotState49Animation;
}

}  // namespace

// thiscall (out, index), pops 8 -> EAX = out. `this` is not used.
GUEST_FUNCTION(0x09C050, ComputeSpotAroundActiveCharacter) {
  uint32_t out = c.arg(0);
  uint32_t i = c.arg(1) & kSpotIndexMask;
  SpotPair pair = kSpotPairs[0];
  if (i != 0) {
    // Indices 1 to 7 go through seven table entries but only six bodies are known, so two indices
    // may share one; in the test's table index 7 repeats pair 1.
    uint32_t target = ld32(guest_data::ComputeSpotAroundActiveCharacter_JumpTable + 4 * (i - 1));
    bool known = false;
    for (uint32_t k = 0; k < kSpotCaseOffsets.size(); ++k) {
      if (target == guest_addr::ComputeSpotAroundActiveCharacter + kSpotCaseOffsets[k]) {
        pair = kSpotPairs[k + 1];
        known = true;
      }
    }
    if (!known) {
      // An unknown body is jumped to instead of being given a pair; out is still untouched here.
      c.ijump(target, 8);
      return;
    }
  }
  uint32_t ch_scene = ld32(guest_data::ActiveCharacterSceneObject);
  float base = ldf32(ch_scene + CharacterScene::kYaw);
  float r = spot_bits(kSpotRadiusBits);
  float a = spot_bits(pair.offset);
  float m = spot_bits(pair.elevation);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  // A camera of this type replaces yaw, radius and both angles, so the index no longer affects the
  // spot.
  if (camera != 0 && lds32(camera + CompanionCamera::kType) == kSpotCameraType) {
    base = ldf32(camera + CompanionCamera::kAngle);
    r = kSpotCameraRadius;
    m = spot_bits(kPoint35Pi);
    a = 0.0f;
  }
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) {
    // The elevation becomes 0.15 pi only if the slot answers true for 0 and false for 1. This
    // follows the camera override, so it applies to that elevation as well.
    c.vcall(site(1), ch, kSpotSlotNear, 0u);
    if (c.al() != 0) {
      c.vcall(site(2), ld32(guest_data::ActiveCharacter), kSpotSlotNear, 1u);
      if (c.al() == 0) m = spot_bits(kPoint15Pi);
    }
  }
  // Read again because the virtual calls above may have changed the active character.
  ch = ld32(guest_data::ActiveCharacter);
  double hx;
  double hz;
  double v;
  c.fpush(m);
  x87_op_fcos(c);
  double cos_m = c.fpop();
  if (spot_close_form(ch)) {
    // No half turn is added here, so this form lands on the opposite side of the character from
    // the standard one. The radius r is not used, not even the camera's.
    c.fpush(c.fprec(static_cast<double>(base) + a));
    x87_op_fsincos(c);
    // The sine and cosine instruction leaves the cosine on top of the stack, so it must be popped
    // first.
    double cos_u = c.fpop();
    double sin_u = c.fpop();
    hx = c.fprec_mul(kSpotCloseDistance, sin_u);
    hz = c.fprec_mul(kSpotCloseDistance, cos_u);
    // Positive, and subtracted from y below, so the spot sits lower than the character's position
    // when the factor is positive; the standard form's v is negative and raises it.
    v = c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2F6B50)), cos_m);
  } else {
    // The added pi cancels the subtraction at the end: p - r sin(h + pi) equals p + r sin(h).
    c.fpush(c.fprec(c.fprec(static_cast<double>(base) + a) + ldf32(guest_data::FloatPi)));
    x87_op_fsincos(c);
    double cos_h = c.fpop();
    double sin_h = c.fpop();
    hx = c.fprec_mul(static_cast<double>(r), sin_h);
    hz = c.fprec_mul(static_cast<double>(r), cos_h);
    v = -c.fprec_mul(static_cast<double>(r), cos_m);
  }
  // Kind 2 adds three to the final y and kind 4 adds one. Neither kind can take the close form, so
  // this only adjusts the standard one.
  uint32_t kind = ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kKind);
  if (kind == kSpotKindTall) {
    v = c.fprec(v - ldf32(guest_data::FloatThree));
  } else if (kind == kSpotKindFour) {
    v = c.fprec(v - ldf32(guest_data::FloatOne));
  }
  GuestVec4 p{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition};
  GuestVec4 o{out};
  o.set(0, spot_f32(c.fprec(static_cast<double>(p.get(0)) - hx)));
  o.set(1, spot_f32(c.fprec(static_cast<double>(p.get(1)) - v)));
  o.set(2, spot_f32(c.fprec(static_cast<double>(p.get(2)) - hz)));
  // Copied as a raw word, so w keeps its exact bits.
  st32(o.at(3), ld32(p.at(3)));
  c.g_eax = out;
  c.ret(8);
}

// thiscall on the companion: a random spot index (kept in +1200) and the companion put there.
GUEST_FUNCTION(0x09D830, PlaceCompanionAtRandomSpot) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
  // The low three bits pick one of the eight indices: 0x1234567D gives 5.
  uint32_t k = c.g_eax & kSpotIndexMask;
  st32(self + ThirteenModeObject::kSpotBits, k);
  {
    // The spot is computed into guest memory because the callee writes through a guest address; it
    // is copied to the scene object before the block ends.
    GuestLocal spot(c, 16, 4);
    c.call_this(site(2), ComputeSpotAroundActiveCharacter, self, spot.addr(), k);
    uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
    GuestVec4{scene + SceneObjectApi::kPosition}.copy_from(GuestVec4{spot.addr()});
    // Cleared once the new position, w included, is in place.
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  c.ret(0);
}
