// The homing projectile's update: flies along its forward axis, leads and turns towards the
// controlled character, arms on contact or near the target and detonates on the next update.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/platform.h"

namespace {

namespace CmpSp = CompanionSpawnerObject;

// The four words move as raw bits, so no float load or store can alter a value on the way.
void companion_copy4(uint32_t dst, uint32_t src) {
  for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) st32(dst + k, ld32(src + k));
}

// Moves the object first, then refreshes the target, turns the stored angles towards it and last
// decides on arming. Distance and direction are thus measured from the moved position in p, while
// the forward axis f still comes from the angles held before this turn.
void companion_flight(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  double zero = ldf32(guest_data::FloatZero);
  double one = ldf32(guest_data::FloatOne);
  double frame = ldf32(guest_data::BaseOverFrameRate);
  GuestLocal r(c, 16), p(c, 16), m(c, CmpSp::kMatrixSize), axis(c, 16), f(c, 16), o(c, 16), d(c, 16), n(c, 16);
  companion_copy4(r.addr(), scene + PlacedScene::kTilt);
  companion_copy4(p.addr(), scene + CmpSp::kScenePosition);
  c.icall_this(site(1), guest_addr::BuildRotationMatrix, m.addr(), r.addr(), CmpSp::kRotationOrder);
  // With w at 0 this is a direction, so a translation in the matrix would not affect it.
  GuestVec4{axis.addr()}.store({{0.0f, 0.0f, -1.0f, 0.0f}});
  c.icall_std(site(2), guest_addr::Xgx_VectorTransform, f.addr(), axis.addr(), m.addr());
  GuestVec4 fv{f.addr()}, pv{p.addr()};
  double s = c.fprec_mul(ldf32(self + CmpSp::kSpeed), frame);
  for (int i = 0; i < 4; ++i) pv.set(i, static_cast<float>(c.fprec_add(pv.get(i), c.fprec_mul(fv.get(i), s))));
  companion_copy4(scene + CmpSp::kScenePosition, p.addr());
  // The position was written directly, so the flag has to be cleared by hand, and again below once
  // the angles change.
  st8(scene + PlacedScene::kTransformValid, 0);

  // Track the controlled character, leading it by its motion.
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    // A nonzero answer leaves the stored target as it was, so the object flies on to the last
    // point it had.
    c.icall_this(site(3), guest_addr::Character_TestFlags, character, CmpSp::kTrackBlockingFlags);
    if (c.g_eax == 0) {
      uint32_t target = self + CmpSp::kTarget;
      companion_copy4(target, ld32(character + RegisteredObject::kSceneObject) + CmpSp::kScenePosition);
      // At a frame time of zero the division below has no usable result, so the target stays at
      // the character's plain position.
      if (!(frame == zero)) {
        c.icall_this(site(4), guest_addr::Character_GetOffsetPosition, character, o.addr());
        double inv = c.fprec_div(one, frame);
        double lead = ldf32(guest_data::FloatTwenty);
        GuestVec4 ov{o.addr()}, tv{target};
        for (int i = 0; i < 4; ++i) {
          // Dividing the offset by the frame time gives a rate, which is then scaled by 20. An
          // offset of 0.1 at a frame time of 0.5 leads by 0.1 x 2 x 20 = 4.
          tv.set(i, static_cast<float>(c.fprec_add(tv.get(i), c.fprec_mul(c.fprec_mul(ov.get(i), inv), lead))));
        }
      }
    }
  }

  GuestVec4 dv{d.addr()}, nv{n.addr()}, tv{self + CmpSp::kTarget};
  for (int i = 0; i < 4; ++i) dv.set(i, static_cast<float>(c.fprec_sub(tv.get(i), pv.get(i))));
  double len2 = c.fprec_add(c.fprec_add(c.fprec_add(c.fprec_mul(dv.get(0), dv.get(0)), c.fprec_mul(dv.get(1), dv.get(1))),
                                        c.fprec_mul(dv.get(2), dv.get(2))),
                            c.fprec_mul(dv.get(3), dv.get(3)));
  // n keeps the unscaled difference when the length is not above the minimum, which avoids
  // dividing by a tiny number.
  companion_copy4(n.addr(), d.addr());
  float len = 0.0f;
  if (len2 >= zero) {
    len = static_cast<float>(c.fprec_sqrt(len2));
    if (len > ldf32(guest_data::NormaliseMinLength)) {
      double inv = c.fprec_div(one, len);
      for (int i = 0; i < 4; ++i) nv.set(i, static_cast<float>(c.fprec_mul(dv.get(i), inv)));
    }
  } else {
    len = static_cast<float>(zero);
  }
  double dot = c.fprec_add(c.fprec_add(c.fprec_add(c.fprec_mul(fv.get(0), nv.get(0)), c.fprec_mul(fv.get(3), nv.get(3))),
                                       c.fprec_mul(fv.get(2), nv.get(2))),
                           c.fprec_mul(fv.get(1), nv.get(1)));
  bool turn = false;
  double angle = 0.0;
  // Rounding can push the dot product just outside -1 to 1, where acos is undefined. Below -1
  // counts as a half turn; above 1 counts as aligned and skips the turn.
  if (dot < ldf32(guest_data::FloatMinusOne)) {
    angle = ldf32(guest_data::FloatPi);
    turn = true;
  } else if (!(dot > one)) {
    c.fpush(dot);
    c.icall(site(5), guest_addr::Crt_acos);
    angle = c.fpop();
    turn = angle > ldf32(guest_data::FloatHundredth);
  }
  if (turn) {
    GuestLocal m2(c, CmpSp::kMatrixSize), q(c, CmpSp::kMatrixSize), m3(c, CmpSp::kMatrixSize), aa(c, 16);
    GuestVec4 av{aa.addr()};
    // The turn axis is the cross product F x N. For F = (0, 0, -1) and N = (4, 0, -10) / sqrt(116)
    // only y is nonzero, at about -0.371.
    av.set(0, static_cast<float>(c.fprec_sub(c.fprec_mul(fv.get(1), nv.get(2)), c.fprec_mul(fv.get(2), nv.get(1)))));
    av.set(1, static_cast<float>(c.fprec_sub(c.fprec_mul(nv.get(0), fv.get(2)), c.fprec_mul(fv.get(0), nv.get(2)))));
    av.set(2, static_cast<float>(c.fprec_sub(c.fprec_mul(fv.get(0), nv.get(1)), c.fprec_mul(nv.get(0), fv.get(1)))));
    double limit = ldf32(self + CmpSp::kMaxTurn);
    // The capped angle is scaled by frame time, so the limit is a rate: 0.2 at a frame time of 0.5
    // turns by 0.1 in one update.
    double a = angle < limit ? angle : limit;
    av.set(3, static_cast<float>(c.fprec_mul(a, frame)));
    c.icall_this(site(6), guest_addr::BuildRotationMatrix, m2.addr(), r.addr(), CmpSp::kRotationOrder);
    c.icall_this(site(7), guest_addr::Matrix4_FromAxisAngle, q.addr(), aa.addr());
    // Matrix products do not commute: the old orientation goes first and the turn second, because
    // the axis was built from scene directions.
    c.icall_std(site(8), guest_addr::Xgx_MatrixMultiply, m3.addr(), m2.addr(), q.addr());
    c.icall_this(site(9), guest_addr::RotationToEuler, m3.addr(), r.addr(), CmpSp::kRotationOrder);
    companion_copy4(scene + PlacedScene::kTilt, r.addr());
    st8(scene + PlacedScene::kTransformValid, 0);
  }

  // Arm on contact, or when the target is nearer than the arming distance.
  uint32_t record = ld32(scene + PlacedScene::kModelRecord);
  if (record != 0 && ld16(record + CmpSp::kContactFlags) != 0) {
    st32(self + CmpSp::kState, CmpSp::kStateArmed);
  } else if (len < ldf32(self + CmpSp::kArmDistance)) {
    st32(self + CmpSp::kState, CmpSp::kStateArmed);
  }
  c.vcall(site(10), self, CmpSp::kSlotAfterFlight, CmpSp::kAfterFlightArg);
}

// Spawns the typed object at the projectile's place, strikes the character if it is close enough,
// starts the sound in either case and marks the state finished.
void companion_detonate(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestVec4 pos{scene + CmpSp::kScenePosition};
  GuestVec4 rot{scene + PlacedScene::kTilt};
  c.icall_cdecl(site(11), guest_addr::CreateTypedObject, ld32(self + CmpSp::kSpawnTypeId), ld32(self + CmpSp::kSpawnModelId),
                ld32(pos.at(0)), ld32(pos.at(1)), ld32(pos.at(2)), ld32(pos.at(3)), ld32(rot.at(0)), ld32(rot.at(1)),
                ld32(rot.at(2)), ld32(rot.at(3)), 0u, CmpSp::kScaleOneBits);
  double d2;
  {
    GuestLocal copy(c, 16);
    companion_copy4(copy.addr(), pos.addr);
    c.icall_cdecl(site(12), guest_addr::DistanceSquaredFromActiveCharacter, copy.addr(), 0.0f);
    // The distance comes back on the floating-point stack, so it has to be popped to keep that
    // stack balanced.
    d2 = c.fpop();
  }
  // Both sides are squared, which saves a root; a distance exactly on the radius does not strike.
  if (d2 < ldf32(self + CmpSp::kHitRadiusSq)) {
    uint32_t character = ld32(guest_data::ActiveCharacter);
    GuestVec4 cp{ld32(character + RegisteredObject::kSceneObject) + CmpSp::kScenePosition};
    uint32_t v[4];
    for (int i = 0; i < 4; ++i) {
      v[i] = std::bit_cast<uint32_t>(static_cast<float>(c.fprec_sub(cp.get(i), pos.get(i))));
    }
    c.vcall(site(13), self, CmpSp::kSlotStrikeWord);
    // The word is saved at once because the next call can overwrite EAX.
    uint32_t word = c.g_eax;
    c.vcall(site(14), character, CmpSp::kSlotStrike, CmpSp::kStrikeKind, 0u, 1u, ld32(pos.at(0)), ld32(pos.at(1)),
            ld32(pos.at(2)), ld32(pos.at(3)), v[0], v[1], v[2], v[3], CmpSp::kStrikeForceBits, word, 0u);
  }
  c.icall_cdecl(site(15), guest_addr::Sound_StartAtObject, CmpSp::kSoundDetonate, scene);
  st32(self + CmpSp::kState, CmpSp::kStateFinished);
}

}  // namespace

GUEST_FUNCTION(0x52CC0, CompanionSpawnerObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + CmpSp::kState);
  if (state == CmpSp::kStateFinished) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  if (state == CmpSp::kStateFlight) companion_flight(c, site, self);
  // The test uses the state read on entry, so an object armed by the flight step above detonates
  // one update later. An unknown state runs neither step and still answers 2.
  if (state == CmpSp::kStateArmed) companion_detonate(c, site, self);
  c.g_eax = 2;
  c.ret(0);
}
