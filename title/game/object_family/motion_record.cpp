// The family's motion record: construction, creation and restart, the per-frame step, the volume
// and velocity setters, the contact response, the collision sweep with its push-out, and the bounce
// along the last move.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/object_family/family_maths.h"
#include "title/game/object_family/family_object.h"
#include "title/game/progress_flags/collision_contact.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

using namespace family_fp;

namespace {

constexpr double kMotionStopSpeed = -6.0;     // the vertical speed held while in contact
constexpr double kMotionSpeedCap = 120.0;     // the vertical speed's bounds once passed
constexpr float kRestartRadius = 0.5f;
constexpr uint32_t kMotionStopSound = 0x1AF00034;
constexpr uint16_t kMotionStopped = 0x0001;
constexpr uint16_t kMotionTestStops = 0x2000;
constexpr uint16_t kMotionStopSounded = 0x4000;
constexpr uint32_t kSurfaceStops = 0x80;      // bit 7 of the surface word: a stopping surface
constexpr uint32_t kSurfaceFlag40 = 0x40;
constexpr uint8_t kTriangleFlag10 = 0x10;
constexpr uint32_t kTriangleEntrySize = 10;
// Floor for the factor 1 + cosine in the contact response. The threshold that triggers it is a
// separate guest constant.
constexpr double kRespondSmallestBounce = 0.35;
constexpr double kBounceSmallestFactor = 0.5;
constexpr double kSweepFullLength = 2.0;
constexpr uint8_t kSweepOff = 0x02;           // byte +8
constexpr uint8_t kSweepSubSteps = 0x08;      // byte +9
constexpr uint8_t kSweepAllAxes = 0x10;       // byte +9
constexpr uint8_t kContactKindFlat = 2;
// Serves twice in the sweep, as the push-out's pass count and as the query's second filter word,
// so a change here alters both.
constexpr uint32_t kSweepPasses = 2;
constexpr uint32_t kPrepareMode = 4;
// The sweep calls these virtual slots in the order 12, 11, 13: the contacts are gathered, pushed
// out of, and then answered with the displacement that resulted.
constexpr uint32_t kSlotGather = 12;
constexpr uint32_t kSlotPushOut = 11;
constexpr uint32_t kSlotResolve = 13;
constexpr uint32_t kSegmentQuerySize = 196;

// The owner's volume radius: the segment's when the volume is a segment, else the sphere's.
double volume_radius(uint32_t volume) {
  // The argument is the address of the volume block inside the record, not of the record, so the
  // record's offsets are rebased on kVolumeCentre. The push-out gets this address back from the
  // query's shape pointer.
  uint32_t kind = ld32(volume + FamilyMotionRecord::kVolumeKind - FamilyMotionRecord::kVolumeCentre);
  if (kind == FamilyMotionRecord::kVolumeSegment)
    return ldf32(volume + FamilyMotionRecord::kSegmentRadius - FamilyMotionRecord::kVolumeCentre);
  return ldf32(volume + FamilyMotionRecord::kVolumeRadius - FamilyMotionRecord::kVolumeCentre);
}

uint32_t position_of(uint32_t scene) { return scene + FamilyScene::kPosition; }

}  // namespace

GUEST_FUNCTION(0xD0960, FamilyMotionRecord_Construct) {
  uint32_t self = c.g_ecx;
  // The base constructor has to run first, because the family's vtable and defaults are written
  // over what it leaves.
  c.icall_this(site(1), guest_addr::MotionBody_ctor, self);
  st32(self, guest_data::FamilyMotionRecord_vtable);
  guest_fill32(self + FamilyMotionRecord::kDisplacement, 0, 4);
  guest_fill32(self + FamilyMotionRecord::kExtraDisplacement, 0, 8);
  st16(self + FamilyMotionRecord::kPreviousContactFlags, 0);
  st16(self + FamilyMotionRecord::kContactFlags, 0);
  st32(self + FamilyMotionRecord::kVerticalSpeed, 0);
  st32(self + FamilyMotionRecord::kGravity, 0x3EE66666u);  // 0.45
  st32(self + FamilyMotionRecord::kDamping, 0x3F666666u);  // 0.9
  c.g_eax = self;
  c.ret(0);
}

// One frame: velocity into the position, the vertical rule, the accumulators into the scene object.
GUEST_FUNCTION(0xD09F0, FamilyMotionRecord_Step) {
  uint32_t self = c.g_ecx;
  uint16_t flags = ld16(self + FamilyMotionRecord::kMotionFlags);
  // A frozen record answers 1 like a normal step but changes nothing: position, last position,
  // accumulators and contact flags all stay as they were.
  if ((flags & FamilyMotionRecord::kFlagFrozen) != 0) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  uint32_t so = ld32(self + FamilyMotionRecord::kSceneObject);
  // Saved before anything moves, because CollideAlongMove and BounceAlongMove both measure the
  // move from this position to the scene object's current one.
  guest_copy(self + FamilyMotionRecord::kLastPosition, so + FamilyScene::kPosition, Vec4::kSize);
  guest_copy(self + FamilyMotionRecord::kLastRotation, so + FamilyScene::kRotation, Vec4::kSize);
  double frame = ldf32(guest_data::BaseOverFrameRate);
  for (uint32_t i = 0; i < 4; ++i) {
    // The setters in this file keep the velocity's Y at zero, so this loop carries the horizontal
    // motion; the vertical speed goes through the displacement further down.
    double step = mul(c, ldf32(self + FamilyMotionRecord::kVelocity + 4 * i), frame);
    uint32_t at = so + FamilyScene::kPosition + 4 * i;
    stf32(at, static_cast<float>(add(c, step, ldf32(at))));
  }
  // The position was written directly, so the matrix built from the old one must no longer count
  // as valid.
  st8(so + FamilyScene::kMatrixValid, 0);

  const uint32_t speed_at = self + FamilyMotionRecord::kVerticalSpeed;
  const uint32_t dy_at = self + FamilyMotionRecord::kDisplacementY;
  uint16_t contact = ld16(self + FamilyMotionRecord::kContactFlags);
  bool gravity = true;
  // This flag drops the accumulated Y displacement and skips the acceleration, but the vertical
  // speed still moves the object below, at a constant rate.
  if ((flags & FamilyMotionRecord::kFlagNoGravity) != 0) {
    st32(dy_at, 0);
    gravity = false;
  } else if ((flags & FamilyMotionRecord::kFlagAlwaysGravity) == 0 &&
             (contact & FamilyMotionRecord::kContactTouching) != 0) {
    double v = ldf32(speed_at);
    // A falling object in contact keeps a small fixed downward speed instead of gaining more. It
    // goes on pressing towards the surface, which leaves the next sweep a move to test; a move of
    // zero length is not tested at all.
    if (v < k0()) {
      stf32(speed_at, static_cast<float>(kMotionStopSpeed));
    } else {
      st32(dy_at, 0);  // at or above the floor, or unordered
    }
    gravity = false;
  } else if ((flags & FamilyMotionRecord::kFlagAlwaysGravity) == 0) {
    uint16_t before = ld16(self + FamilyMotionRecord::kPreviousContactFlags);
    // Touching last time but not now means the object has just left a surface. The held speed of
    // -6 is dropped, so that the fall starts from 0, and gravity is then applied in this same
    // frame.
    if ((before & FamilyMotionRecord::kContactTouching) != 0 && ldf32(speed_at) < k0()) {
      st32(speed_at, 0);
      guest_fill32(self + FamilyMotionRecord::kDisplacement, 0, 4);
    }
  }
  if (gravity) {
    // With a frame factor of 1 and the constructor's gravity of 0.45, a speed of 0 becomes -0.45
    // and then -0.9.
    double v = sub(c, ldf32(speed_at), mul(c, ldf32(self + FamilyMotionRecord::kGravity), frame));
    stf32(speed_at, static_cast<float>(v));
    // The limits are compared with the stored single-precision value, not with the wider result of
    // the subtraction.
    if (ldf32(speed_at) > ldf32(guest_data::Float_2F0A9C)) stf32(speed_at, static_cast<float>(kMotionSpeedCap));
    if (ldf32(speed_at) < ldf32(guest_data::Float_319058)) stf32(speed_at, static_cast<float>(-kMotionSpeedCap));
  }
  // This runs for every case above, with or without gravity, and adds to the Y displacement that
  // other code may have accumulated since the last step.
  double drop = mul(c, frame, mul(c, ldf32(guest_data::Float_2F0A98), ldf32(speed_at)));
  stf32(dy_at, static_cast<float>(add(c, ldf32(dy_at), drop)));

  {
    GuestLocal v(c, Vec4::kSize, 4);
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(v + 4 * i, static_cast<float>(add(c, ldf32(self + FamilyMotionRecord::kDisplacement + 4 * i),
                                               ldf32(self + FamilyMotionRecord::kExtraDisplacement + 4 * i))));
    }
    // The accumulated displacement goes through the scene object's own method, on top of the
    // velocity already added to the position.
    c.icall_this(site(1), guest_addr::SceneObject_Translate, so, v.addr());
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(v + 4 * i, static_cast<float>(add(c, ldf32(self + FamilyMotionRecord::kTurn + 4 * i),
                                               ldf32(self + FamilyMotionRecord::kExtraTurn + 4 * i))));
    }
    c.icall_this(site(2), guest_addr::SceneObject_AddVector216, so, v.addr());
  }
  // The displacement has been applied, so it is cleared here; otherwise the next frame would add
  // it again.
  guest_fill32(self + FamilyMotionRecord::kDisplacement, 0, 16);
  // BounceAlongMove keeps an impact only when it is stronger than the recorded one, so the record
  // has to start from 0 in every frame.
  st32(self + FamilyMotionRecord::kImpactSpeed, 0);
  st32(self + FamilyMotionRecord::kImpactCosine, 0);
  // Copied before the next sweep clears the current flags. The pair lets the next step tell an
  // object that has just left a surface from one that was already in the air.
  st16(self + FamilyMotionRecord::kPreviousContactFlags, ld16(self + FamilyMotionRecord::kContactFlags));
  c.set_al(1);
  c.ret(0);
}

// (radius, a, b): a segment volume from a along b.
GUEST_FUNCTION(0xD0DE0, MotionRecord_SetSegmentVolume) {
  uint32_t self = c.g_ecx;
  // The radius travels as the raw bits of a float and is stored as a word, with no conversion on
  // the way.
  uint32_t radius = c.arg(0);
  guest_copy(self + FamilyMotionRecord::kVolumeCentre, c.arg(1), Vec4::kSize);
  guest_copy(self + FamilyMotionRecord::kVolumeVector, c.arg(2), Vec4::kSize);
  st32(self + FamilyMotionRecord::kSegmentRadius, radius);
  st32(self + FamilyMotionRecord::kVolumeKind, FamilyMotionRecord::kVolumeSegment);
  c.ret(12);
}

// (default radius): the volume from the model's attachment point 0x10000002, or a sphere of the
// default radius at the origin.
GUEST_FUNCTION(0xD0E30, MotionRecord_SetVolumeFromAttachment) {
  uint32_t self = c.g_ecx;
  uint32_t radius = c.arg(0);
  {
    GuestLocal rec(c, FamilyNodeRecord::kSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, ld32(self + FamilyMotionRecord::kSceneObject),
                 FamilyPoint::kVolume, rec.addr(), FamilyPoint::kQueryOwnSpace, 0u);
    uint8_t kind = ld8(rec + FamilyNodeRecord::kKind);
    // EAX still holds the answer of the attachment query here, so no guest call may come between
    // the query and these tests. The kind counts only when that answer is not 0.
    if (c.g_eax != 0 && kind == FamilyNodeRecord::kKindSphere) {
      GuestLocal block(c, FamilyNodeRecord::kSphereBlock, 4);
      c.icall_this(site(2), guest_addr::Volume_GetSphere, rec.addr(), block.addr());
      guest_copy(self + FamilyMotionRecord::kVolumeCentre, block.addr(), Vec4::kSize);
      st32(self + FamilyMotionRecord::kVolumeRadius, ld32(block + FamilyNodeRecord::kSphereBlockSize));
      st32(self + FamilyMotionRecord::kVolumeKind, FamilyMotionRecord::kVolumeSphere);
    } else if (c.g_eax != 0 && kind == FamilyNodeRecord::kKindSegment) {
      GuestLocal block(c, FamilyNodeRecord::kSegmentBlock, 4);
      c.icall_this(site(3), guest_addr::Volume_GetSegment, rec.addr(), block.addr());
      // One copy fills the centre, the vector and the radius, so the segment block must have the
      // same layout as the record from kVolumeCentre onwards.
      guest_copy(self + FamilyMotionRecord::kVolumeCentre, block.addr(), FamilyNodeRecord::kSegmentBlock);
      st32(self + FamilyMotionRecord::kVolumeKind, FamilyMotionRecord::kVolumeSegment);
    } else {
      // Reached when there is no attachment and also when its kind is neither sphere nor segment.
      guest_fill32(self + FamilyMotionRecord::kVolumeCentre, 0, 4);
      st32(self + FamilyMotionRecord::kVolumeRadius, radius);
      st32(self + FamilyMotionRecord::kVolumeKind, FamilyMotionRecord::kVolumeSphere);
    }
  }
  c.ret(4);
}

// (v): the horizontal part of v becomes the velocity, its vertical part the vertical speed.
GUEST_FUNCTION(0xD0F20, MotionRecord_SetFromVector) {
  uint32_t self = c.g_ecx;
  uint32_t v = c.arg(0);
  guest_copy(self + FamilyMotionRecord::kVelocity, v, Vec4::kSize);
  // Y has to be zero here because the step applies the vertical speed separately; a value left in
  // place would move the object vertically twice.
  st32(self + FamilyMotionRecord::kVelocity + Vec4::kY, 0);
  // The source is read again after the velocity was written, so it must not be the record's own
  // velocity: its Y would already be 0. The factor converts to the scale of the vertical speed,
  // the same one store_motion uses.
  stf32(self + FamilyMotionRecord::kVerticalSpeed,
        static_cast<float>(mul(c, ldf32(v + Vec4::kY), ldf32(guest_data::Float_2F0790))));
  c.ret(4);
}

// (v) on a game object: the same on the record its scene object links.
GUEST_FUNCTION(0xD3CC0, Character_SetMotionFromVector) {
  // Both links are followed without a test, so the object needs a scene object and that needs a
  // motion record. The body repeats MotionRecord_SetFromVector, so a change to one belongs in
  // both.
  uint32_t record = ld32(ld32(c.g_ecx + FamilyObject::kSceneObject) + FamilyScene::kMotion);
  uint32_t v = c.arg(0);
  guest_copy(record + FamilyMotionRecord::kVelocity, v, Vec4::kSize);
  st32(record + FamilyMotionRecord::kVelocity + Vec4::kY, 0);
  stf32(record + FamilyMotionRecord::kVerticalSpeed,
        static_cast<float>(mul(c, ldf32(v + Vec4::kY), ldf32(guest_data::Float_2F0790))));
  c.ret(4);
}

// EAX = a new record, or 0.
GUEST_FUNCTION(0xD4560, FamilyMotionRecord_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::FamilyObject_Create_Unwind);
  c.push(0);
  uint32_t local = c.g_esp;
  c.icall_cdecl(site(1), guest_addr::MemAlloc, FamilyMotionRecord::kSize, 0u);
  uint32_t block = c.g_eax;
  // The block's address is kept in a guest stack slot while the unwind state is 0, the span in
  // which the memory exists but its construction is not finished.
  st32(local, block);
  guest_eh_set_state(eh, 0);
  uint32_t record = 0;
  // A failed allocation skips the constructor and the caller receives 0.
  if (block != 0) {
    c.call_this(site(2), FamilyMotionRecord_Construct, block);
    record = c.g_eax;
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = record;
  c.ret(0);
}

GUEST_FUNCTION(0xD45C0, FamilyMotionRecord_Restart) {
  // The scene object must already be linked, since both the volume and the last position come from
  // it. Velocity, vertical speed and the previous contact flags are left as they were.
  uint32_t self = c.g_ecx;
  st16(self + FamilyMotionRecord::kContactFlags, 0);
  c.call_this(site(1), MotionRecord_SetVolumeFromAttachment, self, kRestartRadius);
  // Six words cover the four of the impact normal and the two that follow it.
  guest_fill32(self + FamilyMotionRecord::kImpactNormal, 0, 6);
  // Makes the last move zero, so a sweep run before the next step does not reach back to where the
  // object was before the restart.
  guest_copy(self + FamilyMotionRecord::kLastPosition, ld32(self + FamilyMotionRecord::kSceneObject) + FamilyScene::kPosition,
             Vec4::kSize);
  c.set_al(1);
  c.ret(0);
}

namespace {

// Storing a motion vector back: the vertical speed first, +236 cleared last.
void store_motion(GuestContext& c, uint32_t self, const Vec& m) {
  stf32(self + FamilyMotionRecord::kVerticalSpeed, static_cast<float>(mul(c, m[1], ldf32(guest_data::Float_2F0790))));
  store(self + FamilyMotionRecord::kVelocity, m);
  st32(self + FamilyMotionRecord::kVelocity + Vec4::kY, 0);
}

// x, y, z of a normalised by the sum x² + z² + y² (the fourth component untouched).
Vec normalise_xzy(GuestContext& c, const Vec& a) {
  Vec r = a;
  double s = sq3(c, a[0], a[2], a[1]);
  // A vector too short to scale comes back unchanged, so a zero vector gives a zero cosine later.
  // Otherwise (3, 0, 4) has the sum 25 and the length 5, and becomes (0.6, 0, 0.8).
  if (s >= k0()) {
    double len = family_fp::sqrt(c, s);
    if (len > k1()) {
      double f = div(c, k2(), len);
      for (int i = 0; i < 3; ++i) r[i] = mul(c, a[i], f);
    }
  }
  return r;
}

// Vector_ReflectAboutNormal on guest copies of the normal and the vector.
Vec reflect(GuestContext& c, uint32_t ret, uint32_t normal, const Vec& v) {
  GuestLocal res(c, Vec4::kSize, 4);
  GuestLocal vec(c, Vec4::kSize, 4);
  store(vec.addr(), v);
  // The site value comes from the caller, so that each use of this helper keeps its own call site.
  c.icall_cdecl(ret, guest_addr::Vector_ReflectAboutNormal, res.addr(), normal, vec.addr());
  return load(res.addr());
}

}  // namespace

// (contact list): the settled displacement moves the owner; an impact stops it on a stopping
// surface or bounces the motion; contact damps it; the speed is limited.
GUEST_FUNCTION(0xD4B10, FamilyMotionRecord_RespondToContacts) {
  uint32_t self = c.g_ecx;
  uint32_t list = c.arg(0);
  uint32_t owner = ld32(self + FamilyMotionRecord::kSceneObject);
  // The settled displacement is what the push-out produced. If it is zero the cosine below is 0,
  // no impact is recorded, and only the damping and the speed limit can change the motion.
  Vec d = load(self + FamilyMotionRecord::kSettled);
  store(position_of(owner), add4(c, load(position_of(owner)), d));
  st8(owner + FamilyScene::kMatrixValid, 0);

  Vec m = motion_of(c, self);
  double s0 = sq3(c, m[0], m[2], m[1]);
  // The speed before any bounce is kept as the reference for the limit at the end.
  double speed0 = s0 >= k0() ? family_fp::sqrt(c, s0) : 0.0;
  Vec dn = normalise_xzy(c, d);
  Vec mn = normalise_xzy(c, m);
  double cosine = add(c, add(c, mul(c, dn[0], mn[0]), mul(c, dn[2], mn[2])), mul(c, dn[1], mn[1]));
  // A negative cosine means that the push-out opposes the motion. Falling along (0, -1, 0) and
  // pushed along (0, 1, 0) gives -1, a head-on impact; moving along the surface or away from it
  // gives no impact.
  if (cosine < k0()) {
    uint16_t flags = ld16(self + FamilyMotionRecord::kMotionFlags);
    if ((flags & kMotionTestStops) != 0) {
      for (uint32_t i = 0; i < ld32(list + ContactQuery::kContactCount); ++i) {
        uint32_t contact = ld32(list + ContactQuery::kContacts) + i * CollisionContact::kSize;
        c.icall_cdecl(site(1), guest_addr::CollisionContact_GetSurfaceFlags, contact);
        if ((c.g_eax & kSurfaceStops) == 0) continue;
        // Read again because the loop's earlier copy predates the guest call.
        flags = ld16(self + FamilyMotionRecord::kMotionFlags);
        st16(self + FamilyMotionRecord::kMotionFlags, flags | kMotionStopped);
        if ((flags & kMotionStopSounded) == 0) c.icall_cdecl(site(2), guest_addr::Sound_StartAtObject, kMotionStopSound, owner);
        // The word must be loaded afresh: the local copy was taken before kMotionStopped was set,
        // and writing it back would lose that bit. The bit set here keeps a later stop from
        // starting the sound again.
        st16(self + FamilyMotionRecord::kMotionFlags, ld16(self + FamilyMotionRecord::kMotionFlags) | kMotionStopSounded);
        st32(self + FamilyMotionRecord::kVerticalSpeed, 0);
        guest_fill32(self + FamilyMotionRecord::kVelocity, 0, 4);
        // Takes back the displacement added at the top, so the owner stays where it was on entry.
        // The return also skips the impact fields, the damping and the limit.
        store(position_of(owner), sub4(c, load(position_of(owner)), d));
        st8(owner + FamilyScene::kMatrixValid, 0);
        c.ret(4);
        return;
      }
    }
    double speed = s0 >= k0() ? family_fp::sqrt(c, s0) : 0.0;
    // A slower impact keeps its direction and is still recorded below.
    if (speed > ldf32(guest_data::Float_2FABC0)) {
      Vec r = reflect(c, site(3), self + FamilyMotionRecord::kSettled, m);
      // The more direct the hit, the less speed is kept: a grazing cosine of -0.2 gives 0.8, while
      // a head-on -1 gives 0 and is raised to 0.35.
      double f = add(c, cosine, k2());
      if (f < ldf32(guest_data::Float_2F61A8)) f = kRespondSmallestBounce;
      m = scale4(c, r, f);
    }
    stf32(self + FamilyMotionRecord::kImpactCosine, static_cast<float>(-cosine));
    // This is the part of the speed directed against the surface, taken before the bounce: speed
    // 10 at cosine -0.5 records 5.
    stf32(self + FamilyMotionRecord::kImpactSpeed, static_cast<float>(mul(c, -cosine, speed)));
    // The raw displacement is stored, so its length is that of the push-out and not 1 as in
    // BounceAlongMove.
    store(self + FamilyMotionRecord::kImpactNormal, d);
  }
  if ((ld16(self + FamilyMotionRecord::kContactFlags) & FamilyMotionRecord::kContactTouching) != 0)
    m = scale4(c, m, ldf32(self + FamilyMotionRecord::kDamping));
  double s1 = sq3(c, m[0], m[2], m[1]);
  double speed1 = s1 >= k0() ? family_fp::sqrt(c, s1) : k0();
  // Keeps a bounce from adding speed. Past the limit, the motion is set back to its entry speed
  // times the damping: with an entry speed of 10 and a damping of 0.9 it leaves at 9, whether or
  // not the object is touching.
  if (speed1 > mul(c, speed0, ldf32(guest_data::Float_319060))) {
    m = normalise(c, m);
    m = scale4(c, scale4(c, m, speed0), ldf32(self + FamilyMotionRecord::kDamping));
  }
  store_motion(c, self, m);
  c.ret(4);
}

// (contact query, passes): the displacement shortened until the volume clears every contact.
GUEST_FUNCTION(0xD4630, FamilyMotionRecord_PushOutOfContacts) {
  uint32_t self = c.g_ecx;
  uint32_t list = c.arg(0);
  uint32_t passes = c.arg(1);
  const uint32_t d_at = self + FamilyMotionRecord::kSettled;
  // Settling one contact can push the volume into another already handled, so the whole list is
  // gone through again with the displacement reached so far.
  for (uint32_t pass = 0; pass < passes; ++pass) {
    for (uint32_t i = 0; i < ld32(list + ContactQuery::kContactCount); ++i) {
      uint32_t x = ld32(list + ContactQuery::kContacts) + i * CollisionContact::kSize;
      double r = volume_radius(ld32(list + ContactQuery::kShapes));
      // The contact's centre is shifted by what has been settled up to now, so a contact that an
      // earlier push already cleared is skipped below.
      Vec a = add4(c, load(x + CollisionContact::kCentre), load(d_at));
      Vec b = sub4(c, load(x + CollisionContact::kPoint), a);
      double q = sq3(c, b[1], b[2], b[0]);
      double len = q < k0() ? k0() : family_fp::sqrt(c, q);
      // With a radius of 0.5 and a contact point 0.3 from the centre, the depth is 0.2. A depth of
      // exactly 0 still counts, so its surface flags are recorded although nothing is pushed.
      double depth = sub(c, r, len);
      if (depth < k0()) continue;
      c.icall_cdecl(site(1), guest_addr::CollisionContact_GetSurfaceFlags, x);
      if ((c.g_eax & kSurfaceFlag40) != 0)
        st8(self + FamilyMotionRecord::kContactFlags, ld8(self + FamilyMotionRecord::kContactFlags) | 0x40);
      // The entries begin one entry size into the table: triangle 0 is at byte 10 and triangle 2
      // at byte 30.
      uint32_t entry = ld32(x + CollisionContact::kTriangles) +
                       kTriangleEntrySize * (static_cast<uint32_t>(ld16(x + CollisionContact::kTriangle)) + 1);
      if ((ld8(entry) & kTriangleFlag10) != 0)
        st8(self + FamilyMotionRecord::kContactFlags, ld8(self + FamilyMotionRecord::kContactFlags) | 0x20);
      Vec n = normalise(c, b);
      Vec push = scale4(c, n, depth);
      // Unless the record asks for all axes, a contact of this kind pushes vertically and leaves X
      // and Z alone.
      bool flat = (ld8(self + FamilyMotionRecord::kMotionFlagsHigh) & kSweepAllAxes) == 0 &&
                  ld8(x + CollisionContact::kKind) == kContactKindFlat;
      for (uint32_t k = 0; k < 4; ++k) {
        double by = (flat && (k == 0 || k == 2)) ? k0() : push[static_cast<int>(k)];
        // Subtracted because the push points from the centre towards the contact. The fourth
        // component changes too, which is why the sweep clears W afterwards.
        stf32(d_at + 4 * k, static_cast<float>(sub(c, ldf32(d_at + 4 * k), by)));
      }
    }
  }
  c.ret(8);
}

// The owner carried from where the step began to where it left it, in one move or in sub-steps,
// the world's contacts at every stop turned into a displacement by the record's own methods.
GUEST_FUNCTION(0xD5140, FamilyMotionRecord_CollideAlongMove) {
  uint32_t self = c.g_ecx;
  // Leaves before the contact flags are cleared, so with the sweep off the flags of an earlier one
  // remain.
  if ((ld8(self + FamilyMotionRecord::kMotionFlags) & kSweepOff) != 0) {
    c.ret(0);
    return;
  }
  uint32_t so = ld32(self + FamilyMotionRecord::kSceneObject);
  {
    GuestLocal query(c, ContactQuery::kSize, 16);
    c.icall_this(site(1), guest_addr::ContactQuery_Init, query.addr());
    st16(self + FamilyMotionRecord::kContactFlags, 0);
    Vec start = load(self + FamilyMotionRecord::kLastPosition);
    Vec delta = sub4(c, load(position_of(so)), start);
    double q = sq3(c, delta[1], delta[2], delta[0]);
    double len = q < k0() ? k0() : family_fp::sqrt(c, q);
    // The sweep covers at most 2 units: a move of 5 is tested, and the owner placed, 2 units along
    // it. With no move the loop is skipped and the contact flags stay at 0.
    double remaining = ldf32(guest_data::FloatTwo) > len ? len : kSweepFullLength;
    Vec dir = delta;
    dir[3] = k0();
    bool scaled = false;
    dir = normalise_by(c, dir, sq3(c, delta[2], delta[1], delta[0]), &scaled);
    if (!scaled) dir[3] = 0.0;
    dir = round4(dir);
    uint32_t volume = self + FamilyMotionRecord::kVolumeCentre;
    st32(query + ContactQuery::kShapes, volume);
    st8(query + ContactQuery::kShapeCount, 1);
    double r = volume_radius(volume);
    while (remaining > k0()) {
      double s = remaining;
      if ((ld8(self + FamilyMotionRecord::kMotionFlagsHigh) & kSweepSubSteps) != 0) {
        // In this mode the stride depends on the volume's radius, which must be above zero for the
        // loop to advance. If the stride comes to 0.5, a move of 1.2 is tested at 0.5, 1.0 and
        // 1.2.
        double part = mul(c, r, ldf32(guest_data::Float_3090D0));
        s = part > remaining ? remaining : part;
      }
      Vec p = round4(add4(c, start, scale4(c, dir, s)));
      remaining = sub(c, remaining, s);
      uint32_t matrix = query + ContactQuery::kPlacement;
      c.icall_this(site(2), guest_addr::BuildRotationMatrix, matrix, so + FamilyScene::kRotation,
                   static_cast<uint32_t>(ld8(so + FamilyScene::kRotationMode)));
      // Written after the rotation has been built, since that call fills the same matrix. The
      // volume is tested at the planned stop, not at the owner's current position.
      for (uint32_t k = 0; k < 3; ++k)
        stf32(matrix + Matrix4::kTranslation + 4 * k, static_cast<float>(p[static_cast<int>(k)]));
      stf32(matrix + Matrix4::element(3, 3), 1.0f);
      st8(query + ContactQuery::kShapeCount, 1);
      st32(query + ContactQuery::kShapes, volume);
      c.icall_this(site(3), guest_addr::ContactQuery_ComputeBounds, query.addr(), matrix, kPrepareMode);
      st32(query + ContactQuery::kFilter1, ld16(self + FamilyMotionRecord::kSlotWord));
      st32(query + ContactQuery::kFilter2, kSweepPasses);
      uint32_t world = ld32(guest_data::ActiveAssetManager);
      c.icall_this(site(4), guest_addr::AssetManager_VolumeQueryPackage, world, query.addr());
      c.icall_this(site(5), guest_addr::AssetManager_VolumeQueryObjects, world, query.addr(), so);
      c.icall_this(site(6), guest_addr::ContactQuery_ProcessInstances, query.addr());
      // Every stop settles its own displacement; anything left from the previous one would be
      // added twice.
      guest_fill32(self + FamilyMotionRecord::kSettled, 0, 4);
      c.vcall(site(7), self, kSlotGather, query.addr());
      c.vcall(site(8), self, kSlotPushOut, query.addr(), kSweepPasses);
      st32(self + FamilyMotionRecord::kSettled + Vec4::kW, 0);
      c.vcall(site(9), self, kSlotResolve, query.addr());
      // Stored after the slot calls, from the planned stop and the settled displacement, so a
      // position written by those calls is replaced.
      store(position_of(so), add4(c, p, load(self + FamilyMotionRecord::kSettled)));
      st8(so + FamilyScene::kMatrixValid, 0);
      // The next stride starts from the pushed-out place but keeps the original direction and the
      // remaining length, even if a slot call changed the velocity.
      start = load(position_of(so));
    }
  }
  c.ret(0);
}

// One segment along the last move; a hit before its end puts the owner back at the hit point and
// bounces the motion about the hit triangle's normal.
GUEST_FUNCTION(0xD55F0, FamilyMotionRecord_BounceAlongMove) {
  uint32_t self = c.g_ecx;
  uint32_t so = ld32(self + FamilyMotionRecord::kSceneObject);
  {
    GuestLocal start_at(c, Vec4::kSize, 4);
    GuestLocal delta_at(c, Vec4::kSize, 4);
    GuestLocal query(c, kSegmentQuerySize, 16);
    // The owner is treated as a point here: the volume and its radius play no part in this test.
    guest_copy(start_at.addr(), self + FamilyMotionRecord::kLastPosition, Vec4::kSize);
    Vec start = load(start_at.addr());
    store(delta_at.addr(), sub4(c, load(position_of(so)), start));
    Vec delta = load(delta_at.addr());
    st32(query + SegmentQuery::kHitPart, 0);
    c.icall_this(site(1), guest_addr::Segment_Set, query.addr(), start_at.addr(), delta_at.addr(), 0u, 0u, 0u, 0u);
    // The manager is passed by its own address here, while CollideAlongMove loads a pointer to the
    // active one.
    c.icall_this(site(2), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query.addr(), 0u);
    c.icall_this(site(3), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, query.addr());
    if (ld8(query + SegmentQuery::kResult) == 0) {
      // Guest locals occupy the guest stack, so they are released in reverse order before the
      // return takes its address from there. The normal path gets this from the end of the block.
      query.release();
      delta_at.release();
      start_at.release();
      c.ret(0);
      return;
    }
    double t = ldf32(query + SegmentQuery::kLimit);
    // Written as a negated test so that an unordered value also counts as no hit.
    if (!(t < ldf32(guest_data::Float_315094))) {
      query.release();
      delta_at.release();
      start_at.release();
      c.ret(0);
      return;
    }
    double back = ldf32(guest_data::Float_30E270);
    for (uint32_t k = 0; k < 4; ++k) {
      int i = static_cast<int>(k);
      // The place is the start plus the move scaled by the hit fraction; the extra factor adjusts
      // how close to the surface the owner is left.
      stf32(position_of(so) + 4 * k, static_cast<float>(add(c, mul(c, mul(c, delta[i], t), back), start[i])));
    }
    st8(so + FamilyScene::kMatrixValid, 0);
    Vec n;
    {
      GuestLocal corners(c, 3 * Vec4::kSize, 4);
      GuestLocal pairs(c, 3 * WordPair::kSize, 4);
      c.icall_this(site(4), guest_addr::EntryRef_GetTriangle, query + SegmentQuery::kHitPartRef, corners.addr(), pairs.addr());
      Vec p0 = load(corners.addr());
      Vec e1 = sub4(c, load(corners + Vec4::kSize), p0);
      Vec e2 = sub4(c, load(corners + 2 * Vec4::kSize), p0);
      // Cross product of two edges of the triangle. Edges (1, 0, 0) and (0, 0, 1) give (0, -1, 0),
      // so the side it points to depends on the order of the corners.
      n[0] = sub(c, mul(c, e1[1], e2[2]), mul(c, e1[2], e2[1]));
      n[1] = sub(c, mul(c, e1[2], e2[0]), mul(c, e1[0], e2[2]));
      n[2] = sub(c, mul(c, e1[0], e2[1]), mul(c, e1[1], e2[0]));
    }
    Vec normal;
    double s = sq3(c, n[0], n[2], n[1]);
    double len = s < k0() ? 0.0 : family_fp::sqrt(c, s);
    if (s < k0() || len == k0()) {
      // A triangle without area has a cross product of zero length, so the X axis stands in and
      // the division is avoided.
      normal[0] = 1.0;
    } else {
      double f = div(c, k2(), len);
      for (int i = 0; i < 3; ++i) normal[i] = mul(c, n[i], f);
    }
    normal[3] = 0.0;
    Vec dh = delta;
    dh[3] = k0();
    dh = normalise_by(c, dh, sq3(c, delta[0], delta[2], delta[1]));
    double cosine = add(c, add(c, add(c, mul(c, dh[0], normal[0]), mul(c, dh[3], normal[3])), mul(c, dh[2], normal[2])),
                        mul(c, dh[1], normal[1]));
    stf32(self + FamilyMotionRecord::kImpactCosine, static_cast<float>(cosine));
    // Turns the normal to face the incoming motion. A fall along (0, -1, 0) onto the normal (0,
    // -1, 0) gives 1, so the normal becomes (0, 1, 0) and the cosine -1.
    if (cosine > k0()) {
      stf32(self + FamilyMotionRecord::kImpactCosine, static_cast<float>(-cosine));
      for (int i = 0; i < 4; ++i) normal[i] = -normal[i];
    }
    // Read back from the record, so the rest works with the value rounded to single precision.
    double cprime = ldf32(self + FamilyMotionRecord::kImpactCosine);
    Vec v = motion_of(c, self);
    double vs = sq3(c, v[2], v[0], v[1]);
    double speed = vs < k0() ? 0.0 : family_fp::sqrt(c, vs);
    if (speed > ldf32(guest_data::FloatTenth)) {
      GuestLocal normal_at(c, Vec4::kSize, 4);
      store(normal_at.addr(), normal);
      Vec r = reflect(c, site(5), normal_at.addr(), v);
      double f = add(c, cprime, k2());
      // A cosine of -0.3 keeps 0.7 of the speed, while -0.8 would keep 0.2 and is raised to 0.5.
      // The negated test sends an unordered value to 0.5 as well.
      if (!(f >= ldf32(guest_data::FloatHalf))) f = kBounceSmallestFactor;
      v = scale4(c, r, f);
    }
    double impact = mul(c, -cprime, speed);
    // A stronger impact already recorded in this frame, for example by the contact response, keeps
    // its speed and normal.
    if (impact > ldf32(self + FamilyMotionRecord::kImpactSpeed)) {
      stf32(self + FamilyMotionRecord::kImpactCosine, static_cast<float>(-cprime));
      stf32(self + FamilyMotionRecord::kImpactSpeed, static_cast<float>(impact));
      store(self + FamilyMotionRecord::kImpactNormal, normal);
    }
    stf32(self + FamilyMotionRecord::kVerticalSpeed, static_cast<float>(mul(c, v[1], ldf32(guest_data::Float_2F0790))));
    stf32(self + FamilyMotionRecord::kVelocity + Vec4::kX, static_cast<float>(v[0]));
    stf32(self + FamilyMotionRecord::kVelocity + Vec4::kY, static_cast<float>(v[1]));
    stf32(self + FamilyMotionRecord::kVelocity + Vec4::kW, static_cast<float>(v[3]));
    stf32(self + FamilyMotionRecord::kVelocity + Vec4::kZ, static_cast<float>(v[2]));
    // The vertical part has already gone into the vertical speed, so Y is cleared as in
    // store_motion.
    st32(self + FamilyMotionRecord::kVelocity + Vec4::kY, 0);
  }
  c.ret(0);
}
