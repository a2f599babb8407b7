// The swinging hazard: rocks about one axis, as a sine of the game time from its placed angle or
// as an oscillator under a restoring acceleration, sounds when it crosses its centre and hurts the
// active character it touches.
#include "title/game/angle_maths/swing_hazard.h"

#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace {

double sw_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Gives the float's bit pattern, for passing a float as a 32-bit stack argument; a plain
// conversion would change the bits.
uint32_t sw_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The caller passes in its own call-site value, so each use of this helper keeps a distinct site.
void sw_group(GuestContext& c, uint32_t ret, uint32_t scene, uint32_t mask) {
  c.icall_this(ret, guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, mask);
}

}  // namespace

// -> 2, or -1 without a scene object.
GUEST_FUNCTION(0x35DF0, SwingHazard_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, SwingFields::kModel, 0u, 0u, 0u, 1u);
  st32(self + SwingFields::kStartClock, ld32(guest_data::GameClock));
  // The defaults go in first; a zero sound in the resource node means none was given and leaves
  // them standing.
  st32(self + SwingFields::kSoundUp, SwingFields::kDefaultSoundUp);
  st32(self + SwingFields::kSoundDown, SwingFields::kDefaultSoundDown);
  // The resource node is optional. Without it, or where one of its floats is zero, the object's
  // field keeps the value it already had.
  uint32_t res = ld32(self + RegisteredObject::kResourceNode);
  if (res != 0) {
    st32(self + SwingFields::kModeFlags, ld32(res + SwingResource::kFlags));
    if (sw_f(res + SwingResource::kAmplitude) != 0.0) {
      stf32(self + SwingFields::kAmplitude,
            static_cast<float>(c.fprec(sw_f(guest_data::Float_2F619C) *
                                       c.fprec(sw_f(guest_data::FloatTwoPi) * sw_f(res + SwingResource::kAmplitude)))));
    }
    if (sw_f(res + SwingResource::kRate) != 0.0) st32(self + SwingFields::kRate, ld32(res + SwingResource::kRate));
    if (sw_f(res + SwingResource::kRestoring) != 0.0) {
      st32(self + SwingFields::kRestoring, ld32(res + SwingResource::kRestoring));
    }
    if (ld32(res + SwingResource::kSoundUp) != 0) st32(self + SwingFields::kSoundUp, ld32(res + SwingResource::kSoundUp));
    if (ld32(res + SwingResource::kSoundDown) != 0) {
      st32(self + SwingFields::kSoundDown, ld32(res + SwingResource::kSoundDown));
    }
  }
  // The amplitude is the divisor for the start phase below and the factor of the sine, so zero is
  // replaced by 1.0.
  if (sw_f(self + SwingFields::kAmplitude) == 0.0) stf32(self + SwingFields::kAmplitude, 1.0f);
  uint32_t mode = ld32(self + SwingFields::kModeFlags);
  uint32_t start = (mode & SwingFields::kModeFromAmplitude) != 0 ? ld32(self + SwingFields::kAmplitude)
                                                                 : ld32(scene + SceneNode::kRotation + Vec4::kZ);
  // The wrapped angle comes back on the x87 stack, so it must be popped before any other
  // floating-point work.
  c.icall_cdecl(site(2), guest_addr::WrapAngle, start);
  double wrapped = c.fpop();
  stf32(self + SwingFields::kAngle, static_cast<float>(wrapped));
  if ((mode & SwingFields::kModeOscillator) != 0) {
    // The oscillator starts from rest, dropping any rate taken from the resource node; the
    // restoring acceleration alone sets it moving.
    st32(self + SwingFields::kRate, 0);
  } else {
    // Picks the phase whose sine gives back the start angle at time zero: angle 0.5 with amplitude
    // 1.0 gives asin(0.5), about 0.524. A ratio outside -1 to 1 has no arcsine, so the phase
    // becomes minus or plus half pi and the swing begins at its extreme: angle 1.0 with amplitude
    // 0.5 starts at 0.5.
    float q = static_cast<float>(c.fprec_div(wrapped, sw_f(self + SwingFields::kAmplitude)));
    if (static_cast<double>(q) < sw_f(guest_data::FloatMinusOne)) {
      st32(self + SwingFields::kPhase, ld32(guest_data::FloatMinusHalfPi));
    } else if (!(static_cast<double>(q) > sw_f(guest_data::FloatOne))) {
      c.fpush(static_cast<double>(q));
      c.icall(site(3), guest_addr::Crt_asin);
      stf32(self + SwingFields::kPhase, static_cast<float>(c.fpop()));
    } else {
      st32(self + SwingFields::kPhase, ld32(guest_data::FloatHalfPi));
    }
  }
  if ((mode & SwingFields::kModeActivate) != 0) c.vcall(site(4), self, SwingFields::kSlotActivate, 0u, 0u);
  // A waiting hazard keeps the swinging bit clear, so the step function returns early until the
  // start event sets it and changes the group mask from 3 to 1.
  if ((mode & SwingFields::kModeWait) != 0) {
    sw_group(c, site(5), scene, 3u);
  } else {
    st32(self + SwingFields::kStateFlags, ld32(self + SwingFields::kStateFlags) | SwingFields::kSwinging);
    sw_group(c, site(6), scene, 1u);
  }
  c.g_eax = 2;
  c.ret(0);
}

// (event, ignored): the start event starts the swing from the current game time.
GUEST_FUNCTION(0x35FE0, SwingHazard_OnEvent) {
  uint32_t self = c.g_ecx;
  if (c.arg(0) == SwingFields::kStartEvent) {
    st32(self + SwingFields::kStateFlags, ld32(self + SwingFields::kStateFlags) | SwingFields::kSwinging);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (scene != 0) sw_group(c, site(1), scene, 1u);
    // Time spent waiting must not count, or the sine would begin partway through. A repeated start
    // event also restarts the sine from its phase; the oscillator does not use this clock.
    st32(self + SwingFields::kStartClock, ld32(guest_data::GameClock));
  }
  c.ret(8);
}

// -> 2: the new angle, the centre-crossing sounds and the touch test on the active character.
GUEST_FUNCTION(0x364B0, SwingHazard_Step) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0 || (ld32(self + SwingFields::kStateFlags) & SwingFields::kSwinging) == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  double a;
  // The acceleration has a fixed size and only its sign depends on the side of zero, with zero
  // itself on the positive side. The rate changes first and the angle then uses the new rate: from
  // angle 1.0, rate 0 and restoring 0.25, the angle goes to 0.75, then 0.25, then -0.5. These are
  // amounts per call, not per unit of time.
  if ((ld32(self + SwingFields::kModeFlags) & SwingFields::kModeOscillator) != 0) {
    uint32_t rate = self + SwingFields::kRate;
    if (sw_f(self + SwingFields::kAngle) < 0.0) {
      stf32(rate, static_cast<float>(c.fprec(sw_f(rate) + sw_f(self + SwingFields::kRestoring))));
    } else {
      stf32(rate, static_cast<float>(c.fprec(sw_f(rate) - sw_f(self + SwingFields::kRestoring))));
    }
    a = c.fprec(sw_f(self + SwingFields::kAngle) + sw_f(rate));
  } else {
    // The angle is amplitude * sin(phase + rate * t), worked out afresh from the clock, so no
    // error builds up from step to step.
    double t = c.fprec(sw_f(guest_data::GameClock) - sw_f(self + SwingFields::kStartClock));
    double arg = c.fprec(sw_f(self + SwingFields::kPhase) + c.fprec(sw_f(self + SwingFields::kRate) * t));
    c.fpush(arg);
    x87_op_fsin(c);
    a = c.fprec_mul(sw_f(self + SwingFields::kAmplitude), c.fpop());
  }
  stf32(self + SwingFields::kAngle, static_cast<float>(a));
  st32(scene + SceneNode::kRotation + Vec4::kZ, ld32(self + SwingFields::kAngle));
  // The rotation was written straight into the node, so its world data has to be marked out of
  // date.
  st8(scene + SceneNode::kWorldValid, 0);
  // An angle exactly at the centre counts as the positive side.
  bool down = c.fprec(sw_f(self + SwingFields::kAngle) - sw_f(self + SwingFields::kCentre)) < 0.0;
  uint32_t direction = down ? 0xFFFFFFFFu : 1u;
  // A sound starts only when the side differs from the stored one: going from 1 to -1 plays the
  // down sound once, and staying below the centre plays nothing more.
  if (ld32(self + SwingFields::kDirection) != direction) {
    c.icall_cdecl(site(1), guest_addr::Sound_StartAtObject,
                  ld32(self + (down ? SwingFields::kSoundDown : SwingFields::kSoundUp)), scene);
  }
  st32(self + SwingFields::kDirection, direction);
  {
    GuestLocal hit(c, SwingHitRecord::kSize);
    guest_fill(hit.addr(), 0, SwingHitRecord::kSize);
    st32(hit + SwingHitRecord::kTarget, 0xFFFFFFFFu);
    stf32(hit + SwingHitRecord::kDepth, 0.0f);
    c.icall_cdecl(site(2), guest_addr::Object_TouchesActiveCharacter, scene, hit.addr());
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (c.al() != 0 && character != 0) {
      uint32_t esp0 = c.g_esp;  // whichever side removes the mask argument
      c.icall_this(site(3), guest_addr::Character_TestFlags, character, SwingFields::kUntouchable);
      c.g_esp = esp0;
      // The flag result has to be read here, because the next call reuses the same register. A
      // character with a matching flag still gets the touch call, but with kind 0 instead of 32.
      uint32_t o = c.g_eax != 0 ? 0u : SwingFields::kTouchKind;
      c.vcall(site(4), self, SwingFields::kSlotObjectValue);
      uint32_t v = c.g_eax;
      // The hit record lives on the guest stack and is released at the end of this block, so its
      // address is good only during this call.
      c.vcall(site(5), character, SwingFields::kSlotTouch, o, sw_bits(0.0f), 1u, hit.addr(), v, 0u);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
