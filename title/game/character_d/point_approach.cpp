// Character D's part rotations and its point-approach mode: a jump, then a move of the model
// record towards a target point once it has risen above a threshold.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_4.h"

namespace {

double character_d_pa(uint32_t at) { return static_cast<double>(ldf32(at)); }

void character_d_pa_vec(uint32_t at, float x, float y, float z, float w) {
  GuestVec4 v{at};
  v.set(0, x);
  v.set(1, y);
  v.set(2, z);
  v.set(3, w);
}

// The two turn quaternions of the model record back to the identity.
void character_d_reset_turns(uint32_t model) {
  character_d_pa_vec(model + CharacterDModelRecord::kTurn, 0.0f, 0.0f, 0.0f, 1.0f);
  character_d_pa_vec(model + CharacterDModelRecord::kQuat200, 0.0f, 0.0f, 0.0f, 1.0f);
}

float character_d_atan2(GuestContext& c, double y, double x) {
  // fpatan divides the second stack entry by the top one, so y has to be pushed before x.
  c.fpush(y);
  c.fpush(x);
  x87_op_fpatan(c);
  return static_cast<float>(c.fpop());
}

}  // namespace

// Copies the rotation straight into parts 3 and 2, but turns part 1 through the model record: the
// rotation becomes a matrix, then a quaternion stored as the record's orientation.
GUEST_FUNCTION(0x118CB0, CharacterD_SetPartRotations) {
  uint32_t self = c.g_ecx;
  uint32_t rot = c.arg(0);
  uint32_t apply = c.arg(1);
  for (uint32_t field : {CharacterD::kPart3, CharacterD::kPart2}) {
    uint32_t part = ld32(self + field);
    // Either part may be absent and is then skipped without affecting the other.
    if (part == 0) continue;
    GuestVec4{part + SceneNode::kRotation}.copy_from(GuestVec4{rot});
    st8(part + SceneNode::kWorldValid, 0);
  }
  uint32_t body = ld32(self + CharacterD::kPart1);
  // Only the low byte of the flag counts, so 0x100 leaves the body alone.
  if (body != 0 && (apply & 0xFF) != 0) {
    // One block holds the 64-byte matrix followed by the 16-byte quaternion.
    GuestLocal locals(c, 64 + 16, 4);
    uint32_t matrix = locals.addr();
    uint32_t quat = matrix + 64;
    c.icall_this(site(1), guest_addr::BuildRotationMatrix, matrix, rot, CharacterDApproach::kRotationMode);
    c.icall_this(site(2), guest_addr::Matrix_GetQuat, matrix, quat);
    GuestVec4{ld32(self + CharacterD::kModelRecord) + CharacterDModelRecord::kOrientation}.copy_from(GuestVec4{quat});
    // The pointer is read again because the two guest calls may have written to memory.
    body = ld32(self + CharacterD::kPart1);
    st8(body + SceneNode::kRotationMode, 0);
    st8(body + SceneNode::kWorldValid, 0);
  }
  c.ret(8);
}

// Sets up the mode that CharacterD_PointApproachStep carries on: it jumps, stores the target and
// the height to wait for, sets the mode bit and faces the parts along the line to the target.
GUEST_FUNCTION(0x11A5D0, CharacterD_StartPointApproach) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  uint32_t model = ld32(self + CharacterD::kModelRecord);
  character_d_pa_vec(model + CharacterDModelRecord::kUp, 0.0f, 1.0f, 0.0f, 0.0f);
  character_d_reset_turns(model);
  {
    GuestLocal zero(c, 16, 4);
    guest_fill32(zero.addr(), 0, 4);
    c.vcall(site(1), model, CharacterDModelRecord::kSlotSetVector, zero.addr());
  }
  model = ld32(self + CharacterD::kModelRecord);
  // The jump value of the limit has to be in place while the jump slot runs; it is replaced
  // directly after that call.
  stf32(model + CharacterDModelRecord::kRiseLimit, CharacterDApproach::kRiseLimitJump);
  c.vcall(site(2), model, CharacterDModelRecord::kSlotJump, CharacterDApproach::kJumpImpulse,
          CharacterDApproach::kJumpWord, CharacterDApproach::kJumpFlag);
  model = ld32(self + CharacterD::kModelRecord);
  stf32(model + CharacterDModelRecord::kRiseLimit, CharacterDApproach::kRiseLimitAfter);
  // The step takes no arguments and reads the target from this copy.
  GuestVec4{self + CharacterD::kApproachTarget}.copy_from(GuestVec4{target});
  uint32_t scene = ld32(self + CharacterD::kSceneObject);
  // The threshold is the starting height plus a constant, for example 1 + 2.5 = 3.5. It is a
  // single global, not a field of the character.
  stf32(guest_data::CharacterDApproachHeight,
        static_cast<float>(c.fprec(character_d_pa(scene + SceneNode::kPosition + Vec4::kY) +
                                   character_d_pa(guest_data::Float_2F1A40))));
  st32(self + CharacterD::kMode, ld32(self + CharacterD::kMode) | CharacterD::kModeApproach);
  uint32_t flags = model + CharacterDModelRecord::kFlags;
  st8(flags, ld8(flags) & ~CharacterDModelRecord::kFlagPath1);
  st8(flags, ld8(flags) & ~CharacterDModelRecord::kFlagPath0);
  // Contacts stay off during the rise; the step turns them on again once the threshold is reached.
  st8(model + CharacterDModelRecord::kContactsEnabled, 0);
  GuestVec4 pos{scene + SceneNode::kPosition};
  GuestVec4 p{target};
  // The difference runs from the target to the character and ignores height. Position (4, 1, 3)
  // and target (1, 0, 3) give (3, 0), and atan2(3, 0) is a quarter turn.
  double d0 = c.fprec(static_cast<double>(pos.get(0)) - static_cast<double>(p.get(0)));
  double d2 = c.fprec(static_cast<double>(pos.get(2)) - static_cast<double>(p.get(2)));
  float yaw = character_d_atan2(c, d0, d2);
  {
    GuestLocal rot(c, 16, 4);
    character_d_pa_vec(rot.addr(), 0.0f, yaw, 0.0f, 0.0f);
    // The flag is 1 here, so the model's orientation follows the yaw too; the step passes 0 and
    // turns just parts 3 and 2.
    c.call_this(site(3), CharacterD_SetPartRotations, self, rot.addr(), 1u);
  }
  c.vcall(site(4), ld32(guest_data::ActiveCharacter), CharacterD::kSlot126, 0u);
  c.ret(4);
}

// Runs one step of the mode. Below the threshold it only resets the turns; from there on it asks
// for a point nearer the target, turns the parts, and gives the model record a direction and a new
// position.
GUEST_FUNCTION(0x11A7B0, CharacterD_PointApproachStep) {
  uint32_t self = c.g_ecx;
  uint32_t model = ld32(self + CharacterD::kModelRecord);
  GuestLocal locals(c, 16 * 5, 4);
  uint32_t pbuf = locals.addr();
  uint32_t rbuf = pbuf + 16;
  uint32_t primed = pbuf + 32;
  uint32_t rot = pbuf + 48;
  uint32_t vel = pbuf + 64;
  GuestVec4 p{pbuf};
  p.copy_from(GuestVec4{model + CharacterDModelRecord::kPosition});
  // A height equal to the threshold already counts as reached.
  if (p.get(1) < ldf32(guest_data::CharacterDApproachHeight)) {
    character_d_reset_turns(model);
    locals.release();
    c.ret(0);
    return;
  }
  uint32_t flags = model + CharacterDModelRecord::kFlags;
  st8(flags, ld8(flags) & ~CharacterDModelRecord::kFlagPath1);
  st8(model + CharacterDModelRecord::kContactsEnabled, 1);
  // The lowest finite float makes the height test above false for any finite height, so later
  // steps keep moving even if the model sinks again, until a new start sets a threshold.
  st32(guest_data::CharacterDApproachHeight, CharacterDApproach::kLowestBits);
  c.vcall(site(1), ld32(guest_data::ActiveCharacter), CharacterD::kSlot127, 0u);

  uint32_t target = self + CharacterD::kApproachTarget;
  c.icall_cdecl(site(2), guest_addr::VectorGeometryQueryA, rbuf, pbuf, target, CharacterDApproach::kStepDivisor,
                CharacterDApproach::kStepMax);
  GuestVec4 r{rbuf};
  GuestVec4 pp{primed};
  pp.set(0, r.get(0));
  // Height comes from the model's own position, so the query moves it only in x, z and w.
  pp.set(1, p.get(1));
  pp.set(2, r.get(2));
  pp.set(3, r.get(3));
  GuestVec4 t{target};
  double tol = character_d_pa(guest_data::FloatOne);
  double dx = c.fprec(static_cast<double>(r.get(0)) - static_cast<double>(t.get(0)));
  double dz = c.fprec(static_cast<double>(r.get(2)) - static_cast<double>(t.get(2)));
  // Arrival means under one unit away in both x and z, whatever the height. Clearing the bit does
  // not end the step: the last move below is still made.
  if (std::fabs(dx) < tol && std::fabs(dz) < tol) {
    st32(self + CharacterD::kMode, ld32(self + CharacterD::kMode) & ~CharacterD::kModeApproach);
  }
  double d[4] = {dx, c.fprec(static_cast<double>(p.get(1)) - static_cast<double>(t.get(1))), dz,
                 c.fprec(static_cast<double>(r.get(3)) - static_cast<double>(t.get(3)))};
  // The differences are cut to 32-bit floats here, before the angle and length use them, while the
  // later intermediate results keep the x87 precision.
  for (double& x : d) x = static_cast<float>(x);
  st32(self + CharacterD::kStickMagnitude, 0);
  GuestVec4 rv{rot};
  // Only the yaw is replaced; the other three components keep what part 3 had.
  rv.copy_from(GuestVec4{ld32(self + CharacterD::kPart3) + SceneNode::kRotation});
  rv.set(1, character_d_atan2(c, d[0], d[2]));
  c.call_this(site(3), CharacterD_SetPartRotations, self, rot, 0u);
  // The order w, y, x, z fixes where rounding happens, and the last bit of the direction depends
  // on it.
  double s = c.fprec(c.fprec(d[3] * d[3]) + c.fprec(d[1] * d[1]));
  s = c.fprec(s + c.fprec(d[0] * d[0]));
  s = c.fprec(s + c.fprec(d[2] * d[2]));
  if (s >= character_d_pa(guest_data::FloatZero)) {
    double len = c.fprec_sqrt(s);
    // A length at or below the minimum leaves the differences unscaled, which avoids dividing by a
    // value near zero.
    if (len > character_d_pa(guest_data::NormaliseMinLength)) {
      double f = c.fprec(character_d_pa(guest_data::FloatOne) / len);
      // The y component is not scaled because the direction's y is set to 0, yet it has counted in
      // the length. So a height gap shortens the horizontal part: (-9.8, 6, 0, 0) has length 11.49
      // and gives x = -0.853.
      d[0] = static_cast<float>(c.fprec(d[0] * f));
      d[2] = static_cast<float>(c.fprec(d[2] * f));
      d[3] = static_cast<float>(c.fprec(d[3] * f));
    }
  }
  double k1 = character_d_pa(guest_data::FloatMinusOne);
  double k2 = character_d_pa(guest_data::FloatHalf);
  GuestVec4 v{vel};
  // The differences point away from the target, so -1 turns them round and 0.5 halves them: -0.853
  // becomes 0.426.
  v.set(0, static_cast<float>(c.fprec(c.fprec(d[0] * k1) * k2)));
  v.set(1, 0.0f);
  v.set(2, static_cast<float>(c.fprec(c.fprec(d[2] * k1) * k2)));
  v.set(3, static_cast<float>(c.fprec(c.fprec(d[3] * k1) * k2)));
  model = ld32(self + CharacterD::kModelRecord);
  // The parameters are set before the direction and position, and the model pointer is read anew
  // for each later call.
  c.icall_this(site(4), guest_addr::RollingBody_SetParams, model,
               model + CharacterDModelRecord::kBlock + CharacterDMoveBlock::kParams);
  c.vcall(site(5), ld32(self + CharacterD::kModelRecord), CharacterDModelRecord::kSlotSetDirection, vel,
          CharacterDApproach::kSpeed);
  c.vcall(site(6), ld32(self + CharacterD::kModelRecord), CharacterDModelRecord::kSlotSetPosition, primed);
  locals.release();
  c.ret(0);
}
