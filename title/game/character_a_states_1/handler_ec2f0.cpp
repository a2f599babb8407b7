// Character A's handler EC2F0: empties the bounded progress counter on entry, plays one of two
// one-shot animation chains with the vertical motion held and the entry speed dying away, and
// refills the counter at the chain's end event or when its timer runs out.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;

// Indices into the character's virtual table, not byte offsets; with 4-byte entries slot 120 lies
// at byte 480.
constexpr uint32_t kEc2f0SlotEnd = 120;
constexpr uint32_t kEc2f0EnterHook = 134;
constexpr uint32_t kFlag1360Emptying = 0x400;
constexpr uint32_t kCameraFlag = 0x8000;
constexpr uint8_t kEc2f0EventEnd = 0x1;

constexpr uint32_t kAnimLong = 0x090001ED;
constexpr uint32_t kAnimLongTail = 0x09000002;
constexpr uint32_t kAnimShort = 0x090000D1;
constexpr uint32_t kAnimShortB = 0x0900015D;
constexpr uint32_t kAnimOther = 0x090001EE;

// A zero rot means no orientation, and its four components are passed as 0; pos has no such check
// and must point at four floats.
void spawn_at(GuestContext& c, uint32_t ret, uint32_t id, uint32_t pos, uint32_t rot) {
  auto f = [](uint32_t a, uint32_t off) { return a != 0 ? ldf32(a + off) : 0.0f; };
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, 0x01000040u, id, ldf32(pos + Vec4::kX),
                ldf32(pos + Vec4::kY), ldf32(pos + Vec4::kZ), ldf32(pos + Vec4::kW),
                f(rot, Vec4::kX), f(rot, Vec4::kY), f(rot, Vec4::kZ), f(rot, Vec4::kW), 0u, 1.0f);
}

// Param 1 starts the long chain; any other value starts the short one and spawns an object at the
// scene object's position.
void ec2f0_enter(GuestContext& c, GuestSite site, uint32_t self, uint32_t param) {
  c.icall_this(site(1), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord,
               0u);
  st32(self + CA::kBehaviourFlags, ld32(self + CA::kBehaviourFlags) | kFlag1360Emptying);
  uint32_t scene = ld32(self + CA::kSceneObject);
  if (param == 1) {
    c.icall_this(site(2), guest_addr::Character_RestartAnimation, self, kAnimLong);
    st32(self + CA::kWord1780, 3);
  } else {
    c.icall_this(site(3), guest_addr::Character_RestartAnimation, self, kAnimShort);
    spawn_at(c, site(4), 0x040000A4u, scene + CS::kPosition, 0);
    // EAX holds the created object and must be read before the next call. Zero skips just the
    // placement; the rest of the entry still runs.
    uint32_t obj = c.g_eax;
    if (obj != 0) {
      c.icall_this(site(5), guest_addr::SpawnedObject_PlaceAtObjectById, obj,
                   ld32(self + CA::kSerialId), 0.0f, 0.0f, 0.0f, 0.0f);
    }
  }
  st32(self + CA::kEntryParam, param);
  st32(self + CA::kWord1904, 100);
  // Only x and z count, the middle component is left out, and the scale sits inside the root: x 3,
  // z 4 and scale 4 give sqrt(4 * 25) = 10. Each step is rounded by fprec, so regrouping the
  // arithmetic can change the last bit stored.
  double x = ldf32(self + CA::kMotion);
  double z = ldf32(self + CA::kMotionZ);
  double sum = c.fprec(c.fprec(x * x) + c.fprec(z * z));
  double scaled = c.fprec(static_cast<double>(ldf32(self + CA::kSpeedScale)) * sum);
  stf32(self + CA::kEntrySpeed, static_cast<float>(c.fprec(std::sqrt(scaled))));
  c.icall_this(site(6), guest_addr::Character_ConsumeAction, self, 0u);
  c.vcall(site(7), self, kEc2f0EnterHook);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  // Either pointer may be zero, in which case only the camera flag is skipped.
  uint32_t camera = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  if (camera != 0) {
    st32(camera + CameraModeState::kFlags, ld32(camera + CameraModeState::kFlags) | kCameraFlag);
  }
  // Set for both chains, though in this handler only the long one counts it down.
  stf32(self + CA::kTimer1744, 920.0f);
  c.icall_this(site(8), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               0x21u);
}

void end_and_refill(GuestContext& c, GuestSite site, uint32_t self) {
  c.vcall(site(20), self, kEc2f0SlotEnd, 0u);
  c.icall_this(site(21), guest_addr::Character_ResetBoundedCounter, self);
}

// The motion part runs whatever the animation; the branches after it then look for the end of the
// one now playing. An id that matches none of them gets the motion part alone.
void ec2f0_step(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t scene = ld32(self + CA::kSceneObject);
  uint32_t rec = character_a_motion_record(self);
  st16(rec + MR::kMotionFlagsWord, static_cast<uint16_t>(ld16(rec + MR::kMotionFlagsWord) | 1));
  stf32(rec + MR::kVerticalSpeed, 0.0f);
  // The product is stored back, so the factor compounds from step to step: with 0.5, a speed of 6
  // becomes 3, then 1.5.
  float speed = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0AF0)) *
                                           ldf32(self + CA::kEntrySpeed)));
  stf32(self + CA::kEntrySpeed, speed);
  c.icall_this(site(10), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, -speed);
  uint32_t anim = ld32(scene + kCharacterASceneAnimation);
  bool ended = (ld8(self + CA::kEventBits) & kEc2f0EventEnd) != 0;
  if (anim == kAnimOther) {
    if (ended) end_and_refill(c, site, self);
  } else if (anim == kAnimLong || anim == kAnimLongTail) {
    // Both long ids share this branch, so an end event during the tail also sets the timer to 60,
    // spawns again and requests the tail again.
    if (ended) {
      stf32(self + CA::kTimer1744, 60.0f);
      st8(scene + CS::kDisplayFlags, ld8(scene + CS::kDisplayFlags) & ~1);
      spawn_at(c, site(11), 0x0400022Fu, scene + CS::kPosition, scene + CS::kOrientation);
      c.icall_this(site(12), guest_addr::Character_RequestAnimation, self, kAnimLongTail);
    }
    uint32_t timer = self + CA::kTimer1744;
    // Runs in the same step as the end event, so a fresh 60 loses one frame time at once. The last
    // subtraction may pass below zero; the refill comes on the next step and repeats while a long
    // animation stays current and the timer is not set again.
    if (ldf32(timer) > ldf32(guest_data::FloatZero)) {
      stf32(timer, static_cast<float>(c.fprec(static_cast<double>(ldf32(timer)) -
                                              ldf32(guest_data::BaseOverFrameRate))));
    } else {
      c.icall_this(site(13), guest_addr::Character_ResetBoundedCounter, self);
    }
  } else if (anim == kAnimShortB || anim == kAnimShort) {
    // The press of action 0 is asked for but takes no part in the end: the end event alone decides.
    c.icall_this(site(14), guest_addr::Character_WasActionPressed, self, 0u);
    // Read again after the call above instead of reusing ended, so a change that call made to the
    // bits would count.
    if ((ld8(self + CA::kEventBits) & kEc2f0EventEnd) != 0) end_and_refill(c, site, self);
  }
}

}  // namespace

// Thiscall (phase, param), pops 8.
GUEST_FUNCTION(0xEC2F0, CharacterA_HandlerEC2F0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t param = c.arg(1);
  if (phase == 1) {
    ec2f0_enter(c, site, self, param);
  } else if (phase == 0) {
    ec2f0_step(c, site, self);
  }
  c.ret(8);
}
