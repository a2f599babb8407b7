// The bouncing pick-up: a small model that falls, spins and bounces; picked up when it touches
// the active character's target sphere, otherwise turned into its pick-up at the second bounce.
// The first bounce sounds and, under a type-13 camera, shakes the camera and rumbles the pad.
#include "title/game/angle_maths/bouncing_pickup.h"

#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"

namespace {

// Widening a float to double is exact, so rounding is left to the c.fprec calls around the
// arithmetic.
double bp_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

uint32_t bp_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The result arrives on the x87 stack and has to be popped once per call, or the stack would fill
// up. ret is the call site's own return address marker.
double bp_random(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

// rot.x and rot.z of the scene object both moved by a (y and w kept).
void bp_turn(GuestContext& c, uint32_t scene, double a) {
  uint32_t rot = scene + SceneNode::kRotation;
  stf32(rot + Vec4::kX, static_cast<float>(c.fprec(bp_f(rot + Vec4::kX) + a)));
  stf32(rot + Vec4::kZ, static_cast<float>(c.fprec(bp_f(rot + Vec4::kZ) + a)));
  // Clearing this flag follows each change of rotation, position or scale here, as the node's
  // world data no longer matches.
  st8(scene + SceneNode::kWorldValid, 0);
}

// The pick-up object at the current position, with the shared orientation vector.
void bp_create_pickup(GuestContext& c, uint32_t ret, uint32_t self, uint32_t scene) {
  uint32_t pos = scene + SceneNode::kPosition;
  uint32_t o = guest_data::DefaultOrientation;
  // Position and orientation go over by value as raw words, w included, so the new object doesn't
  // depend on this one's scene node.
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, ld32(self + BouncingPickupFields::kPickupPackage),
                ld32(self + BouncingPickupFields::kPickupId), ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), ld32(o + Vec4::kX), ld32(o + Vec4::kY),
                ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, bp_bits(1.0f));
}

}  // namespace

// (record) -> 2, or -1 without a record or a model record for its key.
GUEST_FUNCTION(0x380D0, BouncingPickup_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t params = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  st32(self + BouncingPickupFields::kCleared956, 0);
  st32(self + BouncingPickupFields::kFallSpeed, 0);
  // Spin and starting turn draw from the same seed, spin first. Swapping the draws would change
  // the number each one gets.
  double r = bp_random(c, site(1));
  stf32(self + BouncingPickupFields::kSpin,
        static_cast<float>(c.fprec(c.fprec_mul(r, 2.0) + bp_f(guest_data::FloatFour))));
  st32(self + BouncingPickupFields::kBounces, 0);
  // SetScale multiplies this field in place, so it has to run after set-up, which puts 2.0 back.
  stf32(self + BouncingPickupFields::kRadius, 2.0f);
  // Ground is a fixed height taken from the starting position. Starting at y = 10 with an offset
  // of 3 gives 7, and with radius 2 Update then bounces the model when y drops below 9.
  stf32(self + BouncingPickupFields::kGround,
        static_cast<float>(c.fprec(bp_f(scene + SceneNode::kPosition + Vec4::kY) -
                                   bp_f(guest_data::SpawnHeightOffset))));
  // This runs before the record is tested, so it also happens on the paths that return -1.
  c.vcall(site(2), self, BouncingPickupFields::kSlotActivate, 0u, 0u);
  if (params == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  // The key and the variant below are read from self and not from params, so the copy has to come
  // first.
  guest_copy(self + BouncingPickupFields::kParams, params, BouncingPickupFields::kParamBytes);
  c.icall_cdecl(site(3), guest_addr::SortedKeyTable_Find, ld32(self + BouncingPickupFields::kModelKey));
  uint32_t record = c.g_eax;
  if (record == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  c.icall_cdecl(site(4), guest_addr::CreateItemForTypedRecord, record,
                ld32(self + BouncingPickupFields::kModelVariant));
  // The item to attach is still in eax from the call above, so no other guest call may come
  // between the two.
  c.icall_this(site(5), guest_addr::SceneObject_Attach, scene, c.g_eax);
  // The draw is scaled to an angle in degrees and then turned into radians, because the node's
  // rotation is kept in radians. bp_turn adds the same angle to x and z.
  double a = c.fprec(c.fprec_mul(bp_random(c, site(6)), bp_f(guest_data::Float_2F775C)) *
                     bp_f(guest_data::FloatDegreesToRadians));
  bp_turn(c, scene, a);
  float height = static_cast<float>(c.fprec(bp_f(scene + SceneNode::kPosition + Vec4::kY) -
                                            bp_f(guest_data::SpawnHeightOffset)));
  {
    uint32_t esp0 = c.g_esp;  // whichever side removes the arguments
    c.icall_this(site(7), guest_addr::GameObject_EnsureAttachment, self, BouncingPickupFields::kShadowOptions,
                 bp_bits(height), BouncingPickupFields::kShadowParameter, BouncingPickupFields::kShadowType);
    c.g_esp = esp0;
  }
  c.g_eax = 2;
  c.ret(4);
}

// (scale; the title's zero picks one at random): the radius times the scale, and the scale.
GUEST_FUNCTION(0x38720, BouncingPickup_SetScale) {
  uint32_t self = c.g_ecx;
  float s = c.arg_f32(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (static_cast<double>(s) == bp_f(guest_data::FloatZero)) {
    s = static_cast<float>(
        c.fprec(c.fprec_mul(bp_random(c, site(1)), bp_f(guest_data::FloatThreeQuarters)) +
                bp_f(guest_data::FloatQuarter)));
  }
  // The radius is scaled from its current value while the node's scale is replaced. From 2.0, a
  // call with 0.5 gives radius 1.0, and a second such call gives 0.5 while the scale stays 0.5.
  stf32(self + BouncingPickupFields::kRadius,
        static_cast<float>(c.fprec(bp_f(self + BouncingPickupFields::kRadius) * static_cast<double>(s))));
  uint32_t scale = scene + SceneNode::kScale;
  stf32(scale + Vec4::kX, s);
  stf32(scale + Vec4::kY, s);
  stf32(scale + Vec4::kZ, s);
  st32(scale + Vec4::kW, 0);
  st8(scene + SceneNode::kWorldValid, 0);
  c.ret(4);
}

// -> 2 while it lives, -1 once picked up or turned into its pick-up.
GUEST_FUNCTION(0x38250, BouncingPickup_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneNode::kPosition;
  double dt = bp_f(guest_data::BaseOverFrameRate);
  uint32_t fall = self + BouncingPickupFields::kFallSpeed;
  // The speed changes first and the new speed then moves the model, so a model starting at rest
  // already drops in its first update. Negative speeds point down.
  stf32(fall, static_cast<float>(c.fprec(bp_f(fall) - c.fprec(bp_f(guest_data::FloatHundredth) * dt))));
  stf32(pos + Vec4::kY, static_cast<float>(c.fprec(bp_f(pos + Vec4::kY) + c.fprec(bp_f(fall) * dt))));
  st8(scene + SceneNode::kWorldValid, 0);
  bp_turn(c, scene, c.fprec(c.fprec(bp_f(self + BouncingPickupFields::kSpin) * dt) *
                            bp_f(guest_data::FloatDegreesToRadians)));

  float d[4];
  // Declared outside the block because the camera shake at the first bounce uses the same
  // distance.
  double dist2;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  {
    // The sphere record starts cleared: without an answer the centre and the radius are 0.
    GuestLocal sphere(c, PickupSphere::kSize);
    guest_fill(sphere.addr(), 0, PickupSphere::kSize);
    c.icall_cdecl(site(1), guest_addr::InvokeLinked324Slot75, sphere.addr(),
                  ld32(guest_data::ActiveCharacterSceneObject));
    // Without an answer the centre is zeroed again, whatever the call wrote, so d becomes the
    // negated position.
    if (c.al() == 0) guest_fill(sphere + PickupSphere::kCentre, 0, Vec4::kSize);
    const uint32_t comps[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};
    // d points from the pick-up to the sphere's centre. Its w plays no part in the distance but is
    // handed on in the hit call.
    for (int i = 0; i < 4; ++i) {
      d[i] = static_cast<float>(c.fprec(bp_f(sphere + PickupSphere::kCentre + comps[i]) - bp_f(pos + comps[i])));
    }
    dist2 = c.fprec(c.fprec(c.fprec(static_cast<double>(d[0]) * d[0]) + c.fprec(static_cast<double>(d[1]) * d[1])) +
                    c.fprec(static_cast<double>(d[2]) * d[2]));
    double radius = bp_f(self + BouncingPickupFields::kRadius);
    double target = bp_f(sphere + PickupSphere::kRadius);
    // The limit is the sum of the squared radii, not the square of their sum. With radii 2 and 1
    // it is 5, so the centres must be closer than about 2.24, not 3.
    if (dist2 < c.fprec(c.fprec(radius * radius) + c.fprec(target * target))) {
      bp_create_pickup(c, site(2), self, scene);
      c.vcall(site(3), self, BouncingPickupFields::kSlotObjectValue);
      uint32_t t = c.g_eax;
      // The pick-up has already been created by now, so a missing character only skips the hit
      // call; the listeners are still notified.
      if (character != 0) {
        uint32_t dw[4];
        std::memcpy(dw, d, 16);
        uint32_t centre = sphere + PickupSphere::kCentre;
        c.vcall(site(4), character, BouncingPickupFields::kSlotHit, 32u, 1u, 1u, ld32(centre + Vec4::kX),
                ld32(centre + Vec4::kY), ld32(centre + Vec4::kZ), ld32(centre + Vec4::kW), dw[0], dw[1],
                dw[2], dw[3], bp_bits(10.0f), t, 0u);
      }
      c.icall_this(site(5), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry, self, 0u);
      c.g_eax = 0xFFFFFFFFu;
      // The sphere record takes up guest stack space, which must be given back before c.ret uses
      // the stack pointer.
      sphere.release();
      c.ret(0);
      return;
    }
  }
  // The position is the model's centre, so it comes to rest one radius above the ground.
  double floor_y = c.fprec(bp_f(self + BouncingPickupFields::kGround) + bp_f(self + BouncingPickupFields::kRadius));
  if (bp_f(pos + Vec4::kY) < floor_y) {
    stf32(pos + Vec4::kY, static_cast<float>(floor_y));
    st8(scene + SceneNode::kWorldValid, 0);
    // The speed is negative on the way down, so the factor's sign decides whether the model rises
    // again: -0.5 would turn -0.2 into 0.1.
    stf32(fall, static_cast<float>(c.fprec(bp_f(fall) * bp_f(guest_data::Float_2F7760))));
    uint32_t spin = self + BouncingPickupFields::kSpin;
    stf32(spin, static_cast<float>(c.fprec(bp_f(spin) * bp_f(guest_data::Float_2F0AF0))));
    // bounces keeps the count from before this bounce, so 0 means the first and 1 the second.
    uint32_t bounces = ld32(self + BouncingPickupFields::kBounces);
    st32(self + BouncingPickupFields::kBounces, bounces + 1);
    // This path creates the pick-up without the hit call or the listener notice, and returns
    // before the living flag is set.
    if (bounces == 1) {
      bp_create_pickup(c, site(6), self, scene);
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
    if (bounces == 0) {
      uint32_t sound = ld32(self + BouncingPickupFields::kBounceSound);
      if (sound != 0) c.icall_cdecl(site(7), guest_addr::Sound_StartAtObject, sound, scene);
      uint32_t owner = ld32(guest_data::CameraOwnerPtr);
      // Each pointer is tested before it is followed, so without an owner or a current camera
      // there is neither shake nor rumble.
      uint32_t camera = owner != 0 ? ld32(owner + PickupCamera::kCurrent) : 0;
      if (camera != 0 && ld32(camera + PickupCamera::kType) == BouncingPickupFields::kCameraShakeType &&
          dist2 < bp_f(guest_data::Float_2F0DB0)) {
        // The range test above works on the squared distance, so the root is taken just when the
        // shake needs it.
        c.fpush(dist2);
        x87_op_fsqrt(c);
        double root = c.fpop();
        // The shake factor stays on the x87 stack through its limits.
        double k = c.fprec(c.fprec_sub(bp_f(guest_data::SpawnHeightOffset), root) * bp_f(guest_data::Float_2F0AA4));
        if (k > bp_f(guest_data::FloatOne)) k = bp_f(guest_data::FloatOne);
        if (k < bp_f(guest_data::FloatZero)) k = bp_f(guest_data::FloatZero);
        // With k = 0.5, radius 2 and FloatHalf at 0.5, h is 0.5 and the amplitude below is 0.25. A
        // larger pick-up therefore shakes harder.
        double h = c.fprec(k *
                           c.fprec(bp_f(guest_data::FloatHalf) * bp_f(self + BouncingPickupFields::kRadius)));
        float amplitude = static_cast<float>(c.fprec(bp_f(guest_data::FloatHalf) * h));
        c.icall_this(site(8), guest_addr::CameraType13_StartShake, camera, bp_bits(amplitude),
                     BouncingPickupFields::kShakeSecondBits, BouncingPickupFields::kShakeFrames);
        // Crt_ftol takes its operand from the x87 stack and leaves the truncated integer in eax,
        // hence the push before the call.
        c.fpush(c.fprec(h * bp_f(guest_data::Float_2F61A4)));
        c.icall(site(9), guest_addr::Crt_ftol);
        int32_t n = static_cast<int32_t>(c.g_eax);
        // The limit has to come before the mask to one byte in the call below; otherwise 300 would
        // wrap round to 44.
        int32_t strength = n < BouncingPickupFields::kRumbleMax ? n : BouncingPickupFields::kRumbleMax;
        c.icall_this(site(10), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                     static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)),
                     static_cast<uint32_t>(strength) & 0xFFu, BouncingPickupFields::kRumbleDuration);
      }
    }
  }
  // Reached just when the pick-up lives on, since both endings have already returned -1.
  st8(self + BouncingPickupFields::kFlags604,
      static_cast<uint8_t>(ld8(self + BouncingPickupFields::kFlags604) | BouncingPickupFields::kFlagLiving));
  c.vcall(site(11), self, BouncingPickupFields::kSlotAfterUpdate);
  c.g_eax = 2;
  c.ret(0);
}
