// The growing-and-fading object (a drifting model that grows, holds and fades) and the expanding
// ring (a flat ring that spreads from its centre, hits the active character once inside its band
// and fades out once spread past its limit).
#include "title/game/angle_maths/fading_ring.h"

#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

// Widens a guest float to double so that sums are formed at full width; callers then round each
// step with fprec, which follows the guest's precision control. Dropping one of those roundings
// could change the last bits of a stored result.
double fr_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// One value goes to all three colour components, so the tint is always a grey level. The update
// functions keep that level fixed and fade only the fourth component.
void fr_tint(uint32_t scene, float colour, float fourth) {
  stf32(scene + SceneTint::kBlock + Vec4::kX, colour);
  stf32(scene + SceneTint::kBlock + Vec4::kY, colour);
  stf32(scene + SceneTint::kBlock + Vec4::kZ, colour);
  stf32(scene + SceneTint::kBlock + Vec4::kW, fourth);
}

// The model of a record key and variant created and attached to the scene object; false when the
// key has no record or no item results.
bool fr_attach_model(GuestContext& c, uint32_t ret_find, uint32_t ret_create, uint32_t ret_attach,
                     uint32_t scene, uint32_t key, uint32_t variant) {
  // The three ret values are site numbers made by the calling function, so each caller passes its
  // own.
  c.icall_cdecl(ret_find, guest_addr::SortedKeyTable_Find, key);
  uint32_t record = c.g_eax;
  if (record == 0) return false;
  c.icall_cdecl(ret_create, guest_addr::CreateItemForTypedRecord, record, variant);
  uint32_t item = c.g_eax;
  if (item == 0) return false;
  // Attaching comes last, so a false answer means that nothing was attached to the scene object.
  c.icall_this(ret_attach, guest_addr::SceneObject_Attach, scene, item);
  return true;
}

}  // namespace

// -> 2, or -1 when the model cannot be made. (The scene-object writes are made only when the
// object has one; the title would write at low guest addresses without it.)
GUEST_FUNCTION(0x38D50, FadingObject_SetUp) {
  uint32_t self = c.g_ecx;
  // The starting velocity is (0, 1, 0, 0), so the model drifts along y only.
  uint32_t v = self + FadingObjectFields::kVelocity;
  st32(v + Vec4::kX, 0);
  stf32(v + Vec4::kY, 1.0f);
  st32(v + Vec4::kZ, 0);
  st32(v + Vec4::kW, 0);
  // Growth drives the stages of FadingObject_Update, so it has to restart from 0 with the opacity
  // at full.
  st32(self + FadingObjectFields::kGrowth, 0);
  stf32(self + FadingObjectFields::kOpacity, 1.0f);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  }
  if (!fr_attach_model(c, site(2), site(3), site(4), scene, FadingObjectFields::kModelKey,
                       FadingObjectFields::kModelVariant)) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  if (scene != 0) {
    // The bit is merged in, so the other flags of the scene object survive.
    st8(scene + SceneTint::kFlags, static_cast<uint8_t>(ld8(scene + SceneTint::kFlags) | SceneTint::kFlagBit1));
    fr_tint(scene, 1.0f, 1.0f);
  }
  c.g_eax = 2;
  c.ret(0);
}

// -> 2 while it lives, -1 once it has held until the end of its life.
GUEST_FUNCTION(0x37980, FadingObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  double dt = fr_f(guest_data::BaseOverFrameRate);
  uint32_t result = 2;
  uint32_t growth = self + FadingObjectFields::kGrowth;
  // Growth works as the object's clock: it rises by a step scaled to the frame rate and keeps
  // rising after the model has stopped growing.
  stf32(growth, static_cast<float>(c.fprec(fr_f(growth) + c.fprec(fr_f(guest_data::FloatTenth) * dt))));
  double g = fr_f(growth);
  if (g <= fr_f(guest_data::FloatOne)) {
    // While growth is at most one it is also the scale on all three axes. Later stages leave the
    // scale alone, so the model keeps the last size written here.
    uint32_t scale = scene + SceneNode::kScale;
    st32(scale + Vec4::kX, ld32(growth));
    st32(scale + Vec4::kY, ld32(growth));
    st32(scale + Vec4::kZ, ld32(growth));
    st32(scale + Vec4::kW, 0);
    st8(scene + SceneNode::kWorldValid, 0);
  } else if (g >= fr_f(guest_data::FloatFour)) {
    uint32_t opacity = self + FadingObjectFields::kOpacity;
    stf32(opacity, static_cast<float>(c.fprec(fr_f(opacity) - c.fprec(fr_f(guest_data::Float_2F0AA4) * dt))));
    // Clamped so that the tint never receives a negative opacity.
    if (fr_f(opacity) < fr_f(guest_data::FloatZero)) st32(opacity, 0);
    fr_tint(scene, 1.0f, ldf32(opacity));
  } else if (g >= fr_f(guest_data::Float_2F7754)) {
    result = 0xFFFFFFFFu;
  }
  // The drift runs in every stage at half the stored velocity. With dt at 1 and a velocity of 1
  // along y, the model moves 0.5 per update.
  double k = c.fprec(fr_f(guest_data::FloatHalf) * dt);
  uint32_t pos = scene + SceneNode::kPosition;
  uint32_t vel = self + FadingObjectFields::kVelocity;
  for (uint32_t comp : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    stf32(pos + comp, static_cast<float>(c.fprec(fr_f(pos + comp) + c.fprec(fr_f(vel + comp) * k))));
  }
  // Cleared after each move, because a world transform worked out from the old position no longer
  // holds.
  st8(scene + SceneNode::kWorldValid, 0);
  // The answer is held back until here, so the update that ends the object still moves it.
  c.g_eax = result;
  c.ret(0);
}

// The shared set-up of the ring classes: the model of the object's key and variant, the tint, and
// the answer of the object's slot 41.
GUEST_FUNCTION(0x38980, ExpandingRing_SetUpShared) {
  // The caller must have stored the model key, the variant and the limit already; this function
  // reads the first two and sets none of them.
  uint32_t self = c.g_ecx;
  st32(self + ExpandingRingFields::kHitDone, 0);
  st32(self + ExpandingRingFields::kWord1184, 0);
  // Clears all four scale words, so the ring starts as a point and its w stays 0, since the update
  // changes only x, y and z.
  guest_fill32(self + ExpandingRingFields::kScale, 0, 4);
  stf32(self + ExpandingRingFields::kBrightness, 1.0f);
  // The scene object, key and variant are read only after this virtual call, so values it changes
  // are the ones used.
  c.vcall(site(1), self, ExpandingRingFields::kSlotActivate, 0u, 0u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (!fr_attach_model(c, site(2), site(3), site(4), scene, ld32(self + ExpandingRingFields::kModelKey),
                       ld32(self + ExpandingRingFields::kModelVariant))) {
    // On failure the tint and the final virtual call are skipped, though the fields above have
    // already been reset.
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  st8(scene + SceneTint::kFlags, static_cast<uint8_t>(ld8(scene + SceneTint::kFlags) | SceneTint::kFlagBit1 |
                                                      SceneTint::kFlagBit2));
  fr_tint(scene, ExpandingRingFields::kTint, 1.0f);
  // The result is left in EAX as this function's own answer, so nothing may overwrite it before
  // the return. Byte offset 164 over 4-byte entries gives slot 41.
  c.icall_this(site(5), guest_addr::InvokeVirtual164, self);
  c.ret(0);
}

// Stores the ring's own parameters, then runs the shared set-up as a plain call. That function
// takes the object from ECX, which must still be untouched here, and it also performs the guest
// return, so none follows.
GUEST_FUNCTION(0x38A20, ExpandingRing_SetUp) {
  uint32_t self = c.g_ecx;
  st32(self + ExpandingRingFields::kModelKey, ExpandingRingFields::kRingKey);
  st32(self + ExpandingRingFields::kModelVariant, ExpandingRingFields::kRingVariant);
  stf32(self + ExpandingRingFields::kLimit, ExpandingRingFields::kRingLimit);
  ExpandingRing_SetUpShared();
}

// -> 2 while the ring lives (through the shared two-answer), -1 once it has faded out.
GUEST_FUNCTION(0x38A50, ExpandingRing_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  double dt = fr_f(guest_data::BaseOverFrameRate);
  uint32_t scale = self + ExpandingRingFields::kScale;
  // The ring grows equally in x and z while y stays at 1, which keeps it flat. With dt at 1 the
  // step is 0.3, so x passes a limit of 10 on update 34, at about 10.2.
  double spread = c.fprec(fr_f(guest_data::FloatThreeTenths) * dt);
  stf32(scale + Vec4::kX, static_cast<float>(c.fprec(fr_f(scale + Vec4::kX) + spread)));
  stf32(scale + Vec4::kY, 1.0f);
  stf32(scale + Vec4::kZ, static_cast<float>(c.fprec(fr_f(scale + Vec4::kZ) + spread)));

  uint32_t char_pos = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
  uint32_t ring_pos = scene + SceneNode::kPosition;
  // The offset points from the ring to the character. It serves the distance test and is also
  // handed to the hit call.
  float d[4];
  const uint32_t comps[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};
  for (int i = 0; i < 4; ++i) {
    d[i] = static_cast<float>(c.fprec(fr_f(char_pos + comps[i]) - fr_f(ring_pos + comps[i])));
  }
  // Only x and z count, so the distance is measured in the plane of the ring: an offset of (3, 1,
  // 4) gives a sum of 25 and a distance of 5. Height is tested separately below.
  double sum = c.fprec(c.fprec(static_cast<double>(d[0]) * d[0]) + c.fprec(static_cast<double>(d[2]) * d[2]));
  double dist = 0.0;
  // Written as a negated comparison so that a NaN sum goes through the square root. The distance
  // is then NaN, both band comparisons fail and no hit is made.
  if (!(sum < fr_f(guest_data::FloatZero))) {
    c.fpush(sum);
    x87_op_fsqrt(c);
    dist = c.fpop();
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    uint32_t esp0 = c.g_esp;  // whichever side removes the mask argument
    c.icall_this(site(1), guest_addr::Character_TestFlags, character, ExpandingRingFields::kUntouchable);
    c.g_esp = esp0;
    // The band's inner and outer edges are multiples of the z scale, so it moves outward and
    // widens as the ring spreads. Both edges are exclusive.
    double band = fr_f(scale + Vec4::kZ);
    // A hit needs a character with none of the masked flags, no earlier hit, a ring still bright
    // enough and a height offset under the limit, as well as a distance inside the band.
    if (c.g_eax == 0 && ld32(self + ExpandingRingFields::kHitDone) == 0 &&
        fr_f(self + ExpandingRingFields::kBrightness) > fr_f(guest_data::FloatQuarter) &&
        static_cast<double>(d[1]) < fr_f(guest_data::Float_2F776C) &&
        c.fprec(band * fr_f(guest_data::Float_2F7658)) < dist &&
        dist < c.fprec(band * fr_f(guest_data::Float_2F765C))) {
      c.vcall(site(2), self, ExpandingRingFields::kSlotObjectValue);
      uint32_t t = c.g_eax;
      uint32_t force;
      float hit_force = ExpandingRingFields::kHitForce;
      // Guest arguments are 32-bit words, so the float travels as its bits: 10.0 is passed as
      // 0x41200000, where a numeric conversion would pass 10. The offset is copied the same way.
      std::memcpy(&force, &hit_force, 4);
      uint32_t dw[4];
      std::memcpy(dw, d, 16);
      c.vcall(site(3), character, ExpandingRingFields::kSlotHit, ExpandingRingFields::kHitKind, 0u, 1u,
              ld32(char_pos + Vec4::kX), ld32(char_pos + Vec4::kY), ld32(char_pos + Vec4::kZ),
              ld32(char_pos + Vec4::kW), dw[0], dw[1], dw[2], dw[3], force, t, 0u);
      // Set before the listeners are told, so one that looks at the ring already sees the hit as
      // done. Updates never clear it; the shared set-up does, which allows one hit per set-up.
      st32(self + ExpandingRingFields::kHitDone, 1);
      c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry,
                   self, 1u);
    }
  }
  // Past the limit the ring goes on spreading while its brightness falls.
  if (fr_f(scale + Vec4::kX) > fr_f(self + ExpandingRingFields::kLimit)) {
    uint32_t bright = self + ExpandingRingFields::kBrightness;
    stf32(bright, static_cast<float>(c.fprec(fr_f(bright) - c.fprec(fr_f(guest_data::Float_2F7768) * dt))));
    // Only a brightness below zero ends the ring; at exactly zero it lives for one more update.
    // The early return leaves the scene object with the tint and scale of the update before.
    if (fr_f(bright) < fr_f(guest_data::FloatZero)) {
      st32(bright, 0);
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
    fr_tint(scene, ExpandingRingFields::kTint, ldf32(bright));
  }
  uint32_t scene_scale = scene + SceneNode::kScale;
  // The ring keeps its own scale and copies it over as raw words, so the scene object's copy is
  // output only and is not read back here.
  for (uint32_t comp : comps) st32(scene_scale + comp, ld32(scale + comp));
  st8(scene + SceneNode::kWorldValid, 0);
  // A tail jump: the target supplies the answer 2 and the guest return, so nothing may follow it.
  c.ijump(guest_addr::ReturnTwo);
}
