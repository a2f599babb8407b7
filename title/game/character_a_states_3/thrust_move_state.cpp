// Character A's thrust-move state: free movement in three dimensions. Each frame a push along the
// facing, the collected impulse and the displacement since the previous position are blended into
// a motion vector for the second accumulator; the current animation picks the mode (camera flags,
// speed easing, a kept object, the next animation), and an entry run opens the state.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_2.h"

namespace {
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
namespace TM = ThrustMoveState;

// Package and item ids for CreateTypedObject. The drop item is placed at the probed height, the
// bound item at the character on entry, the high item while the probe offset is large, and the
// trail item during the thrust animation.
constexpr uint32_t kTmPackage = 0x01000040;
constexpr uint32_t kTmDropItem = 0x0400007D;
constexpr uint32_t kTmBoundItem = 0x040000B3;
constexpr uint32_t kTmHighItem = 0x0400007E;
constexpr uint32_t kTmTrailItem = 0x040000B1;
constexpr uint32_t kTmPoint = 0x10000006;
constexpr uint32_t kTmAnimThrust = 0x0900008A;
constexpr uint32_t kTmAnimStart = 0x09000083;
constexpr uint32_t kTmAnimRun = 0x0900008E;
constexpr uint32_t kTmAnimGlide = 0x0900008F;
constexpr uint32_t kTmAnimSlow = 0x09000090;
constexpr uint32_t kTmProgressFlag = 0x4400019A;
constexpr uint32_t kTmScreenRequest = 0x28000867;
constexpr float kTmScreenValue = 240.0f;
constexpr uint32_t kTmCameraGlide = 1u << 9;
constexpr uint32_t kTmCameraThrust = 1u << 12;
// Set in an object's flags when binding it to the character fails, and again when the state lets
// go of an object it had kept.
constexpr uint32_t kTmUnbound = 0x20;
constexpr uint32_t kTmTurnSlot = 134;
constexpr uint32_t kTmBlockedSlot = 122;
constexpr uint32_t kTmEndBits = 5;  // event bits 0 and 2
constexpr uint32_t kTmRumbleStrength = 64;
constexpr uint32_t kTmRumbleDuration = 50;
constexpr uint32_t kTmQueryMask = 0x100;
// With this entry parameter the surface refusals and the entry objects are skipped, and the anchor
// height is not written.
constexpr uint32_t kTmNoAnchorParam = 4;
// Number of words in the entry's jump table. A larger parameter must not index it and goes
// straight to the common tail.
constexpr uint32_t kTmBranches = 5;
// Labels of the entry's switch, as offsets into the routine.
constexpr uint32_t kTmLabelThrust = 0x210;
constexpr uint32_t kTmLabelStart = 0x24A;
constexpr uint32_t kTmLabelTail = 0x256;
constexpr uint32_t kTmLabelRun = 0x2E3;
constexpr uint32_t kTmLabelGlide = 0x2ED;
constexpr float kTmWeightRun = 0.8f;
constexpr float kTmWeight = 0.9f;
constexpr float kTmContact = 0.9f;
constexpr float kTmTrailY = 0.7f;
constexpr float kTmTrailZ = -1.0f;

// Working view of one call: the guest context, the call sites and the two base addresses. It keeps
// nothing between frames; whatever has to last is stored in guest memory behind self and scene.
struct Thrust {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;
  uint32_t scene;

  // Rounds to the precision the guest's FPU control word selects but stays a double, as a value
  // left on the x87 stack does. f() rounds once more to a stored float. Swapping one for the other
  // changes result bits.
  double r(double v) { return c.fprec(v); }
  float f(double v) { return static_cast<float>(c.fprec(v)); }
  double fl(uint32_t at) { return static_cast<double>(ldf32(at)); }

  void state(uint32_t ret, uint32_t s, uint32_t param = 0) {
    c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, s, 0u, param);
  }
  // Only the low byte of EAX is the answer; the upper bits may hold leftovers.
  bool ask(uint32_t ret, uint32_t fn, uint32_t arg) {
    c.icall_this(ret, fn, self, arg);
    return c.al() != 0;
  }
  void anim(uint32_t ret, uint32_t id) { c.icall_this(ret, guest_addr::Character_RequestAnimation, self, id); }
  // Hands over the address of the field, not its value, so the choice of field decides which
  // number the model entry is tied to: the forward speed or the mode value.
  void bind_model(uint32_t ret, uint32_t field) {
    c.icall_this(ret, guest_addr::GameObject_SetModelEntryValue, self, self + field, 0u);
  }
  uint32_t find(uint32_t ret, uint32_t serial) {
    c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, serial, 0u);
    return c.g_eax;
  }
  // Needs a non-zero object; the callers check first. The serial that led to the object is left as
  // it is, so a caller that wants to forget it must clear it separately.
  static void flag_object(uint32_t obj) {
    st32(obj + CharacterAEffectObject::kFlags, ld32(obj + CharacterAEffectObject::kFlags) | kTmUnbound);
  }
  uint32_t create(uint32_t ret, uint32_t item, const float p[4]) {
    c.icall_cdecl(ret, guest_addr::CreateTypedObject, kTmPackage, item, p[0], p[1], p[2], p[3], 0u, 0u, 0u, 0u, 0u,
                  1.0f);
    return c.g_eax;
  }
  void position(float p[4]) {
    for (uint32_t k = 0; k < 4; ++k) p[k] = ldf32(scene + CS::kPosition + 4 * k);
  }
  // The character's position raised by the probe offset: height 2 with offset 1.5 gives 3.5. X, Z
  // and W are unchanged.
  void anchor(float p[4]) {
    position(p);
    p[1] = f(static_cast<double>(p[1]) + fl(self + S3::kProbeOffset));
  }
  bool bind(uint32_t ret, uint32_t obj) {
    c.icall_this(ret, guest_addr::SpawnedObject_BindToObjectById, obj, ld32(self + CA::kSerialId), kTmPoint, 0u, 0u);
    return c.al() != 0;
  }
  // The current camera, or 0 when there is no camera owner or camera.
  static uint32_t camera() {
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    return owner == 0 ? 0 : ld32(owner + CameraOwner::kCurrent);
  }
  static void camera_flags(uint32_t set, uint32_t clear) {
    uint32_t cam = camera();
    if (cam == 0) return;  // without a camera there are no flags to keep
    // Clears before it sets, so a bit named in both masks ends up set, and bits in neither mask
    // are preserved.
    st32(cam + CameraModeState::kFlags, (ld32(cam + CameraModeState::kFlags) & ~clear) | set);
  }
  void rotate(uint32_t ret, uint32_t out, const float v[4], const float rot[4]) {
    c.icall_cdecl(ret, guest_addr::RotateVector, out, v[0], v[1], v[2], v[3], rot[0], rot[1], rot[2], rot[3], 4u);
  }
  // Moves the field part of the way to the target and stores it. The rate is the guest address of
  // a float, not the value: from 1.0 towards 0.5 at rate 0.25 gives 1 + 0.25 x (0.5 - 1) = 0.875.
  float ease(uint32_t field, double target, uint32_t rate) {
    double x = fl(self + field);
    float v = f(x + r(fl(rate) * r(target - x)));
    stf32(self + field, v);
    return v;
  }

  bool enter(uint32_t param);  // false when it continued at a label of its own
  void leave();
  void step();
  bool motion();
  void modes(const float q0[4]);
};

// Opens the state or hands over to another one. The refusals request state 48 or 36 and return
// true, since the call is still finished normally by the caller; only the jump to a foreign label
// returns false.
bool Thrust::enter(uint32_t param) {
  // A probed surface whose second measure is too small refuses the entry before anything is
  // changed. A NaN measure fails the comparison and lets the entry go on.
  if (ld8(self + S3::kProbeHit) != 0 && fl(self + S3::kProbeMeasure) < fl(guest_data::FloatTwo)) {
    state(site(1), 48);
    return true;
  }
  c.icall_this(site(2), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  c.vcall(site(3), self, kTmTurnSlot);
  if (param != kTmNoAnchorParam) {
    // The surface bit refuses the entry unless the progress bit tells the game to ignore it.
    if ((ld32(guest_data::ProgressDerivedBits) & S3::kProgressIgnoreSurface) == 0 &&
        (ld32(self + CA::kInputFlags) & S3::kSurfaceBit12) != 0) {
      state(site(4), 48);
      return true;
    }
    if (ask(site(5), guest_addr::CharacterA_TestFlag1356Bit13Gated, 0)) {
      state(site(6), 36);
      return true;
    }
    stf32(self + TM::kAnchorHeight, f(fl(self + S3::kProbeOffset) + fl(scene + CS::kPosition + Vec4::kY)));
    float p[4];
    if (ld8(self + S3::kProbeHit) != 0) {
      anchor(p);
      create(site(7), kTmDropItem, p);
    }
    position(p);
    uint32_t obj = create(site(8), kTmBoundItem, p);
    // Creation may yield 0, and then there is nothing to bind or flag. An object that exists but
    // could not be bound is marked instead.
    if (obj != 0 && !bind(site(9), obj)) flag_object(obj);
  }
  // Clears what an earlier run left; the thrust branch below then stores its own floor, so this
  // must come first.
  stf32(self + TM::kPushFloor, 0.0f);
  if (param < kTmBranches) {
    // The branch comes from the table in guest memory, compared with the known label addresses, so
    // a changed table changes the behaviour without a change here.
    uint32_t label = ld32(guest_data::CharacterA_ThrustMoveState_JumpTable + 4 * param);
    if (label == site.entry + kTmLabelThrust) {
      anim(site(10), kTmAnimThrust);
      GuestLocal d(c, Vec4::kSize, 4);
      c.icall_this(site(11), guest_addr::Character_GetOffsetPosition, self, d.addr());
      // The floor is the horizontal displacement times the speed scale; Y and W are ignored. An
      // offset of (2, 4, 6, 8) at scale 0.5 gives 0.5 x sqrt(4 + 36). The push and the pop around
      // the root keep the x87 stack balanced.
      double xx = r(fl(d + Vec4::kX) * fl(d + Vec4::kX));
      double zz = r(fl(d + Vec4::kZ) * fl(d + Vec4::kZ));
      c.fpush(r(xx + zz));
      x87_op_fsqrt(c);
      stf32(self + TM::kPushFloor, f(c.fprec_mul(fl(self + CA::kSpeedScale), c.fpop())));
    } else if (label == site.entry + kTmLabelStart) {
      anim(site(12), kTmAnimStart);
    } else if (label == site.entry + kTmLabelRun) {
      anim(site(13), kTmAnimRun);
    } else if (label == site.entry + kTmLabelGlide) {
      // The glide branch enters the free mode at once. It returns before the tail, so there is no
      // entry run, action 1 is not consumed and no screen request is made.
      anim(site(14), kTmAnimGlide);
      bind_model(site(15), CA::kForwardSpeed);
      st32(self + TM::kSubPhase, TM::kFree);
      return true;
    } else if (label != site.entry + kTmLabelTail) {
      // Control passes to the guest code at that label, which also takes over the return. The
      // caller must not pop the arguments again, hence false.
      c.ijump(label, 8);  // a label the title's table does not hold: continue there
      return false;
    }
  }
  bind_model(site(16), TM::kModeValue);
  st32(self + TM::kSubPhase, TM::kEntryRun);
  // step() counts these frames down. The marker stays at waiting until the probe offset has risen
  // far enough, and its value at the end of the count decides how the run finishes.
  st32(self + TM::kRunFrames, TM::kRunLength);
  st32(self + TM::kRunMarker, TM::kWaiting);
  c.icall_this(site(17), guest_addr::Character_ConsumeAction, self, 1u);
  GuestLocal flag(c, 4, 4);
  st32(flag.addr(), 0);
  c.icall_this(site(18), guest_addr::TestProgressFlag, guest_data::ProgressFlags, kTmProgressFlag, flag.addr());
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  // The answer is read from the local, not from the return value. The progress flag is set only
  // together with the request, so an entry without a screen leaves it unset and a later entry can
  // still make the request.
  if (ld32(flag.addr()) == 0 && screen != 0) {
    c.icall_this(site(19), guest_addr::ScreenObject_Member396Request, screen, kTmScreenRequest, kTmScreenValue);
    c.icall_this(site(20), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kTmProgressFlag);
  }
  return true;
}

// Undoes what outlives the state: marks the high and trail objects if they can still be found,
// drops both camera bits and reverses the flag call made in enter(). The two serials stay stored.
void Thrust::leave() {
  for (uint32_t n = 0; n < 2; ++n) {
    uint32_t obj = find(site(21 + n), ld32(self + (n == 0 ? TM::kHighSerial : TM::kTrailSerial)));
    if (obj != 0) flag_object(obj);
  }
  camera_flags(0, kTmCameraGlide | kTmCameraThrust);
  c.icall_this(site(23), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
}

// The first half of the step; false when the default state took over.
bool Thrust::motion() {
  uint32_t high = find(site(24), ld32(self + TM::kHighSerial));
  // Two thresholds keep the object from flickering: it is made above FloatTwo and released below
  // Float_30A208, and between them nothing changes. A NaN offset satisfies neither test.
  if (high == 0) {
    if (fl(self + S3::kProbeOffset) > fl(guest_data::FloatTwo)) {
      float p[4];
      position(p);
      uint32_t n = create(site(25), kTmHighItem, p);
      if (n != 0) {
        if (bind(site(26), n)) {
          // The serial is remembered only after a successful bind. After a failed one the next
          // step finds no high object and tries again while the offset is still large.
          st32(self + TM::kHighSerial, ld32(n + RegisteredObject::kSerialId));
        } else {
          flag_object(n);
        }
      }
    }
  } else if (fl(self + S3::kProbeOffset) < fl(guest_data::Float_30A208)) {
    flag_object(high);
    st32(self + TM::kHighSerial, 0);
  }
  uint32_t model = ld32(scene + kCharacterASceneMotionRecord);
  st8(model + MR::kMotionFlags, ld8(model + MR::kMotionFlags) | 1);
  // The flag word overlaps the byte written just above, so it has to be read after that write;
  // together they give 0x0201 from an empty word.
  st16(model + MR::kMotionFlagsWord, ld16(model + MR::kMotionFlagsWord) | 0x0200);
  st32(model + MR::kVerticalSpeed, 0);
  // Drops bits 0 and 2 of the input flags, so 0xFF becomes 0xFA; the surface bits stay for others
  // to read.
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~5u);

  float a = f(fl(guest_data::FloatQuarter) * fl(self + CA::kForwardSpeed));
  float floor = ldf32(self + TM::kPushFloor);
  // The push is the larger of the decaying floor and a share of the forward speed, so a thrust
  // entry starts no slower than the character was already moving. If the comparison meets a NaN,
  // the speed share is taken.
  float m = floor >= a ? floor : a;
  uint32_t current = ld32(scene + CharacterScene::kAnimationId);
  float k = (current == kTmAnimThrust || current == kTmAnimRun) ? kTmWeightRun : kTmWeight;
  float rot[4];
  for (uint32_t j = 0; j < 4; ++j) rot[j] = ldf32(scene + CS::kOrientation + 4 * j);

  float va[4], vb[4], pp[4];
  {
    GuestLocal out(c, Vec4::kSize, 4);
    // Forward is negative Z in the character's own frame; the rotation turns it into scene space.
    const float push[4] = {0.0f, 0.0f, -m, 0.0f};
    rotate(site(27), out.addr(), push, rot);
    for (uint32_t j = 0; j < 4; ++j) va[j] = ldf32(out + 4 * j);
    // Rescales the impulse by the inverse of BaseOverFrameRate: with 0.5 stored there s is 2, and
    // (1, 2, 3, 4) becomes (2, 4, 6, 8) before it is rotated.
    float s = f(fl(guest_data::FloatOne) / fl(guest_data::BaseOverFrameRate));
    float v[4];
    for (uint32_t j = 0; j < 4; ++j) v[j] = f(static_cast<double>(s) * fl(self + TM::kImpulse + 4 * j));
    rotate(site(28), out.addr(), v, rot);
    for (uint32_t j = 0; j < 4; ++j) vb[j] = ldf32(out + 4 * j);
    c.icall_this(site(29), guest_addr::Character_GetOffsetPosition, self, out.addr());
    for (uint32_t j = 0; j < 4; ++j) pp[j] = f(fl(self + CA::kSpeedScale) * fl(out + 4 * j));
  }
  float t = f(fl(guest_data::FloatOne) - k);
  float e[4];
  GuestLocal d(c, Vec4::kSize, 4);
  for (uint32_t j = 0; j < 4; ++j) {
    // Each partial result is rounded to float by itself, in this order. Folding the steps into one
    // expression would keep more bits and give a different motion vector.
    float sum = f(static_cast<double>(va[j]) + vb[j]);
    float scaled = f(static_cast<double>(t) * sum);
    float kp = f(static_cast<double>(k) * pp[j]);
    e[j] = f(static_cast<double>(scaled) + kp);
    stf32(d + 4 * j, e[j]);
  }
  c.icall_this(site(30), guest_addr::CharacterA_UpdatePathFlow, self, d.addr(), 2u);
  // On success the call has replaced d with a flow direction and its strength in W, while e still
  // holds the blend. The flow is scaled by t x W: with t = 0.2 and W = 0.5, a tenth of the
  // direction is added.
  if (c.al() != 0) {
    float u = f(static_cast<double>(t) * fl(d + Vec4::kW));
    for (uint32_t j = 0; j < 3; ++j) e[j] = f(static_cast<double>(e[j]) + f(static_cast<double>(u) * fl(d + 4 * j)));
    e[3] = f(static_cast<double>(e[3]) + u);
  }
  // The squared length leaves out W and stays at FPU precision instead of being stored as a float;
  // rounding it would change the scaled vector.
  double q = r(r(r(static_cast<double>(e[2]) * e[2]) + r(static_cast<double>(e[1]) * e[1])) +
               r(static_cast<double>(e[0]) * e[0]));
  // A NaN fails this test, so the root and the cap are skipped and the vector goes on as it is.
  if (q >= fl(guest_data::FloatZero)) {
    c.fpush(q);
    x87_op_fsqrt(c);
    double len = c.fpop();
    double cap = fl(guest_data::FloatQuarter);
    if (len > cap) {
      float scale = f(c.fprec_div(cap, len));
      // All four components shrink by the same factor, W too, although W took no part in the
      // length.
      for (float& x : e) x = f(static_cast<double>(x) * scale);
    }
  }
  // Needed because d may hold the flow result by now, and the accumulator reads the vector from
  // there.
  for (uint32_t j = 0; j < 4; ++j) stf32(d + 4 * j, e[j]);
  c.icall_this(site(31), guest_addr::Character_AddFrameScaledVecToAccumB, self, d.addr());
  // The impulse counts for one step and the floor fades by a constant factor. Both happen before
  // the default state is asked, so they are also used up on a step that ends there.
  guest_fill32(self + TM::kImpulse, 0, 4);
  stf32(self + TM::kPushFloor, f(fl(guest_data::Float_30E270) * fl(self + TM::kPushFloor)));
  c.icall_this(site(32), guest_addr::Character_ReturnToDefaultState, self);
  return c.al() == 0;
}

// The second half of the step: runs the free mode or the entry run, then the tail with the mode
// value, the turn correction and the exits. A path that changes state returns early and skips
// whatever is left.
void Thrust::modes(const float q0[4]) {
  uint32_t phase = ld32(self + TM::kSubPhase);
  uint32_t current = ld32(scene + CharacterScene::kAnimationId);
  uint32_t events = ld32(self + CA::kEventBits);
  double one = fl(guest_data::FloatOne);
  if (phase == TM::kFree) {
    c.icall_this(site(33), guest_addr::CharacterA_StickOrientationStep, self, 0u);
    camera_flags(0, kTmCameraGlide | kTmCameraThrust);
    // The stick step can change the animation and the events, so both are read again before the
    // mode is chosen.
    current = ld32(scene + CharacterScene::kAnimationId);
    events = ld32(self + CA::kEventBits);
    if (current == kTmAnimThrust) {
      camera_flags(kTmCameraThrust, 0);
      ease(CA::kForwardSpeed, one, guest_data::Float_2F7768);
      if (find(site(34), ld32(self + TM::kTrailSerial)) == 0) {
        float p[4];
        position(p);
        uint32_t n = create(site(35), kTmTrailItem, p);
        if (n != 0) {
          c.icall_this(site(36), guest_addr::SpawnedObject_PlaceAtObjectById, n, ld32(self + CA::kSerialId), 0.0f,
                       kTmTrailY, kTmTrailZ, 0.0f);
          st32(self + TM::kTrailSerial, ld32(n + RegisteredObject::kSerialId));
        }
      }
      // An end event without action 1 held requests the slow animation. The query below may still
      // request the glide in the same step, and that request then comes second.
      if ((ld32(self + CA::kEventBits) & kTmEndBits) != 0 && !ask(site(37), guest_addr::Character_IsActionHeld, 1)) {
        anim(site(38), kTmAnimSlow);
      }
      c.icall_this(site(39), guest_addr::Character_SetQueryMasks, self, 0u, kTmQueryMask);
      c.icall_this(site(40), guest_addr::Character_QueryObjectsAndReact, self);
      uint32_t result = ld32(self + TM::kQueryResult);
      // Result 0 means no reaction, 1 gives the rumble alone, and anything else gives the rumble
      // and the glide. The field is read again after the rumble call, not cached.
      if (result != 0) {
        c.icall_this(site(41), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject), 0u,
                     kTmRumbleStrength, kTmRumbleDuration);
        if (ld32(self + TM::kQueryResult) != 1) anim(site(42), kTmAnimGlide);
      }
      c.icall_this(site(43), guest_addr::CharacterA_DampAndTestOpposedMotionA, self, kTmContact);
      // Leaves before the glide camera bit is set and before the tail, so only the thrust bit is
      // on when state 25 is requested.
      if (c.al() != 0) {
        state(site(44), 25, 1);
        return;
      }
      camera_flags(kTmCameraGlide, 0);
    } else if (current == kTmAnimGlide || current == kTmAnimSlow) {
      camera_flags(kTmCameraGlide, 0);
      if (current == kTmAnimGlide) {
        double x = fl(self + CA::kForwardSpeed);
        // The same easing with target 0: from 1.0 at rate 0.5 the speed falls to 0.5, approaching
        // zero without crossing it for rates between 0 and 1.
        stf32(self + CA::kForwardSpeed, f(x + r(fl(guest_data::Float_2F7768) * -x)));
      } else {
        ease(CA::kForwardSpeed, fl(guest_data::FloatHalf), guest_data::Float_2F3888);
      }
      uint32_t trail = find(site(45), ld32(self + TM::kTrailSerial));
      if (trail != 0) flag_object(trail);
      // A new press of action 1 outranks the switch between glide and slow, and unlike that switch
      // it does not wait for an end event.
      if (ask(site(46), guest_addr::Character_WasActionPressed, 1)) {
        anim(site(47), kTmAnimThrust);
      } else {
        bool held = ask(site(48), guest_addr::Character_IsActionHeld, 0);
        // Holding action 0 turns glide into slow and letting go turns slow into glide, but only
        // when event bit 0 or 2 marks an end.
        bool want = current == kTmAnimGlide ? held : !held;
        if (want && (ld32(self + CA::kEventBits) & kTmEndBits) != 0) {
          anim(site(49), current == kTmAnimGlide ? kTmAnimSlow : kTmAnimGlide);
        }
      }
    } else {
      camera_flags(kTmCameraGlide, 0);
    }
    bind_model(site(50), TM::kModeValue);
    if (fl(self + S3::kProbeOffset) < fl(guest_data::Float_2F0AF0)) {
      c.icall_this(site(51), guest_addr::Character_ConsumeAction, self, 0u);
      c.icall_this(site(52), guest_addr::Character_ConsumeAction, self, 1u);
      state(site(53), 51);
      float p[4];
      anchor(p);  // read after the state change
      create(site(54), kTmDropItem, p);
      return;
    }
  } else if (phase == TM::kEntryRun) {
    if (ld32(self + TM::kRunFrames) == 0) {
      // The frames ran out while the marker was still waiting, so the character never rose far
      // enough. The state is given up: 48 if a surface with enough offset and measure is known,
      // else 1.
      if (ld32(self + TM::kRunMarker) != 0) {
        bool high = ld8(self + S3::kProbeHit) != 0 &&
                    fl(self + S3::kProbeOffset) >= fl(guest_data::Float_2F0AF0) &&
                    fl(self + S3::kProbeMeasure) > one;
        state(site(55), high ? 48 : 1);
        return;
      }
      anim(site(56), kTmAnimThrust);
      bind_model(site(57), TM::kModeValue);
      st32(self + TM::kSubPhase, TM::kFree);
    } else {
      st32(self + TM::kRunFrames, ld32(self + TM::kRunFrames) - 1);
      // The run animation may finish before the frame count does. Thrust starts then, but the
      // sub-phase stays in the entry run until the count is used up.
      if (current == kTmAnimRun && (events & 1) != 0) {
        anim(site(58), kTmAnimThrust);
        bind_model(site(59), TM::kModeValue);
      }
      ease(CA::kForwardSpeed, one, guest_data::Float_2F0AA4);
      float rx = ldf32(scene + CS::kAngleX);
      // WrapAngle leaves its result on the x87 stack, and the pop in the next statement takes it
      // off again. With target -0.75, angle 0.5 and factor 0.5 the new angle is 0.5 + 0.5 x -1.25
      // = -0.125.
      c.icall_cdecl(site(60), guest_addr::WrapAngle,
                    f(fl(guest_data::FloatMinusQuarterPi) - static_cast<double>(rx)));
      float ax = f(static_cast<double>(rx) + r(c.fprec_mul(fl(guest_data::FloatEighth), c.fpop())));
      {
        GuestLocal v(c, Vec4::kSize, 4);
        stf32(v + Vec4::kX, ax);
        stf32(v + Vec4::kY, ldf32(scene + CS::kYaw));
        stf32(v + Vec4::kZ, ldf32(scene + CS::kRotationZ));
        stf32(v + Vec4::kW, ldf32(scene + CS::kRotationW));
        c.icall_this(site(61), guest_addr::SceneObject_SetVector216, scene, v.addr());
      }
      if (ld32(self + TM::kRunMarker) == TM::kWaiting) {
        GuestLocal h(c, 4, 4);
        c.icall_this(site(62), guest_addr::CharacterA_GetProbeOffsetOrDefault, self, 0u, h.addr(), h.addr());
        // Once cleared, the marker stays 0 for the rest of the run, even if the offset sinks
        // again.
        if (fl(h.addr()) > fl(guest_data::Float_2F0AF0)) st32(self + TM::kRunMarker, 0);
      }
    }
  }

  // The mode value from an angle of the orientation.
  current = ld32(scene + CharacterScene::kAnimationId);
  uint32_t angle = 0;
  if (current == kTmAnimThrust || current == kTmAnimSlow) angle = scene + CS::kRotationZ;
  if (current == kTmAnimGlide) angle = scene + CS::kAngleX;
  // Other animations leave the mode value alone. Otherwise the scaled angle is clamped to -1..1
  // and mapped to 0..1: angle -1 with factor 0.5 gives -0.5 and then 0.25.
  if (angle != 0) {
    float v = f(fl(guest_data::Float_31C16C) * fl(angle));
    stf32(self + TM::kModeValue, v);
    if (v > one) stf32(self + TM::kModeValue, 1.0f);
    if (fl(self + TM::kModeValue) < fl(guest_data::FloatMinusOne)) stf32(self + TM::kModeValue, -1.0f);
    stf32(self + TM::kModeValue, f(fl(guest_data::FloatHalf) * r(one + fl(self + TM::kModeValue))));
  }

  {
    GuestLocal saved(c, Vec4::kSize, 4);
    GuestLocal shift(c, Vec4::kSize, 4);
    // The orientation from before the step goes in by address and the current one by value. The
    // resulting shift moves the scene object, so the order of the two must not be swapped.
    for (uint32_t j = 0; j < 4; ++j) stf32(saved + 4 * j, q0[j]);
    uint32_t o = scene + CS::kOrientation;
    c.icall_cdecl(site(63), guest_addr::CharacterA_RotatedOffsetDelta, shift.addr(), ld32(o + Vec4::kX),
                  ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), saved.addr(), 0.0f, 1.0f, 0.0f, 0.0f);
    c.icall_this(site(64), guest_addr::SceneObject_Translate, scene, shift.addr());
  }
  if (ask(site(65), guest_addr::CharacterA_TestPoint10000010, 1)) {
    state(site(66), 33, 49);
    return;
  }
  // The last two gates are asked only on event bit 0, and the second only when the first says no.
  if ((ld32(self + CA::kEventBits) & 1) == 0) return;
  if (ask(site(67), guest_addr::CharacterA_TestFlag1356Bit12Gated, 0) ||
      ask(site(68), guest_addr::CharacterA_TestFlag1356Bit13Gated, 0)) {
    // The text lives in a zeroed guest buffer, because the virtual call takes its address; it has
    // to stay in scope until that call returns.
    GuestLocal text(c, TM::kTextBytes, 4);
    guest_fill(text.addr(), 0, TM::kTextBytes);
    guest_write_string(text.addr(), "poo");
    c.vcall(site(69), self, kTmBlockedSlot, 0x400u, 0u, 2u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, text.addr(), 0u);
  }
}

void Thrust::step() {
  float q0[4];
  // Taken before motion(), since the tail needs the orientation as it was when the step began.
  for (uint32_t j = 0; j < 4; ++j) q0[j] = ldf32(scene + CS::kOrientation + 4 * j);
  if (!motion()) return;
  modes(q0);
}
}  // namespace

// (code, param); pops 8.
GUEST_FUNCTION(0xFECF0, CharacterA_ThrustMoveState) {
  // Code 0 steps, 1 enters and 2 leaves; other codes only return. The scene address is read once
  // here and serves the whole call.
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  Thrust t{c, site, self, ld32(self + CA::kSceneObject)};
  if (code == 0) {
    t.step();
  } else if (code == 1) {
    // On false the arguments have been left to the code at the jumped-to label, so the return
    // below must not run.
    if (!t.enter(c.arg(1))) return;
  } else if (code == 2) {
    t.leave();
  }
  c.ret(8);
}
