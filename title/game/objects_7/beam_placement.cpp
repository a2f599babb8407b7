// Placing one beam of an emitter (its strip and the end effect at its end), the segment test
// against the active character's bounding sphere, and the hit spark.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/listeners/ribbon_strip.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/beam_emitter.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace Beam = BeamEmitter;

constexpr uint32_t kSparkOneBits = 0x3F800000u;  // the spawn's trailing 1.0
constexpr uint32_t kMaxSpherePoints = 2;

// The length of (x, y, z) as the title takes it: the zero constant itself below it.
double beam_length3(GuestContext& c, double x, double y, double z) {
  double s = c.fprec_add(c.fprec_add(c.fprec_mul(x, x), c.fprec_mul(y, y)), c.fprec_mul(z, z));
  double zero = ldf32(guest_data::FloatZero);
  if (!(s >= zero)) return zero;
  return c.fprec_sqrt(s);
}

// The twelve words of a typed spawn at a point: type, variant, the point, the default
// orientation, 0.0 and 1.0.
void push_spawn_tail(GuestContext& c, uint32_t point) {
  c.push(kSparkOneBits);
  c.push(0u);
  for (int k = 3; k >= 0; --k) c.push(ld32(guest_data::DefaultOrientation + 4 * static_cast<uint32_t>(k)));
  for (int k = 3; k >= 0; --k) c.push(ld32(point + 4 * static_cast<uint32_t>(k)));
}

// The body of Segment_HitActiveCharacter: 1 when the offset was replaced, else 0.
uint32_t segment_hit_character(GuestContext& c, GuestSite site, uint32_t start, uint32_t offset) {
  // The title reads the character, its scene object and the linked object without a test; with
  // any of them missing there is nothing to hit.
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t scene = character != 0 ? ld32(character + RegisteredObject::kSceneObject) : 0;
  uint32_t linked = scene != 0 ? ld32(scene + SceneObject::kLinkA) : 0;
  if (linked == 0) return 0;
  GuestLocal ray(c, BeamRay::kSize), sphere(c, BeamSphere::kSize), bound(c, CharacterBoundSphere::kSize),
      points(c, kMaxSpherePoints * Vec4::kSize);
  GuestVec4 s{ray.addr() + BeamRay::kOrigin}, d{ray.addr() + BeamRay::kDirection};
  s.copy_from(GuestVec4{start});
  d.copy_from(GuestVec4{offset});
  double best = beam_length3(c, d.get(0), d.get(1), d.get(2));
  c.vcall(site(1), linked, CharacterBoundSphere::kSlotFill, bound.addr());
  if (c.al() == 0) return 0;
  GuestVec4{sphere.addr() + BeamSphere::kCentre}.copy_from(GuestVec4{bound.addr() + CharacterBoundSphere::kCentre});
  st32(sphere.addr() + BeamSphere::kRadius, ld32(bound.addr() + CharacterBoundSphere::kRadius));
  c.icall_cdecl(site(2), guest_addr::Ray_IntersectSphere, ray.addr(), sphere.addr(), points.addr());
  uint32_t n = c.g_eax;
  if (n == 0) return 0;
  double h = x87_step::fpatan(c, d.get(0), d.get(2));
  double half_width = ldf32(guest_data::FloatHalfPi);
  uint32_t found = 0;
  for (uint32_t k = 0; k < n && k < kMaxSpherePoints; ++k) {
    GuestVec4 p{points.addr() + k * Vec4::kSize};
    float delta[4];
    for (int j = 0; j < 4; ++j) delta[j] = static_cast<float>(c.fprec_sub(p.get(j), s.get(j)));
    double a = x87_step::fpatan(c, delta[0], delta[2]);
    c.icall_cdecl(site(3), guest_addr::AngleDifference, static_cast<float>(h), static_cast<float>(a));
    double diff = c.fpop();
    if (!(std::fabs(diff) < half_width)) continue;
    double dist = beam_length3(c, delta[0], delta[1], delta[2]);
    if (dist < best) {
      best = dist;
      GuestVec4 out{offset};
      for (int j = 0; j < 4; ++j) out.set(j, delta[j]);
      found = 1;
    }
  }
  return found;
}

}  // namespace

GUEST_FUNCTION(0x8A760, BeamEmitter_PlaceBeam) {
  uint32_t self = c.g_ecx;
  uint32_t start = c.arg(0), offset = c.arg(1), index = c.arg(2);
  GuestLocal el(c, Vec4::kSize);
  GuestVec4 s{start}, o{offset}, e{el.addr()};
  for (int k = 0; k < 4; ++k) e.set(k, static_cast<float>(c.fprec_add(s.get(k), o.get(k))));
  // The per-beam arrays hold ten beams: a larger index only moves the end effect.
  if (ld8(self + Beam::kBlink) == 0 && index < Beam::kBeams) {
    uint32_t item = ld32(self + Beam::kItems + 4 * index);
    if (item != 0) {
      GuestVec4{item + RibbonStrip::kStart}.copy_from(s);
      GuestVec4{item + RibbonStrip::kEnd}.copy_from(e);
      st8(self + Beam::kDrawn + index, 1);
    }
  }
  uint32_t variant = ld32(self + Beam::kEndVariantId);
  if (variant != Beam::kNoId && variant != Beam::kNoVariant) {
    uint32_t end = ld32(self + Beam::kEndEffect);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (end != 0) {
      uint32_t end_scene = ld32(end + RegisteredObject::kSceneObject);
      if (end_scene != 0) c.icall_this(site(1), guest_addr::SceneObject_SetPosition, end_scene, e.addr);
    } else if (scene != 0 && ld32(scene + SceneObject::kAttachHead) != 0 &&
               ld32(scene + SceneObject::kAttachHead) - 4 != 0) {
      uint32_t item = ld32(scene + SceneObject::kAttachHead) - 4;
      push_spawn_tail(c, e.addr);
      c.push(variant);
      c.push(ld32(item + BeamAttachedItem::kDefaultId));
      c.icall(site(2), guest_addr::SpawnAtPosition);
      c.g_esp += 48;
      st32(self + Beam::kEndEffect, c.g_eax);
    } else if (ld32(self + Beam::kEndTypeId) != Beam::kNoId) {
      push_spawn_tail(c, e.addr);
      c.push(variant);
      c.push(ld32(self + Beam::kEndTypeId));
      c.icall(site(3), guest_addr::CreateTypedObject);
      c.g_esp += 48;
      st32(self + Beam::kEndEffect, c.g_eax);
    }
  }
  el.release();
  c.ret(12);
}

// AL = 1 when the segment from start along the offset meets the active character's sphere inside
// the heading cone; the offset then ends at the nearest such point.
GUEST_FUNCTION(0x8B5B0, Segment_HitActiveCharacter) {
  c.g_eax = segment_hit_character(c, site, c.arg(0), c.arg(1));
  c.ret(8);
}

GUEST_FUNCTION(0x8B060, Beam_SpawnHitSpark) {
  uint32_t point = c.arg(0);
  push_spawn_tail(c, point);
  c.push(BeamHitSpark::kVariantId);
  c.push(BeamHitSpark::kTypeId);
  c.icall(site(1), guest_addr::CreateTypedObject);
  c.g_esp += 48;
  c.ret(4);
}

// Entered inside Beam_SpawnHitSpark with the 16-byte orientation block just reserved at ESP and
// the trailing 0.0 and 1.0 above it: fills the orientation, pushes the point, the variant and
// the type, spawns and returns as the routine does (EAX = the object, pops 4).
GUEST_FUNCTION(0x8B084, Beam_SpawnHitSparkEntry2) {
  uint32_t block = c.g_esp;
  GuestVec4{block + BeamSparkFrame::kOrientation}.copy_from(GuestVec4{guest_data::DefaultOrientation});
  uint32_t point = ld32(block + BeamSparkFrame::kPositionArg);
  for (int k = 3; k >= 0; --k) c.push(ld32(point + 4 * static_cast<uint32_t>(k)));
  c.push(BeamHitSpark::kVariantId);
  c.push(BeamHitSpark::kTypeId);
  c.icall(guest_addr::Beam_SpawnHitSpark + 1, guest_addr::CreateTypedObject);
  c.g_esp += 48;
  c.ret(4);
}
