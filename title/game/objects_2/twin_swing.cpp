// The twin swing object: creator, initialisation with its two parts, the rest pose, the swing start,
// the per-frame swing with its rebounds and the knock-back contact. The creator runs inside the
// compiler's exception frame in the title; no document gives its handler, so the frame stays out.
#include "title/game/objects_2/twin_swing.h"

#include <bit>

#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/path_mover.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace {

double swing_f(uint32_t at) { return ldf32(at); }

// A null part is skipped, so callers can pass both part fields unchecked even when creating a part
// failed. The valid byte is cleared with every new yaw, so that a world transform from the old
// angle does not pass as current.
void swing_part_yaw(uint32_t part, float yaw) {
  if (part == 0) return;
  stf32(part + SceneObjectApi::kRotation + Vec4::kY, yaw);
  st8(part + SceneObjectApi::kWorldValid, 0);
}

// The rebound sound, offset from the object along the given yaw.
void swing_rebound_sound(GuestContext& c, uint32_t ret, uint32_t scene, double yaw) {
  GuestVec4 p{scene + SceneObjectApi::kPosition};
  double off = swing_f(guest_data::Float_2FE090);
  // The yaw is pushed twice because the sine replaces it on the x87 stack.
  c.fpush(yaw);
  x87_op_fsin(c);
  double sn = c.fpop();
  c.fpush(yaw);
  x87_op_fcos(c);
  double cs = c.fpop();
  GuestLocal point(c, 16);
  GuestVec4 v{point.addr()};
  // The point lies at the position minus the offset times (sin yaw, cos yaw) in x and z, and one
  // unit higher. At yaw 0, x stays and z drops by the whole offset. The fourth word is copied as
  // bits.
  v.set(0, static_cast<float>(c.fprec(static_cast<double>(p.get(0)) - c.fprec_mul(off, sn))));
  v.set(2, static_cast<float>(c.fprec(static_cast<double>(p.get(2)) - c.fprec_mul(off, cs))));
  v.set(1, static_cast<float>(c.fprec(swing_f(guest_data::FloatOne) + p.get(1))));
  st32(v.at(3), ld32(p.at(3)));
  c.icall_cdecl(ret, guest_addr::Sound_StartAtPoint, TwinSwingObject::kReboundSound, point.addr());
}

}  // namespace

GUEST_FUNCTION(0x4D240, TwinSwingObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TwinSwingObject::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation is returned as 0. The vtable is written after the base constructor has
  // run, so that this object's table is the one that remains.
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::TwinSwingObject_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x4D2B0, TwinSwingObject_Create_Entry4D2B0, TwinSwingObject_Create);

GUEST_FUNCTION(0x4CA50, TwinSwingObject_ResetPose) {
  uint32_t self = c.g_ecx;
  double rest = swing_f(self + TwinSwingObject::kRest);
  // Despite its name this is pi, a half turn. The two parts mirror each other: rest and -rest at
  // the front, pi - rest and pi + rest at the back, where pi + rest is the same direction as -(pi
  // - rest).
  double half = swing_f(guest_data::FloatPi);
  if ((ld32(self + TwinSwingObject::kFlags) & TwinSwingObject::kBack) != 0) {
    swing_part_yaw(ld32(self + TwinSwingObject::kPart1), static_cast<float>(c.fprec(half - rest)));
    swing_part_yaw(ld32(self + TwinSwingObject::kPart2), static_cast<float>(c.fprec(half + rest)));
  } else {
    swing_part_yaw(ld32(self + TwinSwingObject::kPart1), static_cast<float>(rest));
    swing_part_yaw(ld32(self + TwinSwingObject::kPart2), static_cast<float>(-rest));
  }
  st32(self + TwinSwingObject::kPause, TwinSwingObject::kPauseBits);
  // Only the swinging bit is dropped. kBack must survive, because TwinSwingObject_Update picks the
  // next direction from it.
  st32(self + TwinSwingObject::kFlags, ld32(self + TwinSwingObject::kFlags) & ~TwinSwingObject::kSwinging);
  c.ret(0);
}

// EAX = 2.
GUEST_FUNCTION(0x4CD20, TwinSwingObject_Init) {
  uint32_t self = c.g_ecx;
  // Cleared before anything can fail: without a scene, record or type record the part fields stay
  // null, and TwinSwingObject_ResetPose still reads them and the flags. A zero word is also 0.0
  // for the float fields.
  for (uint32_t field : {TwinSwingObject::kPart1, TwinSwingObject::kPart2, TwinSwingObject::kFlags, TwinSwingObject::kPause,
                         TwinSwingObject::kSpeed, TwinSwingObject::kAngle, TwinSwingObject::kBrake}) {
    st32(self + field, 0);
  }
  st8(self + TwinSwingObject::kKnocked, 0);
  // The x87 arc tangent divides the value pushed first by the one pushed second, so the order of
  // these pushes matters.
  c.fpush(ldf64(guest_data::Double_2FE088));
  c.fpush(ldf64(guest_data::Double_2FE080));
  x87_op_fpatan(c);
  stf32(self + TwinSwingObject::kRest, static_cast<float>(c.fpop()));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && record != 0) {
    c.icall_this(site(2), guest_addr::ResourceNode_FindTypeRecord, record);
    uint32_t type_record = c.g_eax;
    if (type_record != 0) {
      const uint32_t parts[2][2] = {{TwinSwingObject::kPart1, TwinSwingObject::kPart1Id},
                                    {TwinSwingObject::kPart2, TwinSwingObject::kPart2Id}};
      for (uint32_t i = 0; i < 2; ++i) {
        // The call sites alternate between creating and attaching: 3 and 4 for the first part, 5
        // and 6 for the second.
        c.icall_cdecl(site(3 + 2 * i), guest_addr::CreateItemForTypedRecord, type_record, parts[i][1]);
        uint32_t part = c.g_eax;
        st32(self + parts[i][0], part);
        if (part != 0) {
          c.icall_this(site(4 + 2 * i), guest_addr::SceneObject_Attach, scene, part);
          st8(part + TwinSwingObject::kPartTransformByte, TwinSwingObject::kPartTransformFlags);
        }
      }
    }
  }
  c.call_this(site(7), TwinSwingObject_ResetPose, self);
  // Set after the pose, which was therefore laid out for the front with the flags at 0. With kBack
  // set, the first swing after the pause is a forward one, starting from the rest angle the parts
  // already have.
  st32(self + TwinSwingObject::kFlags, TwinSwingObject::kBack);
  c.g_eax = 2;
  c.ret(0);
}

// (reverse byte), pops 4.
GUEST_FUNCTION(0x4C960, TwinSwingObject_StartSwing) {
  uint32_t self = c.g_ecx;
  // The whole word is replaced, so kBack from the last swing is gone unless the reverse branch
  // sets it again. Clearing kKnocked allows one knock-back in the new swing.
  st32(self + TwinSwingObject::kFlags, TwinSwingObject::kSwinging);
  st8(self + TwinSwingObject::kKnocked, 0);
  if ((c.arg(0) & 0xFFu) != 0) {
    st32(self + TwinSwingObject::kFlags, TwinSwingObject::kSwinging | TwinSwingObject::kBack);
    // A reverse swing starts at pi - rest and falls towards rest; a forward one starts at rest and
    // rises towards pi - rest.
    stf32(self + TwinSwingObject::kAngle,
          static_cast<float>(c.fprec(swing_f(guest_data::FloatPi) - swing_f(self + TwinSwingObject::kRest))));
  } else {
    st32(self + TwinSwingObject::kAngle, ld32(self + TwinSwingObject::kRest));
  }
  // TwinSwingObject_Update adds to the speed on each call and subtracts the brake, so both must
  // start at zero or the new swing would begin with the motion of the last one.
  st32(self + TwinSwingObject::kSpeed, 0);
  st32(self + TwinSwingObject::kBrake, 0);
  c.icall_cdecl(site(1), guest_addr::Sound_StartAtObject, TwinSwingObject::kStartSound, ld32(self + RegisteredObject::kSceneObject));
  c.ret(4);
}

// EAX = 2.
GUEST_FUNCTION(0x4CE20, TwinSwingObject_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_VisitAttachmentPoints, self, TwinSwingObject::kAttachPoint,
               TwinSwingObject::kVisitValue);
  uint32_t flags = ld32(self + TwinSwingObject::kFlags);
  // Between swings only the pause runs down. When it reaches zero or less, a swing starts in the
  // direction opposite to the last one, and the parts begin to move on the next update.
  if ((flags & TwinSwingObject::kSwinging) == 0) {
    double pause = c.fprec(swing_f(self + TwinSwingObject::kPause) - swing_f(guest_data::BaseOverFrameRate));
    stf32(self + TwinSwingObject::kPause, static_cast<float>(pause));
    if (swing_f(self + TwinSwingObject::kPause) <= swing_f(guest_data::FloatZero)) {
      c.call_this(site(2), TwinSwingObject_StartSwing, self, (flags & TwinSwingObject::kBack) == 0 ? 1u : 0u);
    }
    c.g_eax = 2;
    return c.ret(0);
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The speed grows by a thousandth per update and is not reset by a rebound, so the tenth update
  // of a swing moves with about 0.01.
  double v = c.fprec(swing_f(guest_data::FloatThousandth) + swing_f(self + TwinSwingObject::kSpeed));
  stf32(self + TwinSwingObject::kSpeed, static_cast<float>(v));
  double half = swing_f(guest_data::FloatPi);
  double rest = swing_f(self + TwinSwingObject::kRest);
  double k = swing_f(guest_data::Float_2FE094);
  double limit = swing_f(guest_data::ProximityStrengthScale);
  uint32_t angle_at = self + TwinSwingObject::kAngle;
  uint32_t brake_at = self + TwinSwingObject::kBrake;
  if ((flags & TwinSwingObject::kBack) == 0) {
    // The brake is zero until the first rebound. After that it stays fixed while the speed keeps
    // growing, so the drive towards the stop gets stronger with every update.
    stf32(angle_at, static_cast<float>(c.fprec(c.fprec(swing_f(angle_at) + v) - swing_f(brake_at))));
    if (!(swing_f(angle_at) < c.fprec(half - rest))) {
      // Each rebound stores a brake scaled from the current speed, which is larger than at the
      // rebound before. Once the stored brake is no longer below the limit, the next arrival at
      // the stop ends the swing instead of rebounding.
      if (!(swing_f(brake_at) < limit)) {
        // The yaws set by this call are overwritten at the end of the update with the angle
        // reached, so the parts wait where the swing stopped. What lasts is the new pause and the
        // cleared swinging bit.
        c.call_this(site(3), TwinSwingObject_ResetPose, self);
      } else {
        stf32(angle_at, static_cast<float>(c.fprec(half - c.fprec(k * rest))));
        stf32(brake_at, static_cast<float>(c.fprec(k * v)));
        swing_rebound_sound(c, site(4), scene, swing_f(scene + SceneObjectApi::kRotation + Vec4::kY));
      }
    }
  } else {
    // The mirror of the forward case: the speed lowers the angle, the brake raises it, and the
    // stop is at rest.
    stf32(angle_at, static_cast<float>(c.fprec(swing_f(brake_at) + c.fprec(swing_f(angle_at) - v))));
    if (!(swing_f(angle_at) > rest)) {
      if (!(swing_f(brake_at) < limit)) {
        c.call_this(site(5), TwinSwingObject_ResetPose, self);
      } else {
        stf32(angle_at, static_cast<float>(c.fprec(k * rest)));
        stf32(brake_at, static_cast<float>(c.fprec(k * v)));
        // Half a turn is added so that the sound comes from the opposite side of the object. The
        // wrapped angle comes back on the x87 stack and is popped as the argument of the sound
        // helper.
        float turned = static_cast<float>(c.fprec(half + swing_f(scene + SceneObjectApi::kRotation + Vec4::kY)));
        c.icall_cdecl(site(6), guest_addr::WrapAngle, turned);
        swing_rebound_sound(c, site(7), scene, c.fpop());
      }
    }
  }
  float angle = ldf32(angle_at);
  swing_part_yaw(ld32(self + TwinSwingObject::kPart1), angle);
  swing_part_yaw(ld32(self + TwinSwingObject::kPart2), -angle);
  c.g_eax = 2;
  c.ret(0);
}

// (contact record), pops 4; EAX = 2. Knocks the active character back once per swing when near.
// Without an active character (the title reads through the null word) there is no knock-back.
GUEST_FUNCTION(0x4CAE0, TwinSwingObject_OnContact) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  // The contact is marked as touched before any other check, also when no knock-back follows; the
  // other bits of the word are kept.
  st32(record + TwinSwingObject::kContactFlags, ld32(record + TwinSwingObject::kContactFlags) | TwinSwingObject::kTouched);
  uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
  if ((ld32(self + TwinSwingObject::kFlags) & TwinSwingObject::kSwinging) != 0 && ld8(self + TwinSwingObject::kKnocked) == 0 &&
      cs != 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    uint32_t pos = scene + SceneObjectApi::kPosition;
    c.icall_cdecl(site(1), guest_addr::DistanceXZ, pos, cs + SceneObjectApi::kPosition);
    // The distance leaves height out, and a character exactly at the limit still counts as near.
    if (!(c.fpop() > swing_f(guest_data::Float_2FE07C))) {
      GuestVec4 cp{cs + SceneObjectApi::kPosition};
      GuestVec4 sp{pos};
      // d = the character's position - this object's goes into the arc tangent unstored.
      c.fpush(c.fprec(static_cast<double>(cp.get(0)) - sp.get(0)));
      // With x pushed before z the result is a yaw measured from the z axis: a character straight
      // ahead in z gives 0.
      c.fpush(c.fprec(static_cast<double>(cp.get(2)) - sp.get(2)));
      x87_op_fpatan(c);
      // The added half turn and the subtraction below cancel out, so the push points away from the
      // object. For a character straight ahead in z, the angle is pi, the sine 0 and the cosine
      // -1, which gives dx = 1 and dz = 1 + 100 = 101.
      double a = c.fprec_add(swing_f(guest_data::FloatPi), c.fpop());
      double one = swing_f(guest_data::FloatOne);
      double scale = swing_f(guest_data::FloatHundred);
      c.fpush(a);
      x87_op_fsin(c);
      float dx = static_cast<float>(c.fprec(one - c.fprec_mul(scale, c.fpop())));
      c.fpush(a);
      x87_op_fcos(c);
      float dz = static_cast<float>(c.fprec(one - c.fprec_mul(scale, c.fpop())));
      c.vcall(site(2), self, PathMoverObject::kSlotPushValue);
      uint32_t r = c.g_eax;
      // The position words are this object's, not the character's. The vertical and fourth
      // components of the push are zero, and dx and dz travel as raw float bits.
      c.vcall(site(3), ld32(guest_data::ActiveCharacter), PathMoverContact::kSlotCharacterPush, PathMoverObject::kPushCode, 0u,
              1u, ld32(sp.at(0)), ld32(sp.at(1)), ld32(sp.at(2)), ld32(sp.at(3)), std::bit_cast<uint32_t>(dx), 0u,
              std::bit_cast<uint32_t>(dz), 0u, PathMoverObject::kTenBits, r, 0u);
      // Further contacts in this swing push no more; TwinSwingObject_StartSwing clears the byte
      // again.
      st8(self + TwinSwingObject::kKnocked, 1);
    }
  }
  c.g_eax = 2;
  c.ret(4);
}
