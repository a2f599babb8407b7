// The model record's path transfers (on to a connected path at an end, sideways on to a
// neighbouring path) and the start of its jump.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_d/character_d.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_character_f_states.h"

namespace {

// Widens to double so that the caller's arithmetic is rounded by fprec and not by float
// operations.
double character_d_pt(uint32_t at) { return static_cast<double>(ldf32(at)); }

// Both bounds are exclusive and the sign is dropped, so callers test the side themselves. With
// bounds 0.5 and 2.5, a steer of 1.0 or -1.0 is inside, while 0.5, 2.5 and -3.0 are outside; a NaN
// is outside too.
bool character_d_in_steer_window(float steer) {
  float a = std::fabs(steer);
  return a < ldf32(guest_data::Float_31D7D0) && a > ldf32(guest_data::FloatHalf);
}

// PathFollower_Step on a follower with a point by value and no object.
void character_d_pt_step(GuestContext& c, uint32_t ret, uint32_t follower, const uint32_t p[4]) {
  c.icall_this(ret, guest_addr::PathFollower_PlaceAtNearest, follower, p[0], p[1], p[2], p[3], 0u);
}

}  // namespace

// Leaves the current path at one of its ends for a path held in the record's slots, and answers in
// AL. The new follower is set to the point found for the published position and then advanced, so
// the order find, set, advance matters.
GUEST_FUNCTION(0x119BA0, CharacterDModelRecord_TakeConnectedPath) {
  uint32_t self = c.g_ecx;
  float steer = c.arg_f32(0);
  float advance = c.arg_f32(1);
  if (ld8(self + CharacterDModelRecord::kPathsLocked) != 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  c.icall_this(site(1), guest_addr::PathFollower_ReachedEitherEnd, ld32(self + CharacterDModelRecord::kFollower));
  // AL is already 0 here and serves as the answer.
  if (c.al() == 0) {
    c.ret(8);
    return;
  }
  // The default slot stands unless the steer is in the window and the slot on its side is filled.
  // A steer of 1.0 with an empty positive slot takes the default, never the negative one.
  uint32_t slot = CharacterDTransfer::kSlotDefault;
  float zero = ldf32(guest_data::FloatZero);
  uint32_t slots = self + CharacterDModelRecord::kPathSlots;
  if (character_d_in_steer_window(steer)) {
    if (steer > zero && ld32(slots + 4 * CharacterDTransfer::kSlotPositive) != CharacterDModelRecord::kNoPathId) {
      slot = CharacterDTransfer::kSlotPositive;
    } else if (steer < zero &&
               ld32(slots + 4 * CharacterDTransfer::kSlotNegative) != CharacterDModelRecord::kNoPathId) {
      slot = CharacterDTransfer::kSlotNegative;
    }
  }
  c.icall_this(site(2), guest_addr::CharacterDModelRecord_StartPath, self, ld32(slots + 4 * slot));
  // Read again because StartPath works on the record and may have changed its follower.
  uint32_t follower = ld32(self + CharacterDModelRecord::kFollower);
  // This exit comes before the slots are emptied, so a failed start keeps them for a later call.
  if (follower == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_this(site(3), guest_addr::PathFollower_FindPointForPosition, follower,
               self + CharacterDModelRecord::kPublished);
  // The result of the find call is taken straight from g_eax, so no other guest call may come
  // between the two.
  c.icall_this(site(4), guest_addr::PathFollower_SetPoint, follower, c.g_eax);
  c.icall_this(site(5), guest_addr::PathFollower_Advance, follower, advance, CharacterDTransfer::kAdvanceWord);
  // Every slot is emptied, not just the one taken, and only once the new path is in place.
  guest_fill32(slots, CharacterDModelRecord::kNoPathId, CharacterDModelRecord::kPathSlotCount);
  c.g_eax = 1;
  c.ret(8);
}

// Candidates are measured with a scratch follower on the guest stack, so the record keeps its own
// path until a winner is known. The winner must lie on the steered side, within the distance and
// angle limits, and be nearest to the old path point. EAX is 1 only if the record ends up with a
// follower on the new path.
GUEST_FUNCTION(0x11D260, CharacterDModelRecord_SwitchToSidePath) {
  uint32_t self = c.g_ecx;
  float steer = c.arg_f32(0);
  float advance = c.arg_f32(1);
  uint32_t follower = ld32(self + CharacterDModelRecord::kFollower);
  // Without a follower there is no path to leave.
  if (follower == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint32_t p[4];
  // Saved now, since every candidate is measured against this point and the record's follower may
  // be replaced before the offset is worked out.
  for (uint32_t k = 0; k < 4; ++k) p[k] = ld32(follower + PathFollower::kPoint + 4 * k);
  uint32_t item = ld32(follower + PathFollower::kItem);
  uint32_t record = item != 0 ? ld32(item + AssetRefCacheItem::kAsset) : 0;
  // The current id is the first word of the asset behind the follower's item; a zero at either
  // step leaves kNoPathId.
  uint32_t current = record != 0 ? ld32(record) : CharacterDModelRecord::kNoPathId;
  // An offset still beyond a tenth in x or a hundredth in z refuses the switch.
  if (std::fabs(ldf32(self + CharacterDModelRecord::kOffset + Vec4::kX)) > ldf32(guest_data::FloatTenth) ||
      std::fabs(ldf32(self + CharacterDModelRecord::kOffset + Vec4::kZ)) > ldf32(guest_data::FloatHundredth)) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  float zero = ldf32(guest_data::FloatZero);
  // Moving backwards swaps left and right, so a steer of -1.0 with a negative advance is handled
  // as 1.0.
  if (advance < zero) {
    steer = static_cast<float>(c.fprec(static_cast<double>(steer) * character_d_pt(guest_data::FloatMinusOne)));
  }
  if (!character_d_in_steer_window(steer)) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  // Linked only after the plain refusals, which can therefore return without any unwinding. From
  // here on, control has to reach the common cleanup at the end.
  uint32_t eh = guest_eh_link(c, guest_addr::CharacterDModelRecord_SwitchToSidePath_Unwind);
  GuestLocal local(c, PathFollower::kSize, 4);
  uint32_t g = local.addr();
  c.icall_this(site(1), guest_addr::AssetManager_GetSectionHeader, guest_data::AssetManager,
               CharacterDPathSection::kCurrentPackage);
  uint32_t header = c.g_eax;
  uint32_t best_bits = CharacterDPathSection::kFarthestBits;
  float best;
  std::memcpy(&best, &best_bits, 4);
  uint32_t best_id = CharacterDModelRecord::kNoPathId;
  c.icall_this(site(2), guest_addr::PathFollower_Construct, g);
  guest_eh_set_state(eh, 0);
  // The heading is atan2(x, z) of the velocity, 0 along +z, the same convention as phi below.
  c.fpush(character_d_pt(self + CharacterDModelRecord::kVelocity + Vec4::kX));
  c.fpush(character_d_pt(self + CharacterDModelRecord::kVelocity + Vec4::kZ));
  x87_op_fpatan(c);
  float theta = static_cast<float>(c.fpop());
  // Without a section there is nothing to search.
  uint32_t offset = header != 0 ? ld32(header + CharacterDPathSection::kTableOffset) : 0;
  uint32_t table = header + CharacterDPathSection::kTableOffset + offset;
  bool switched = false;
  if (offset != 0 && table != 0) {
    for (int32_t i = 0; i < static_cast<int32_t>(lds16(header + CharacterDPathSection::kCount)); ++i) {
      uint32_t r = table + static_cast<uint32_t>(i) * CharacterDPathSection::kEntrySize;
      if ((ld32(r + CharacterDPathSection::kEntryFlags) & CharacterDPathSection::kFlagMarked) == 0) continue;
      uint32_t id = ld32(r + CharacterDPathSection::kEntryId);
      if (id == current) continue;
      // The scratch follower is reused, so the reference taken for the previous candidate is given
      // back before Init binds the next. The last one is left to the Reset at the end.
      uint32_t held = ld32(g + PathFollower::kItem);
      if (held != 0) {
        c.icall_this(site(3), guest_addr::AssetRefCache_Release, guest_data::AssetRefCache,
                     ld32(held + AssetRefCacheItem::kId));
        st32(g + PathFollower::kItem, 0);
      }
      c.icall_this(site(4), guest_addr::PathFollower_Init, g, id, CharacterDTransfer::kFollowerFlags,
                   CharacterDTransfer::kFollowerStart);
      character_d_pt_step(c, site(5), g, p);
      double d[4];
      for (uint32_t k = 0; k < 4; ++k) {
        float pk;
        std::memcpy(&pk, &p[k], 4);
        // These differences are rounded to float first, and both the angle and the distance use
        // the rounded values.
        d[k] = static_cast<float>(
            c.fprec(character_d_pt(g + PathFollower::kPoint + 4 * k) - static_cast<double>(pk)));
      }
      c.fpush(d[0]);
      c.fpush(d[2]);
      x87_op_fpatan(c);
      float phi = static_cast<float>(c.fpop());
      c.icall_cdecl(site(6), guest_addr::AngleDifference, phi, theta);
      float delta = static_cast<float>(c.fpop());
      c.icall_cdecl(site(7), guest_addr::WrapAngle,
                    static_cast<float>(c.fprec(static_cast<double>(phi) - static_cast<double>(theta))));
      double omega = c.fpop();  // the side test reads it from the x87 stack
      // With theta 0, a path at x = -3 has phi of minus a quarter turn, so it suits a positive
      // steer. An omega of exactly 0 also counts for the positive side.
      bool side = (omega <= zero && steer > zero) || (omega > zero && steer < zero);
      double s = c.fprec(c.fprec(d[1] * d[1]) + c.fprec(d[2] * d[2]));
      s = c.fprec(s + c.fprec(d[3] * d[3]));
      s = c.fprec(s + c.fprec(d[0] * d[0]));
      double dist = s >= zero ? c.fprec_sqrt(s) : static_cast<double>(zero);
      // All bounds are strict: a path exactly at the distance limit is refused, and of two equal
      // distances the earlier entry stays.
      if (dist < static_cast<double>(best) && dist < character_d_pt(guest_data::Float_2F1A24) && side &&
          std::fabs(delta) < ldf32(guest_data::Float_31D838)) {
        best = static_cast<float>(dist);
        best_id = id;
      }
    }
    if (best_id != CharacterDModelRecord::kNoPathId) {
      c.icall_this(site(8), guest_addr::CharacterDModelRecord_StartPath, self, best_id);
      uint32_t next = ld32(self + CharacterDModelRecord::kFollower);
      if (next != 0) {
        character_d_pt_step(c, site(9), next, p);
        c.icall_this(site(10), guest_addr::PathFollower_Advance, next, advance, CharacterDTransfer::kAdvanceWord);
        // The offset is the old point minus the new follower's point after the advance, which
        // keeps the sum of point and offset where the old point was in x, z and w. An old x of 0
        // and a new x of -1.5 give 1.5. The height difference is dropped.
        float pv[4];
        std::memcpy(pv, p, 16);
        GuestVec4 np{next + PathFollower::kPoint};
        uint32_t off = self + CharacterDModelRecord::kOffset;
        stf32(off + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(pv[0]) - np.get(0))));
        stf32(off + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(pv[2]) - np.get(2))));
        stf32(off + Vec4::kW, static_cast<float>(c.fprec(static_cast<double>(pv[3]) - np.get(3))));
        st32(off + Vec4::kY, 0);
        switched = true;
      }
    }
  }
  // The state goes back to -1 before the Reset, so that unwinding would not clean up the scratch
  // follower a second time.
  guest_eh_set_state(eh, -1);
  c.icall_this(switched ? site(11) : site(12), guest_addr::PathFollower_Reset, g);
  local.release();
  guest_eh_unlink(c, eh);
  c.g_eax = switched ? 1 : 0;
  c.ret(8);
}

// The jump speed is t plus a bonus taken from the upward velocity; a level or falling body gets t
// alone.
GUEST_FUNCTION(0x119CA0, CharacterDModelRecord_StartJump) {
  uint32_t self = c.g_ecx;
  float t = c.arg_f32(0);
  c.icall_cdecl(site(1), guest_addr::Sound_StartAtPoint, CharacterDTransfer::kJumpSound,
                self + CharacterDModelRecord::kPosition);
  stf32(self + CharacterDModelRecord::kJumpSpeed, t);
  st32(self + CharacterDModelRecord::kJumpHeight, 0);
  st8(self + CharacterDModelRecord::kJumpRemembered, 0);
  float up = ldf32(self + CharacterDModelRecord::kVelocity + Vec4::kY);
  if (up > ldf32(guest_data::FloatZero)) {
    // This is not a plain cap: from the threshold up, the velocity is replaced by the fixed extra.
    // With a threshold of 0.2 and an extra of 0.05, an upward 0.1 adds 0.1, but 0.2 and 3.0 both
    // add 0.05.
    float e = up >= ldf32(guest_data::Float_2F0AA4) ? CharacterDTransfer::kJumpExtra : up;
    stf32(self + CharacterDModelRecord::kJumpSpeed,
          static_cast<float>(c.fprec(static_cast<double>(t) + static_cast<double>(e))));
  }
  c.ret(4);
}
