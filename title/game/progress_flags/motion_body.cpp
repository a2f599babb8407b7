// The motion body: construction, the contact shape from the scene object's attachments, and the
// per-step move with gravity, the speed limits and the contact resets.
#include "title/game/progress_flags/motion_body.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// The fill count is in 32-bit words, so 4 covers one Vec4; all-zero bits are 0.0f in each
// component.
void motion_zero_vec(uint32_t at) { guest_fill32(at, 0, 4); }

}  // namespace

// Runs the base constructor on the same memory, then sets this class's own fields over it. The
// contact point at 304, the recorded position at 320 and the segment radius at 384 are not written
// here, so they must not be read before MotionBody_RefreshContact or a step has filled them.
GUEST_FUNCTION(0x0CCBF0, MotionBody_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::MotionBody_ctor, self);
  // Stored after the base constructor has run, so that this class's table is the one that remains.
  st32(self + MotionBody432::kVtable, guest_data::MotionBody432_vtable);
  st32(self + MotionBody432::kSpeed, 0);
  st16(self + MotionBody432::kPrevContact, 0);
  // (304 - 144) / 4 = 40 words: both translation and addition pairs and the vectors up to and
  // including the wall normal. The range depends on the field order, so a field moved across
  // kContactPoint changes what is cleared.
  guest_fill32(self + MotionBody432::kMove, 0, (MotionBody432::kContactPoint - MotionBody432::kMove) / 4);
  st32(self + MotionBody432::kSteps, 0);
  st32(self + MotionBody432::kWord340, 0);
  st32(self + MotionBody432::kFloorSurfaces, 0);
  st32(self + MotionBody432::kFacingSurfaces, 0);
  st32(self + MotionBody432::kShapeVector + Vec4::kX, 0);
  st32(self + MotionBody432::kShapeVector + Vec4::kZ, 0);
  st32(self + MotionBody432::kShapeVector + Vec4::kW, 0);
  st32(self + MotionBody432::kShapeKind, 0);
  motion_zero_vec(self + MotionBody432::kCorrection);
  st32(self + MotionBody432::kGravity, MotionBody432::kGravityBits);
  st32(self + MotionBody432::kFactor132, MotionBody432::kFactor132Bits);
  // Completes the default shape: vector (0, 1, 0, 0), radius 1.1 and kind 0, which holds until an
  // attachment supplies another one.
  stf32(self + MotionBody432::kShapeVector + Vec4::kY, 1.0f);
  st32(self + MotionBody432::kShapeRadius, MotionBody432::kShapeRadiusBits);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x0CCD70, MotionBody_GetTypeDescriptor) {
  c.g_eax = guest_data::MotionBody432_TypeDescriptor;
  c.ret(0);
}

// Returns the constructed body in eax, or 0 when the allocation fails. The exception frame is
// linked before the allocation and unlinked on both paths.
GUEST_FUNCTION(0x0CF230, MotionBody_Create_CF230) {
  uint32_t eh = guest_eh_link(c, guest_addr::MotionBody_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, MotionBody432::kSize, 0u);
  uint32_t object = 0;
  if (c.g_eax != 0) {
    // Set only once the allocation is known to be non-null, so state 0 covers just the constructor
    // call.
    guest_eh_set_state(eh, 0);
    c.call_this(site(2), MotionBody_Construct, c.g_eax);
    object = c.g_eax;
  }
  guest_eh_unlink(c, eh);
  c.g_eax = object;
  c.ret(0);
}

// Clears the flags and the step count, records the position and takes the contact shape from the
// first attachment that answers point 0x10000004 (a sphere or a segment volume).
GUEST_FUNCTION(0x0CC790, MotionBody_RefreshContact) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + MotionBody432::kScene);
  // Speed and the previous contact word are left alone, so the next step still sees their old
  // values.
  st16(self + MotionBody432::kFlags, 0);
  st16(self + MotionBody432::kContact, 0);
  st32(self + MotionBody432::kSteps, 0);
  // The three copies come before the shape query and do not depend on its answer.
  guest_copy(self + MotionBody432::kRecordedPos, scene + MotionScene::kPosition, Vec4::kSize);
  guest_copy(self + MotionBody432::kPosCopy, scene + MotionScene::kPosition, Vec4::kSize);
  guest_copy(self + MotionBody432::kVecCopy, scene + MotionScene::kVector, Vec4::kSize);
  {
    GuestLocal record(c, MotionShapeRecord::kSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, MotionBody432::kShapePointId,
                 record.addr(), MotionBody432::kShapeQueryFlags, 0u);
    // Without an answer the shape fields keep their values, and al is still 1, so the result does
    // not tell a caller whether a shape was found.
    if (c.g_eax != 0) {
      uint32_t kind = ld8(record + MotionShapeRecord::kKind);
      if (kind == MotionBody432::kShapeKindSphere) {
        GuestLocal sphere(c, MotionShapeRecord::kSphereSize, 4);
        c.icall_this(site(2), guest_addr::Volume_GetSphere, record.addr(), sphere.addr());
        guest_copy(self + MotionBody432::kShapeVector, sphere.addr(), Vec4::kSize);
        // The stored radius is the volume's radius plus a margin: with a margin of 0.1, a radius
        // of 0.5 is kept as 0.6. The sum is rounded to the current x87 precision first and to
        // float second.
        float r = static_cast<float>(c.fprec(static_cast<double>(ldf32(sphere + MotionShapeRecord::kSphereRadius)) +
                                             static_cast<double>(ldf32(guest_data::FloatTenth))));
        stf32(self + MotionBody432::kShapeRadius, r);
        st32(self + MotionBody432::kShapeKind, 0);
        c.set_al(1);
      } else if (kind == MotionBody432::kShapeKindSegment) {
        GuestLocal segment(c, MotionShapeRecord::kSegmentSize, 4);
        c.icall_this(site(3), guest_addr::Volume_GetSegment, record.addr(), segment.addr());
        // The radius is used twice: unchanged as the Y of the shape vector, and with the margin
        // added as the segment radius. A radius of 1.5 gives (0, 1.5, 0, 0) and 1.6.
        uint32_t radius = ld32(segment + MotionShapeRecord::kSegmentRadius);
        st32(self + MotionBody432::kShapeVector + Vec4::kX, 0);
        st32(self + MotionBody432::kShapeVector + Vec4::kY, radius);
        st32(self + MotionBody432::kShapeVector + Vec4::kZ, 0);
        st32(self + MotionBody432::kShapeVector + Vec4::kW, 0);
        // For this kind, offsets 368 to 383 hold the segment vector, whose X lies where a sphere
        // keeps its radius. Readers must therefore look at kShapeKind before they use offset 368.
        // The segment's start point is not kept.
        guest_copy(self + MotionBody432::kShapeRadius, segment + MotionShapeRecord::kSegmentVector, Vec4::kSize);
        float r = static_cast<float>(c.fprec(static_cast<double>(ldf32(segment + MotionShapeRecord::kSegmentRadius)) +
                                             static_cast<double>(ldf32(guest_data::FloatTenth))));
        stf32(self + MotionBody432::kShapeSegRadius, r);
        st32(self + MotionBody432::kShapeKind, 1);
        c.g_eax = 1;
      } else {
        // A volume of another kind leaves the shape as it was.
        c.set_al(1);
      }
    } else {
      c.set_al(1);
    }
  }
  c.ret(0);
}

// One step: gravity on the vertical speed (held, kept on a floor, or restarted after landing), the
// limited speed into the translation, both vector pairs applied and cleared, and the landing reset.
GUEST_FUNCTION(0x0CC920, MotionBody_Step_CC920) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + MotionBody432::kScene);
  // The hold and free decisions of the whole step use this copy of the flags, while the second
  // pair and the step count read the field again after the scene calls.
  uint32_t f = ld16(self + MotionBody432::kFlags);
  uint32_t contact = ld16(self + MotionBody432::kContact);
  float dt = ldf32(guest_data::BaseOverFrameRate);
  float k0 = ldf32(guest_data::FloatZero);
  // Taken before the translation, so the copies hold where the object stood at the start of the
  // step.
  guest_copy(self + MotionBody432::kPosCopy, scene + MotionScene::kPosition, Vec4::kSize);
  guest_copy(self + MotionBody432::kVecCopy, scene + MotionScene::kVector, Vec4::kSize);
  if ((f & MotionBody432::kFlagFree) != 0) {
    // Follows the object only while the free flag is set; otherwise it keeps the last position
    // recorded.
    guest_copy(self + MotionBody432::kRecordedPos, scene + MotionScene::kPosition, Vec4::kSize);
  }
  motion_zero_vec(self + MotionBody432::kFloorNormal);

  uint32_t move_y = self + MotionBody432::kMove + Vec4::kY;
  // Holding drops the requested vertical move and skips gravity, but the held speed is still
  // applied below: speed 5 with factor 2 and dt 0.5 moves by 5.
  if ((f & MotionBody432::kFlagHoldSpeed) != 0) {
    // On a floor with a speed of zero or more, gravity is skipped, so an upward speed of 2 stays
    // 2.
    st32(move_y, 0);
  } else if ((f & MotionBody432::kFlagFree) == 0 && (contact & MotionBody432::kContactFloor) != 0 &&
             !(ldf32(self + MotionBody432::kSpeed) < k0)) {
    st32(move_y, 0);
  } else {
    // The landing reset at the end of a step leaves a negative speed. If the last step ended on a
    // floor, that speed is dropped here, so an object that leaves the floor starts falling from
    // rest and not from -6.
    if ((f & MotionBody432::kFlagFree) == 0 &&
        (ld16(self + MotionBody432::kPrevContact) & MotionBody432::kContactFloor) != 0 &&
        ldf32(self + MotionBody432::kSpeed) < k0) {
      st32(self + MotionBody432::kSpeed, 0);
      motion_zero_vec(self + MotionBody432::kMove);
    }
    double fall = c.fprec(static_cast<double>(ldf32(self + MotionBody432::kGravity)) * static_cast<double>(dt));
    stf32(self + MotionBody432::kSpeed,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(self + MotionBody432::kSpeed)) - fall)));
  }

  // Only this local is limited; the stored speed is not. With an upper limit of 20, a speed of 50
  // less 0.5 of gravity is stored as 49.5 but moves as 20.
  float s = ldf32(self + MotionBody432::kSpeed);
  if (s > ldf32(guest_data::FloatTwenty)) {
    s = ldf32(guest_data::FloatTwenty);
  } else if (s < ldf32(guest_data::Float_318BB4)) {
    s = ldf32(guest_data::Float_318BB4);
  }
  // Each product is rounded in turn, so regrouping the factors could change the last bit of the
  // result.
  double term = c.fprec(c.fprec(static_cast<double>(s) * static_cast<double>(ldf32(guest_data::Float_2F0A98))) *
                        static_cast<double>(dt));
  // Added to what move_y still holds: a falling body with a requested 1.0 and a term of 3.5 moves
  // by 4.5.
  stf32(move_y, static_cast<float>(c.fprec(static_cast<double>(ldf32(move_y)) + term)));

  c.icall_this(site(1), guest_addr::SceneObject_Translate, scene, self + MotionBody432::kMove);
  c.icall_this(site(2), guest_addr::SceneObject_AddVector216, scene, self + MotionBody432::kTurn);
  if ((ld16(self + MotionBody432::kFlags) & (MotionBody432::kFlagSecondPairA | MotionBody432::kFlagSecondPairB)) != 0) {
    c.icall_this(site(3), guest_addr::SceneObject_Translate, scene, self + MotionBody432::kMove2);
    c.icall_this(site(4), guest_addr::SceneObject_AddVector216, scene, self + MotionBody432::kTurn2);
  }
  // The scene calls receive pointers to these vectors, so clearing has to wait until after them.
  // The second pair is cleared even when its flags are off, so an unapplied request does not carry
  // over to a later step.
  motion_zero_vec(self + MotionBody432::kMove);
  motion_zero_vec(self + MotionBody432::kTurn);
  motion_zero_vec(self + MotionBody432::kMove2);
  motion_zero_vec(self + MotionBody432::kTurn2);

  contact = ld16(self + MotionBody432::kContact);
  st16(self + MotionBody432::kPrevContact, static_cast<uint16_t>(contact));
  // Counts the steps since the body was last free or refreshed.
  if ((ld16(self + MotionBody432::kFlags) & MotionBody432::kFlagFree) != 0) {
    st32(self + MotionBody432::kSteps, 0);
  } else {
    st32(self + MotionBody432::kSteps, ld32(self + MotionBody432::kSteps) + 1);
  }
  // Runs after the move, so it sets the speed the next step starts with and not the one just used.
  // A floor contact with speed -1 leaves -6, or -3 on a flagged floor; a speed of zero or more is
  // kept.
  if ((f & (MotionBody432::kFlagHoldSpeed | MotionBody432::kFlagFree)) == 0 &&
      (contact & MotionBody432::kContactFloor) != 0 && ldf32(self + MotionBody432::kSpeed) < k0) {
    stf32(self + MotionBody432::kSpeed, (contact & MotionBody432::kContactFlaggedFloor) != 0
                                            ? MotionBody432::kFlaggedResetSpeed
                                            : MotionBody432::kResetSpeed);
  }
  c.set_al(1);
  c.ret(0);
}
