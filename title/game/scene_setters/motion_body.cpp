// Motion bodies: construction and creation of the three classes, the per-frame step that moves
// and turns the owner by the accumulators under gravity, the shape query, the push-out
// displacement and the contact classification and resolution.
#include "title/game/scene_setters/motion_body.h"

#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/class_chain.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace {

double mb_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

const uint32_t kMbComps[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

// The unit direction of d's x, y, z (w left out of the length): scaled by 1 / length when the
// squared length is not below zero and the length is above the title's minimum, else unchanged.
// Answers the factor applied (1.0 when none) through scaled.
void mb_unit(GuestContext& c, const double d[3], double out[3], bool* scaled, double* factor) {
  double s =
      c.fprec(c.fprec(c.fprec_mul(d[0], d[0]) + c.fprec_mul(d[1], d[1])) + c.fprec_mul(d[2], d[2]));
  *scaled = false;
  *factor = 1.0;
  double zero = mb_f(guest_data::FloatZero);
  if (!(s < zero) && s == s) {
    c.fpush(s);
    x87_op_fsqrt(c);
    double root = c.fpop();
    if (root > mb_f(guest_data::NormaliseMinLength_2F03A0)) {
      *factor = c.fprec_div(mb_f(guest_data::FloatOne), root);
      *scaled = true;
    }
  }
  for (int i = 0; i < 3; ++i) out[i] = *scaled ? c.fprec_mul(d[i], *factor) : d[i];
}

}  // namespace

// --- construction --------------------------------------------------------------------------------

GUEST_FUNCTION(0x1BE30, MotionBody_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Object2f0a74_ctor, self);
  st32(self, guest_data::MotionBody_vtable);
  guest_fill32(self + MotionBody::kMoveA, 0, MotionBody::kAccumulatorBytes / 4);
  guest_fill32(self + MotionBody::kSavedPosition, 0, 8);
  st32(self + MotionBody::kSpeed, 0);
  st32(self + MotionBody::kLimit, 0);
  st16(self + MotionBody::kMask, 0);
  st16(self + MotionBody::kPrevContact, 0);
  st32(self + MotionBody::kGravity, MotionBody::kGravityBits);
  st32(self + MotionBody::kDamping, MotionBody::kDampingBits);
  st32(self + MotionBody::kShape + Vec4::kX, 0);
  stf32(self + MotionBody::kShape + Vec4::kY, 1.0f);
  st32(self + MotionBody::kShape + Vec4::kZ, 0);
  st32(self + MotionBody::kShape + Vec4::kW, 0);
  stf32(self + MotionBody::kRadius0, 1.0f);
  st32(self + MotionBody::kShapeKind, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1C530, SmoothedMotionBody_ctor) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), MotionBody_ctor, self);
  st32(self, guest_data::SmoothedMotionBody_vtable);
  guest_fill32(self + MotionBody::kTarget, 0, 8);
  c.g_eax = self;
  c.ret(0);
}

namespace {

// MemAlloc(size, 0) and the constructor on a block that was given. (The exception frame the
// title keeps around the construction is left out: no document gives its handler's address.)
uint32_t mb_create(GuestContext& c, GuestSite site, uint32_t size, GuestFn ctor) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), ctor, block);
  return block;
}

}  // namespace

GUEST_FUNCTION(0x1C5E0, MotionBody_Create) {
  c.g_eax = mb_create(c, site, MotionBody::kSize, MotionBody_ctor);
  c.ret(0);
}

GUEST_FUNCTION(0x1C640, SmoothedMotionBody_Create) {
  c.g_eax = mb_create(c, site, MotionBody::kSmoothedSize, SmoothedMotionBody_ctor);
  c.ret(0);
}

// A body without gravity, speed or damping.
GUEST_FUNCTION(0x1C6A0, FloatingMotionBody_Create) {
  uint32_t block = mb_create(c, site, MotionBody::kSize, MotionBody_ctor);
  if (block != 0) {
    st16(block + MotionBody::kPrevContact, 0);
    st32(block + MotionBody::kSpeed, 0);
    st32(block + MotionBody::kGravity, 0);
    st32(block + MotionBody::kDamping, 0);
    st32(block, guest_data::FloatingMotionBody_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x1C5C0, SceneComponent_dtor) {
  st32(c.g_ecx, guest_data::Object2f0a74_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x1C5A0, SceneComponent_DeletingDtor) { deleting_dtor(c, site, SceneComponent_dtor); }

GUEST_FUNCTION(0x1BF00, MotionBody_TypeDescriptorA) {
  c.g_eax = guest_data::MotionBody_DescriptorA;
  c.ret(0);
}

GUEST_FUNCTION(0x1C580, MotionBody_TypeDescriptorB) {
  c.g_eax = guest_data::MotionBody_DescriptorB;
  c.ret(0);
}

GUEST_FUNCTION(0x1C590, MotionBody_TypeDescriptorC) {
  c.g_eax = guest_data::MotionBody_DescriptorC;
  c.ret(0);
}

// --- the step ------------------------------------------------------------------------------------

// AL = 1: the vertical speed under gravity (or the contact rules), its limit, and the owner moved
// and turned by the accumulators, which are then cleared.
GUEST_FUNCTION(0x1B6F0, MotionBody_Step) {
  uint32_t self = c.g_ecx;
  uint32_t owner = ld32(self + MotionBody::kOwner);
  GuestVec4{self + MotionBody::kSavedPosition}.copy_from(GuestVec4{owner + SceneNode::kPosition});
  GuestVec4{self + MotionBody::kSavedRotation}.copy_from(GuestVec4{owner + SceneNode::kRotation});
  uint16_t control = ld16(self + MotionBody::kControl);
  double zero = mb_f(guest_data::FloatZero);
  uint32_t speed = self + MotionBody::kSpeed;
  if ((control & MotionBody::kControlFrozen) == 0) {
    bool watch = (control & MotionBody::kControlIgnoreContacts) == 0;
    if (watch && (ld16(self + MotionBody::kContact) & MotionBody::kContactFloor) != 0) {
      if (mb_f(speed) < zero) st32(speed, MotionBody::kContactSpeedBits);
    } else {
      if (watch && (ld16(self + MotionBody::kPrevContact) & MotionBody::kContactFloor) != 0 &&
          mb_f(speed) < zero) {
        st32(speed, 0);
      }
      stf32(speed, static_cast<float>(c.fprec(mb_f(speed) - mb_f(self + MotionBody::kGravity))));
    }
  }
  double limit = mb_f(self + MotionBody::kLimit);
  if (limit > zero) {
    if (mb_f(speed) > limit) {
      stf32(speed, static_cast<float>(limit));
    } else if (mb_f(speed) < -limit) {
      stf32(speed, static_cast<float>(-limit));
    }
  }
  uint32_t ay = self + MotionBody::kMoveA + Vec4::kY;
  stf32(ay, static_cast<float>(c.fprec(mb_f(ay) + c.fprec(mb_f(speed) * mb_f(guest_data::Float_2F0A98)))));
  {
    GuestLocal move(c, Vec4::kSize);
    GuestLocal turn(c, Vec4::kSize);
    for (uint32_t comp : kMbComps) {
      stf32(move + comp, static_cast<float>(c.fprec(mb_f(self + MotionBody::kMoveA + comp) +
                                                    mb_f(self + MotionBody::kMoveB + comp))));
      stf32(turn + comp, static_cast<float>(c.fprec(mb_f(self + MotionBody::kTurnA + comp) +
                                                    mb_f(self + MotionBody::kTurnB + comp))));
    }
    c.icall_this(site(1), guest_addr::SceneObject_Translate, owner, move.addr());
    c.icall_this(site(2), guest_addr::SceneObject_AddVector216, owner, turn.addr());
  }
  guest_fill32(self + MotionBody::kMoveA, 0, MotionBody::kAccumulatorBytes / 4);
  st16(self + MotionBody::kPrevContact, ld16(self + MotionBody::kContact));
  c.set_al(1);
  c.ret(0);
}

GUEST_FUNCTION(0x1C5D0, MotionBody_StepForward) { MotionBody_Step(); }

GUEST_FUNCTION(0x1BC20, SmoothedMotionBody_Step) {
  guest_fill32(c.g_ecx + MotionBody::kTarget, 0, 4);
  MotionBody_Step();
}

// (height): the vertical speed that reaches it, the square root of height x gravity x the title's
// factor (a negative product gives a NaN).
GUEST_FUNCTION(0x1BAA0, SqrtScaledSpeed) {
  uint32_t self = c.g_ecx;
  c.fpush(c.fprec(c.fprec(static_cast<double>(c.arg_f32(0)) * mb_f(self + MotionBody::kGravity)) *
                  mb_f(guest_data::Float_2F0A9C)));
  x87_op_fsqrt(c);
  stf32(self + MotionBody::kSpeed, static_cast<float>(c.fpop()));
  c.ret(4);
}

GUEST_FUNCTION(0x1BB30, MotionBody_ResetShape) {
  uint32_t self = c.g_ecx;
  GuestVec4{self + MotionBody::kShape}.store({0.0f, 1.0f, 0.0f, 0.0f});
  stf32(self + MotionBody::kRadius0, 1.0f);
  st32(self + MotionBody::kShapeKind, 0);
  c.ret(0);
}

// (query flags) -> AL = 0: the shape the owner's attachments answer with, when one does.
GUEST_FUNCTION(0x1B9C0, MotionBody_QueryShape) {
  uint32_t self = c.g_ecx;
  uint32_t owner = ld32(self + MotionBody::kOwner);
  uint32_t flags = c.arg(0);
  if (owner != 0) {
    GuestLocal answer(c, MotionShapeAnswer::kSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, owner, MotionBody::kShapeMessage,
                 answer.addr(), flags, 0u);
    if (c.g_eax != 0) {
      uint8_t kind = ld8(answer + MotionShapeAnswer::kKind);
      if (kind == 1) {
        c.icall_this(site(2), guest_addr::Volume_GetSphere, answer.addr(), self + MotionBody::kShape);
        st32(self + MotionBody::kShapeKind, 0);
      } else if (kind == 2) {
        c.icall_this(site(3), guest_addr::Volume_GetSegment, answer.addr(), self + MotionBody::kShape);
        st32(self + MotionBody::kShapeKind, 1);
      }
    }
  }
  c.set_al(0);
  c.ret(4);
}

GUEST_FUNCTION(0x1BD80, MotionBody_ClearFlagsAndQueryShape) {
  uint32_t self = c.g_ecx;
  st16(self + MotionBody::kControl, 0);
  st16(self + MotionBody::kContact, 0);
  c.call_this(site(1), MotionBody_QueryShape, self, MotionBody::kDefaultQueryFlags);
  c.set_al(1);
  c.ret(0);
}

namespace {

// The owner's position moved by the push-out displacement (all sums before any store).
void mb_apply(GuestContext& c, uint32_t self) {
  uint32_t owner = ld32(self + MotionBody::kOwner);
  float sums[4];
  for (int i = 0; i < 4; ++i) {
    sums[i] = static_cast<float>(c.fprec(mb_f(owner + SceneNode::kPosition + kMbComps[i]) +
                                         mb_f(self + MotionBody::kPush + kMbComps[i])));
  }
  GuestVec4{owner + SceneNode::kPosition}.store({sums[0], sums[1], sums[2], sums[3]});
  st8(owner + SceneNode::kWorldValid, 0);
}

}  // namespace

GUEST_FUNCTION(0x1BDA0, MotionBody_ApplyVelocity) {
  mb_apply(c, c.g_ecx);
  c.ret(0);
}

// The push applied; a body that rose while pushed up by another contact counts as on a floor.
GUEST_FUNCTION(0x1BB50, MotionBody_MoveAndCheckRise) {
  uint32_t self = c.g_ecx;
  mb_apply(c, self);
  uint32_t owner = ld32(self + MotionBody::kOwner);
  double y = c.fprec(mb_f(owner + SceneNode::kPosition + Vec4::kY) + mb_f(guest_data::Float_2F0AA4));
  uint16_t contact = ld16(self + MotionBody::kContact);
  if (y > mb_f(self + MotionBody::kSavedPosition + Vec4::kY) &&
      mb_f(self + MotionBody::kPush + Vec4::kY) > mb_f(guest_data::Float_2F0AA0) &&
      (contact & MotionBody::kContactOther) != 0) {
    st16(self + MotionBody::kContact, static_cast<uint16_t>(contact | MotionBody::kContactFloor));
  }
  c.ret(0);
}

// (out, angle) -> out: the smoothed vector follows the target by the title's fraction and is
// turned by the angle.
GUEST_FUNCTION(0x1BC40, SmoothedMotionBody_RotatedDirection) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t angle = c.arg(1);
  for (uint32_t comp : kMbComps) {
    uint32_t s = self + MotionBody::kSmoothed + comp;
    double diff = c.fprec(mb_f(self + MotionBody::kTarget + comp) - mb_f(s));
    stf32(s, static_cast<float>(c.fprec(mb_f(s) + c.fprec(diff * mb_f(guest_data::FloatEighth)))));
  }
  c.icall_cdecl(site(1), guest_addr::UpAndHeadingToAngles, out, self + MotionBody::kSmoothed, angle);
  c.g_eax = out;
  c.ret(8);
}

// (contact record): the body whose owner was hit learns which body touched it (its slot 15).
GUEST_FUNCTION(0x1BAC0, MotionBody_NotifyOwnerHandler) {
  uint32_t self = c.g_ecx;
  uint32_t hit = ld32(c.arg(0) + MotionContact::kObject);
  uint32_t n = ld32(hit + MotionHitObject::kNode);
  auto is_kind = [&](uint32_t object, uint32_t want, uint32_t ret) {
    c.vcall(ret, object, MotionHitObject::kSlotDescriptor);
    return class_chain_contains(c.g_eax, want);
  };
  while (n != 0 && is_kind(n, guest_data::RateNode_ClassDescriptor, site(1))) {
    c.icall_this(site(2), guest_addr::SceneNode_FindOwnerSceneObject, n);
    n = c.g_eax;
  }
  if (n != 0 && is_kind(n, guest_data::RegisteredObjectScene_DescriptorA, site(3))) {
    uint32_t body = ld32(n + MotionHitObject::kMotionBody);
    if (body != 0) c.vcall(site(4), body, MotionBody::kSlotTouched, self);
  }
  c.ret(4);
}

// --- contacts ------------------------------------------------------------------------------------

// The collision step: contact flags cleared; a contact query of the body's shape at the owner's
// position and rotation gathers the world's contacts (the loaded package around the position,
// then the dynamic objects but the owner); the push-out displacement starts at zero and the
// body's own slots classify the contacts (12), resolve them in two passes (11) and finish (13).
GUEST_FUNCTION(0x1BF10, MotionBody_Collide) {
  const uint32_t self = c.g_ecx;
  const uint32_t owner = ld32(self + MotionBody::kOwner);
  st16(self + MotionBody::kContact, 0);
  {
    GuestLocal query(c, MotionContactQuery::kSize);
    c.icall_this(site(1), guest_addr::ContactQuery_Init, query.addr());
    const uint32_t transform = query + MotionContactQuery::kTransform;
    c.icall_this(site(2), guest_addr::BuildRotationMatrix, transform,
                 owner + SceneNode::kRotation, static_cast<uint32_t>(ld8(owner + SceneNode::kRotationMode)));
    const uint32_t at = query + MotionContactQuery::kTranslation;
    guest_copy(at, owner + SceneNode::kPosition, 3 * 4);
    stf32(at + Vec4::kW, 1.0f);
    st32(query + MotionContactQuery::kShape, self + MotionBody::kShape);
    c.icall_this(site(3), guest_addr::ContactQuery_ComputeBounds, query.addr(), transform,
                 MotionBody::kPreparePasses);
    st32(query + MotionContactQuery::kSelectorMask, ld16(self + MotionBody::kMask));
    st32(query + MotionContactQuery::kSelectorMode, MotionBody::kCollideQueryMode);
    // Without a world (no package loaded yet) there is nothing to collect against.
    const uint32_t world = ld32(guest_data::ActiveAssetManager);
    if (world != 0) {
      c.icall_this(site(4), guest_addr::AssetManager_VolumeQueryPackage, world, query.addr());
      c.icall_this(site(5), guest_addr::AssetManager_VolumeQueryObjects, world, query.addr(), owner);
    }
    c.icall_this(site(6), guest_addr::ContactQuery_ProcessInstances, query.addr());
    guest_fill32(self + MotionBody::kPush, 0, 4);
    c.vcall(site(7), self, MotionBody::kSlotClassify, query.addr());
    c.vcall(site(8), self, MotionBody::kSlotResolve, query.addr(), MotionBody::kCollidePasses);
    st32(self + MotionBody::kPush + Vec4::kW, 0);
    c.vcall(site(9), self, MotionBody::kSlotAfterContacts, query.addr());
  }
  c.ret(0);
}

// (query): every contact classed floor (2), other (0) or ignored (3, facing away), and the body's
// contact flags set.
GUEST_FUNCTION(0x1C300, MotionBody_ClassifyContacts) {
  uint32_t self = c.g_ecx;
  uint32_t query = c.arg(0);
  double zero = mb_f(guest_data::FloatZero);
  for (uint32_t i = 0; i < ld32(query + MotionContactQuery::kCount); ++i) {
    uint32_t rec = ld32(query + MotionContactQuery::kContacts) + i * MotionContact::kSize;
    double d[3], n[3];
    for (int k = 0; k < 3; ++k) {
      d[k] = c.fprec(mb_f(rec + MotionContact::kSurface + kMbComps[k]) -
                     mb_f(rec + MotionContact::kCore + kMbComps[k]));
    }
    bool scaled;
    double factor;
    mb_unit(c, d, n, &scaled, &factor);
    double v[4] = {mb_f(rec + MotionContact::kNormal + Vec4::kX), mb_f(rec + MotionContact::kNormal + Vec4::kY),
                   mb_f(rec + MotionContact::kNormal + Vec4::kZ), zero};
    if ((ld8(rec + MotionContact::kFlags) & 0x80u) != 0) {
      v[0] = -v[0];
      v[1] = -v[1];
      v[2] = -v[2];
      v[3] = 0.0;
    }
    double s = c.fprec(c.fprec(c.fprec(c.fprec_mul(n[0], v[0]) + c.fprec_mul(n[1], v[1])) +
                               c.fprec_mul(n[2], v[2])) +
                       c.fprec(v[3] * zero));
    if (s >= zero) {
      st8(rec + MotionContact::kKind, MotionContact::kKindIgnored);
      continue;
    }
    uint32_t face_entry = ld32(rec + MotionContact::kFaces) +
                          MotionContact::kFaceEntry * (static_cast<uint32_t>(ld16(rec + MotionContact::kFace)) + 1);
    if ((ld8(face_entry) & 0x80u) != 0) c.vcall(site(1), self, MotionBody::kSlotNotify, rec);
    uint16_t contact = ld16(self + MotionBody::kContact);
    double vy = v[1] < 0 ? -v[1] : v[1];
    if (vy < mb_f(guest_data::FloatTenth)) contact |= MotionBody::kContactSteep;
    if (v[1] > mb_f(guest_data::Float_2F0AF0)) {
      st8(rec + MotionContact::kKind, MotionContact::kKindFloor);
      contact |= MotionBody::kContactFloor;
    } else {
      st8(rec + MotionContact::kKind, MotionContact::kKindOther);
      contact |= MotionBody::kContactOther;
    }
    st16(self + MotionBody::kContact, contact);
  }
  c.ret(4);
}

// (query, passes): each walk pushes the displacement out of every contact the shape's core comes
// nearer to than its radius; a floor pushes only vertically.
GUEST_FUNCTION(0x1C030, MotionBody_ResolveContacts) {
  uint32_t self = c.g_ecx;
  uint32_t query = c.arg(0);
  uint32_t passes = c.arg(1);
  double zero = mb_f(guest_data::FloatZero);
  uint32_t push = self + MotionBody::kPush;
  while (passes != 0) {
    for (uint32_t i = 0; i < ld32(query + MotionContactQuery::kCount); ++i) {
      uint32_t rec = ld32(query + MotionContactQuery::kContacts) + i * MotionContact::kSize;
      uint8_t kind = ld8(rec + MotionContact::kKind);
      if (kind == MotionContact::kKindIgnored) continue;
      uint32_t shape = ld32(query + MotionContactQuery::kShape);
      double r = mb_f(shape + (ld32(shape + MotionContactQuery::kShapeKind) == 1 ? MotionContactQuery::kShapeRadius1
                                                                          : MotionContactQuery::kShapeRadius0));
      double dd[4];
      for (int k = 0; k < 4; ++k) {
        double q = c.fprec(mb_f(rec + MotionContact::kCore + kMbComps[k]) + mb_f(push + kMbComps[k]));
        dd[k] = c.fprec(mb_f(rec + MotionContact::kSurface + kMbComps[k]) - q);
      }
      double sum = c.fprec(c.fprec(c.fprec(dd[0] * dd[0]) + c.fprec(dd[1] * dd[1])) + c.fprec(dd[2] * dd[2]));
      double len = zero;
      if (sum >= zero) {
        c.fpush(sum);
        x87_op_fsqrt(c);
        len = c.fpop();
      }
      double pen = c.fprec_sub(r, len);
      if (!(pen > zero)) continue;
      double n[3];
      bool scaled;
      double factor;
      mb_unit(c, dd, n, &scaled, &factor);
      double nw = scaled ? c.fprec_mul(zero, factor) : zero;
      double corr[4] = {c.fprec_mul(n[0], pen), c.fprec_mul(n[1], pen), c.fprec_mul(n[2], pen),
                        c.fprec(nw * pen)};
      if (kind == MotionContact::kKindFloor) {
        corr[0] = zero;
        corr[2] = zero;
      }
      for (int k = 0; k < 4; ++k) {
        stf32(push + kMbComps[k], static_cast<float>(c.fprec(mb_f(push + kMbComps[k]) - corr[k])));
      }
    }
    --passes;
  }
  c.ret(8);
}

namespace {

// The volume routines whose bodies the inspection's cases call, in the order the cases lie in the
// routine (the case-rank rule: no document gives the case bodies' own addresses).
const uint32_t kInspectRoutines[] = {guest_addr::Volume_GetOrientedBox, guest_addr::Volume_GetSphere,
                                     guest_addr::Volume_GetSegment, guest_addr::Volume_GetRectangle,
                                     guest_addr::Volume_GetCapsule};
std::atomic<bool> inspect_reported{false};

}  // namespace

// (volume, a word it does not read), pops 8: the geometry of the volume's kind computed into a
// scratch record and dropped. Its callers push the second word and leave its removal to it.
GUEST_FUNCTION(0x1CB20, Volume_InspectByKind) {
  uint32_t volume = c.arg(0);
  uint32_t kind = ld8(volume + InspectedVolume::kKind);
  if (kind < InspectedVolume::kKinds) {
    int32_t rank = routine_case_or_none(guest_data::Volume_InspectByKind_JumpTable, InspectedVolume::kKinds,
                                        guest_addr::Volume_InspectByKind, guest_addr::ScreenObject_DrawFrame,
                                        kind, 5, "Volume_InspectByKind", inspect_reported);
    if (rank >= 0) {
      GuestLocal scratch(c, InspectedVolume::kScratchSize);
      c.icall_this(site(1 + static_cast<uint32_t>(rank)), kInspectRoutines[rank], volume, scratch.addr());
    }
  }
  c.ret(8);
}
