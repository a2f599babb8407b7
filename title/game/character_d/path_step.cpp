// Character D's path step: the marked path nearest to the body is bound to the model record's
// follower, and the direction of travel along it steers the stick move.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_d/character_d.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"

namespace {

constexpr uint32_t kCharacterDPathNoObject = 0;
constexpr uint32_t kCharacterDPathAdvanceWord = 0;

// PathFollower_Step on the follower with the body's position and no object.
void character_d_path_follow(GuestContext& c, uint32_t ret, uint32_t follower, uint32_t scene) {
  // The position crosses as four raw 32-bit words, so no float conversion can touch its bits.
  GuestVec4 pos{scene + SceneNode::kPosition};
  c.icall_this(ret, guest_addr::PathFollower_PlaceAtNearest, follower, ld32(pos.at(0)), ld32(pos.at(1)),
               ld32(pos.at(2)), ld32(pos.at(3)), kCharacterDPathNoObject);
}

}  // namespace

// Each marked path is bound to the model record itself to be measured, so the record's follower
// changes during the search and the winner has to be bound again afterwards. Both stack arguments,
// the block and the heading h, are dropped at every exit, hence the 8.
GUEST_FUNCTION(0x11EC40, CharacterD_PathStep) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  float h = c.arg_f32(1);
  // Cleared ahead of the first exit, so a call that finds no table or no follower still leaves
  // both ramp words at zero.
  st32(self + CharacterD::kRampSpeed, 0);
  st32(self + CharacterD::kRampTimer, 0);
  c.icall_this(site(1), guest_addr::AssetManager_GetSectionHeader, guest_data::AssetManager,
               CharacterDPathSection::kCurrentPackage);
  uint32_t header = c.g_eax;
  // Without a section there is no table to search.
  uint32_t offset = header != 0 ? ld32(header + CharacterDPathSection::kTableOffset) : 0;
  // The stored offset counts from its own field, not from the start of the header.
  uint32_t table = header + CharacterDPathSection::kTableOffset + offset;
  if (offset == 0 || table == 0) {
    c.ret(8);
    return;
  }
  uint32_t best_bits = CharacterDPathSection::kFarthestBits;
  float best;
  std::memcpy(&best, &best_bits, 4);
  uint32_t best_id = CharacterDModelRecord::kNoPathId;
  // The count is a signed 16-bit value, so zero or a negative one runs no rounds.
  for (int32_t i = 0; i < static_cast<int32_t>(lds16(header + CharacterDPathSection::kCount)); ++i) {
    uint32_t entry = table + static_cast<uint32_t>(i) * CharacterDPathSection::kEntrySize;
    if ((ld32(entry + CharacterDPathSection::kEntryFlags) & CharacterDPathSection::kFlagMarked) == 0) continue;
    uint32_t id = ld32(entry + CharacterDPathSection::kEntryId);
    c.icall_this(site(2), guest_addr::CharacterDModelRecord_StartPath, ld32(self + CharacterD::kModelRecord), id);
    uint32_t follower = ld32(ld32(self + CharacterD::kModelRecord) + CharacterDModelRecord::kFollower);
    // A path whose asset is missing leaves no follower to measure.
    if (follower == 0) continue;
    uint32_t scene = ld32(self + CharacterD::kSceneObject);
    character_d_path_follow(c, site(3), follower, scene);
    GuestVec4 pos{scene + SceneNode::kPosition};
    GuestVec4 point{follower + PathFollower::kPoint};
    double d[4];
    // The differences stay double and are rounded only to the precision the FPU control word sets.
    // Storing them as floats, or summing the squares in another order, could change which of two
    // nearly equal paths wins.
    for (int k = 0; k < 4; ++k) d[k] = c.fprec(static_cast<double>(pos.get(k)) - static_cast<double>(point.get(k)));
    double d2 = c.fprec(c.fprec(d[1] * d[1]) + c.fprec(d[2] * d[2]));
    d2 = c.fprec(d2 + c.fprec(d[3] * d[3]));
    d2 = c.fprec(d2 + c.fprec(d[0] * d[0]));
    // Strictly less, so on a tie the earlier table entry stays. The stored best is rounded to
    // float while d2 is not.
    if (d2 < static_cast<double>(best)) {
      best = static_cast<float>(d2);
      best_id = id;
    }
  }
  // The loop leaves the last measured path bound, not the nearest. With no marked entry this still
  // runs, with kNoPathId.
  c.icall_this(site(4), guest_addr::CharacterDModelRecord_StartPath, ld32(self + CharacterD::kModelRecord), best_id);
  uint32_t follower = ld32(ld32(self + CharacterD::kModelRecord) + CharacterDModelRecord::kFollower);
  if (follower == 0) {
    c.ret(8);
    return;
  }
  character_d_path_follow(c, site(5), follower, ld32(self + CharacterD::kSceneObject));
  GuestVec4 point{follower + PathFollower::kPoint};
  float p0[4];
  // Copied out before the advance, because the point is read from the same guest address again
  // afterwards.
  for (int k = 0; k < 4; ++k) p0[k] = point.get(k);
  c.icall_this(site(6), guest_addr::PathFollower_Advance, follower, CharacterDPathSection::kAdvance,
               kCharacterDPathAdvanceWord);
  float dd[4];
  for (int k = 0; k < 4; ++k) {
    // Old point minus new: a z going from 0 to -1 gives +1, and with x unchanged the angle below
    // is 0.
    dd[k] = static_cast<float>(c.fprec(static_cast<double>(p0[k]) - static_cast<double>(point.get(k))));
  }
  uint32_t mag = self + CharacterD::kStickMagnitude;
  // Written as a negated test so that a magnitude equal to the half, or a NaN, also takes the
  // floor.
  if (!(ldf32(guest_data::FloatHalf) < ldf32(mag))) stf32(mag, CharacterDPathSection::kFloorMagnitude);
  // Pushing x and then z makes this atan2(x, z): 0 along +z, a quarter turn along +x.
  c.fpush(static_cast<double>(dd[0]));
  c.fpush(static_cast<double>(dd[2]));
  x87_op_fpatan(c);
  float a = static_cast<float>(c.fpop());
  c.icall_cdecl(site(7), guest_addr::AngleDifference, a, h);
  double diff = c.fpop();  // compared as the x87 leaves it
  float stick = ldf32(self + CharacterD::kStickAngle);
  float zero = ldf32(guest_data::FloatZero);
  float quarter = ldf32(guest_data::FloatHalfPi);
  float hh;
  // A stick angle of exactly zero counts as idle. Otherwise the deviation decides: with a = 0, h =
  // 0.7 and bounds 1.5 and 2.5, a difference of 1.5 keeps 0.7, 2.0 gives a turned by 1.5, and 3.0
  // gives a itself at the floor magnitude.
  if (stick == zero) {
    hh = a;
  } else if (!(std::fabs(diff) > quarter)) {
    hh = h;
  } else if (std::fabs(diff) < ldf32(guest_data::Float_2FD954)) {
    double turned = diff < zero ? c.fprec(static_cast<double>(a) - static_cast<double>(quarter))
                                : c.fprec(static_cast<double>(a) + static_cast<double>(quarter));
    c.icall_cdecl(site(8), guest_addr::WrapAngle, static_cast<float>(turned));
    hh = static_cast<float>(c.fpop());
  } else {
    hh = a;
    stf32(mag, CharacterDPathSection::kFloorMagnitude);
  }
  c.icall_this(site(9), guest_addr::CharacterD_StickMoveStep, self, block, hh);
  // Has to follow the step: the floor above lifts even an idle stick's magnitude, and the step
  // runs with that value before it is zeroed here.
  if (ldf32(self + CharacterD::kStickAngle) == ldf32(guest_data::FloatZero)) st32(mag, 0);
  c.ret(8);
}
