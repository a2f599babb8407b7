// Character D pushed from another object's point: a point very near stops the model record, a
// point within a larger ground distance throws it horizontally.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_objects_2.h"

namespace {

// Passed as the second argument of the first distance call, so the height of the point is used
// unshifted there.
constexpr float kCharacterDPushYOffset = 0.0f;
constexpr float kCharacterDStopSpeed = 20.0f;

// Widens a float held in guest memory to double, which is exact, so the limits are compared at
// their stored value.
double character_d_pp(uint32_t at) { return static_cast<double>(ldf32(at)); }

}  // namespace

// Both guards run before any distance call, so approach mode or a body off the ground leaves the
// model record untouched. Two stack words are popped on each exit, though just the first is read.
GUEST_FUNCTION(0x118A60, CharacterD_PushFromPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  if ((ld32(self + CharacterD::kMode) & CharacterD::kModeApproach) != 0) {
    c.ret(8);
    return;
  }
  GuestVec4 pos{ld32(self + CharacterD::kSceneObject) + SceneNode::kPosition};
  GuestVec4 pv{point};
  double d[4];
  // Each difference is rounded to a float before use: point (4, 7, 7, 0) minus position (1, 2, 3,
  // 0) gives (3, 5, 4, 0).
  for (int k = 0; k < 4; ++k) d[k] = static_cast<float>(c.fprec(static_cast<double>(pv.get(k)) - pos.get(k)));
  uint32_t model = ld32(self + CharacterD::kModelRecord);
  if (ld8(model + CharacterDModelRecord::kOnGround) == 0) {
    c.ret(8);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::DistanceSquaredFromActiveCharacter, point, kCharacterDPushYOffset);
  double near = c.fpop();
  GuestLocal buf(c, 16, 4);
  if (near < character_d_pp(guest_data::FloatFour)) {
    c.icall_this(site(2), guest_addr::RollingBody_SetParams, model,
                 model + CharacterDModelRecord::kBlock + CharacterDMoveBlock::kParams);
    guest_fill32(buf.addr(), 0, 4);
    c.vcall(site(3), ld32(self + CharacterD::kModelRecord), CharacterDModelRecord::kSlotSetDirection, buf.addr(),
            kCharacterDStopSpeed);
    buf.release();
    c.ret(8);
    return;
  }
  c.icall_cdecl(site(4), guest_addr::GroundDistanceSqFromActiveCharacter, point);
  double ground = c.fpop();
  // Written as a negated less-than so that a distance equal to the limit, or a NaN, ends without a
  // throw.
  if (!(ground < character_d_pp(guest_data::Float_30ADD4))) {
    buf.release();
    c.ret(8);
    return;
  }
  model = ld32(self + CharacterD::kModelRecord);
  c.vcall(site(5), model, CharacterDModelRecord::kSlotGetVelocity, buf.addr());
  GuestVec4 v{buf.addr()};
  // Only y and w of the old velocity are kept, because the throw adds to these two and replaces x
  // and z.
  float vy = v.get(1), vw = v.get(3);
  double zero = character_d_pp(guest_data::FloatZero);
  double dir[4] = {d[0], zero, d[2], d[3]};
  double len2 = c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[2] * d[2]));
  len2 = c.fprec(len2 + c.fprec(d[3] * d[3]));
  if (len2 >= zero) {
    double len = c.fprec_sqrt(len2);
    // A length at or under the minimum skips the division, so a point straight above leaves a zero
    // direction.
    if (len > character_d_pp(guest_data::NormaliseMinLength)) {
      double f = c.fprec(character_d_pp(guest_data::FloatOne) / len);
      for (double& x : dir) x = static_cast<float>(c.fprec_mul(f, x));
    }
  }
  double k = character_d_pp(guest_data::Float_2F61A0);
  uint32_t vel = model + CharacterDModelRecord::kVelocity;
  // With k = 2 and differences (3, 5, 4, 0) the length is 5 and the direction (0.6, 0, 0.8, 0), so
  // x becomes 1.2 and z 1.6.
  stf32(vel + Vec4::kW, static_cast<float>(c.fprec(c.fprec(k * dir[3]) + static_cast<double>(vw))));
  stf32(vel + Vec4::kX, static_cast<float>(c.fprec(k * dir[0])));
  stf32(vel + Vec4::kZ, static_cast<float>(c.fprec(k * dir[2])));
  stf32(vel + Vec4::kY, static_cast<float>(c.fprec(c.fprec(k * dir[1]) + static_cast<double>(vy))));
  buf.release();
  c.ret(8);
}
