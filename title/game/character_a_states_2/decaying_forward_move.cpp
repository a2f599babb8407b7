// Character A's decaying forward movement: animation 0x09000022 with a forward speed taken from
// the motion at entry and decayed by a fixed base raised to the frame time, cancellable into
// other states, ended by the animation, the stick or action 3 after its cancel point.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/platform.h"

namespace {

namespace CO = CharacterObject;
namespace CA = CharacterAState;
namespace S2 = CharacterAStates2;

constexpr uint32_t kDecayAnim = 0x09000022;
constexpr uint32_t kDecayPackage = 0x01000040;
constexpr uint32_t kDecayItemOriented = 0x04000186;
constexpr uint32_t kDecayItemPlain = 0x0400003C;
constexpr uint8_t kHoldMovement = 0x08;  // byte +1964
constexpr uint8_t kStickSteers = 0x10;
constexpr uint32_t kDecayFrameReached = 0x800;

// The state number goes first, then a fixed 0, then param. Each caller passes its own site value
// as ret, so every exit keeps a distinct call site.
void decay_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state, uint32_t param = 0) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, param);
}

// Phase 1: requests the animation, seeds the speed that decay_step shrinks and clears the cancel
// latch. The object is created only if motion condition 0 answers true.
void decay_enter(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(10), guest_addr::Character_RequestAnimation, self, kDecayAnim);
  // The sign is flipped here and again in decay_step. A motion of -2.0 with a scale of 1.5 is
  // stored as 3.0 and later pushed along z as a negative value. A motion above 0 is stored as a
  // negative speed, which the floor in decay_step turns into 0.
  stf32(self + CA::kEntrySpeed, static_cast<float>(-c.fprec(static_cast<double>(ldf32(self + CA::kTailMotion2092)) *
                                                           ldf32(self + CA::kSpeedScale))));
  c.icall_this(site(11), guest_addr::Character_TestMotionCondition, self, 0u);
  if (c.al() != 0) {
    // The guest also turns an offset into the scene orientation here and never uses it.
    c.icall_this(site(12), guest_addr::Character_TestModelFlags1Not8, self, 0u);
    // Either test is enough, and the second is called only when the first fails. The result picks
    // the item and also decides whether the rotation is passed on.
    bool oriented = c.al() != 0;
    if (!oriented) {
      c.icall_this(site(13), guest_addr::IsSceneState3Sub1, self);
      oriented = c.al() != 0;
    }
    uint32_t scene = ld32(self + CO::kSceneObject);
    GuestVec4 p{scene + CharacterScene::kPosition}, o{scene + CharacterScene::kRotation};
    // The plain item still takes four orientation words, so they stay 0 instead of being left out.
    float orient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (oriented) {
      for (uint32_t i = 0; i < 4; ++i) orient[i] = o.get(i);
    }
    c.icall_cdecl(site(14), guest_addr::CreateTypedObject, kDecayPackage,
                  oriented ? kDecayItemOriented : kDecayItemPlain, p.get(0), p.get(1), p.get(2), p.get(3), orient[0],
                  orient[1], orient[2], orient[3], 0u, 1.0f);
  }
  // decay_step latches this word to 1 at the cancel point, so a value left by an earlier state
  // would open the cancel tests at once.
  st32(self + S2::kStateScratch, 0);
  st32(self + CA::kWord1780, 0);
}

// Phase 0: decays and pushes the speed, then tries the exits in a fixed order. The first one that
// answers ends the step, so moving a test changes which state wins. Where the step returns without
// decay_state, a true answer from the callee is enough to end it.
void decay_step(GuestContext& c, const GuestSite& site, uint32_t self, double p) {
  auto al = [&] { return c.al() != 0; };
  c.icall_this(site(20), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  float speed = static_cast<float>(c.fprec_mul(ldf32(self + CA::kEntrySpeed), p));
  // Multiplying alone would leave ever smaller speeds, so anything under the floor becomes exactly
  // 0. With p = 0.5, 0.018 becomes 0.009 and is stored as 0.
  if (speed < ldf32(guest_data::FloatHundredth)) speed = 0.0f;
  stf32(self + CA::kEntrySpeed, speed);
  uint8_t control = ld8(self + CO::kEventFlagsSeen);
  if (control & kStickSteers) {
    c.icall_this(site(21), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.031415927f, 0.20943952f);
  }
  // This bit holds back the push but not the decay above, so the speed has gone on falling when
  // the bit clears. The callee takes an address, hence the vector in guest memory, and the block
  // ends that local before the exit tests.
  if ((control & kHoldMovement) == 0) {
    GuestLocal v(c, Vec4::kSize, 4);
    GuestVec4 vec{v.addr()};
    vec.set(0, 0.0f);
    vec.set(1, 0.0f);
    vec.set(2, -ldf32(self + CA::kEntrySpeed));
    vec.set(3, 0.0f);
    c.icall_this(site(22), guest_addr::Character_AddFrameScaledVecToAccumA, self, v.addr());
  }
  c.icall_this(site(23), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (al()) {
    // The answer must be read before another call replaces al: held gives state 49, not held gives
    // 48.
    c.icall_this(site(24), guest_addr::Character_IsActionHeld, self, 1u);
    return decay_state(c, site(25), self, al() ? 49 : 48);
  }
  c.icall_this(site(26), guest_addr::Character_ReturnToDefaultState, self);
  if (al()) return;
  c.icall_this(site(27), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
  if (al()) return;
  c.icall_this(site(28), guest_addr::Character_CheckState5Trigger, self, 10u);
  if (al()) return;
  c.icall_this(site(29), guest_addr::Character_IsAction1Active, self, 1u);
  if (al()) return decay_state(c, site(30), self, 29);
  c.icall_this(site(31), guest_addr::CharacterA_ModeSubObjectSlot3, self, 1u);
  if (al()) return decay_state(c, site(32), self, 39);
  c.icall_this(site(33), guest_addr::CharacterA_SelectObject41000053, self, 0.0f, 1.5f);
  if (al()) return decay_state(c, site(34), self, 58);
  uint32_t events = ld32(self + CO::kEventFlags);
  // Bit 0 ends the move with the forward speed cleared, and it is tested before the cancel point.
  // If both bits arrive together, the cancel tests are not reached.
  if (events & 0x1) {
    st32(self + CA::kForwardSpeed, 0);
    return decay_state(c, site(35), self, 1);
  }
  // Bit 2 need only be seen once. The word stays 1, so the tests below run on later steps too,
  // even when the bit is gone.
  if (events & 0x4) st32(self + S2::kStateScratch, 1);
  if (ld32(self + S2::kStateScratch) == 1) {
    c.icall_this(site(36), guest_addr::CharacterA_WasAction3PressedWithAbility8000, self);
    if (al()) return decay_state(c, site(37), self, 65);
    c.icall_this(site(38), guest_addr::Character_TakeDelayedStickSample, self);
    if (al()) {
      // The stick cancel carries half the forward speed into state 1, for example 3.0 becomes 1.5,
      // while the exit on bit 0 carries none.
      stf32(self + CA::kForwardSpeed, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CA::kForwardSpeed)) *
                                                                 ldf32(guest_data::FloatHalf))));
      return decay_state(c, site(39), self, 1);
    }
  }
  // The answer of this call is not read; the test below looks at the al left by the call after it.
  c.icall_this(site(40), guest_addr::CharacterA_SelectEntry040001A2, self, 1u);
  c.icall_this(site(41), guest_addr::CharacterA_TestPoint10000010, self, 1u);
  if (al()) return decay_state(c, site(42), self, 32, 1);
  c.icall_this(site(43), guest_addr::CharacterA_TestLedgeAhead, self);
  if (al()) {
    // A ledge does not change state. It wipes all four accumulator words, so this has to come
    // after the push above, and the step then carries on to its last test.
    GuestVec4 acc{self + CO::kAccumA};
    acc.set(3, 0.0f);
    acc.set(2, 0.0f);
    acc.set(1, 0.0f);
    acc.set(0, 0.0f);
  }
  c.icall_this(site(44), guest_addr::Character_TestModelFlags1Not8, self, 0u);
  if (al()) return decay_state(c, site(45), self, 16);
  // Reached only when no exit was taken. The OR keeps the other control flags, so 0x1 becomes
  // 0x801.
  st32(self + CO::kControlFlags, ld32(self + CO::kControlFlags) | kDecayFrameReached);
}

}  // namespace

// (phase, param); pops 8. The decay factor is computed whatever the phase.
GUEST_FUNCTION(0xF5B90, CharacterA_DecayingForwardMoveHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // The base goes on the x87 stack first and the exponent on top of it, as the pow routine
  // expects. A base of 0.25 and an exponent of 0.5 give 0.5.
  c.fpush(ldf64(guest_data::MotionDampingBase));
  c.fpush(static_cast<double>(ldf32(guest_data::BaseOverFrameRate)));
  c.icall(site(1), guest_addr::Crt_pow);
  // Popping here leaves the x87 stack balanced for every phase, including those that do not use
  // the factor.
  double p = c.fpop();
  if (phase == 0) {
    decay_step(c, site, self, p);
  } else if (phase == 1) {
    decay_enter(c, site, self);
  }
  c.ret(8);
}
