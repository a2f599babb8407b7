// Character A's mode slide: the entry speed carried forward and dying away with time while the
// slide animation plays; the active mode sub-object decides when the follow-up animation starts.

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace {

namespace CO = CharacterObject;
namespace CA = CharacterAState;
namespace S2 = CharacterAStates2;

// The order of play depends on the mode: modes 1 and 2 go from main to between to follow, or
// straight to follow when the sub-object agrees early; other modes go from main to follow.
constexpr uint32_t kSlideMain = 0x09000182;
constexpr uint32_t kSlideBetween = 0x09000183;
constexpr uint32_t kSlideFollow = 0x09000184;

// One phase 0 frame of the slide. The helpers wrap guest calls on self, and each call passes its
// own site number for the return address.
struct ModeSlide {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;

  // Looks at the low byte of eax only, so a result such as 0x100 counts as false.
  bool al() const { return c.al() != 0; }
  bool ask(uint32_t ret, uint32_t fn, uint32_t arg) {
    c.icall_this(ret, fn, self, arg);
    return al();
  }
  bool ask0(uint32_t ret, uint32_t fn) {
    c.icall_this(ret, fn, self);
    return al();
  }
  void state(uint32_t ret, uint32_t s, uint32_t flags = 0) {
    c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, s, flags, 0u);
  }
  void anim(uint32_t ret, uint32_t id) { c.icall_this(ret, guest_addr::Character_RequestAnimation, self, id); }
  void steer(uint32_t ret) {
    c.icall_this(ret, guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.031415928f, 0.20943952f);
  }
  // The follow-up animation and the entry selection belong together, so each path into the
  // follow-up goes through here.
  void follow(uint32_t r1, uint32_t r2) {
    anim(r1, kSlideFollow);
    c.icall_this(r2, guest_addr::CharacterA_SelectEntry040001AC, self, 0u);
  }

  // Decays and applies the speed first, so movement happens even in a frame that then leaves the
  // state; the animation that is playing picks the rest.
  void step() {
    uint32_t mode = ld32(guest_data::GameProgressRecord);
    bool modes12 = mode == 1 || mode == 2;
    // The base goes on the x87 stack first and the exponent on top of it, the order in which pow
    // takes them. The exponent follows the frame time, so the decay per second doesn't depend on
    // the frame rate.
    c.fpush(ldf64(guest_data::DriftDecayBase));
    c.fpush(static_cast<double>(ldf32(guest_data::BaseOverFrameRate)));
    c.icall(site(1), guest_addr::Crt_pow);
    double p = c.fpop();
    float speed = static_cast<float>(c.fprec_mul(ldf32(self + CA::kEntrySpeed), p));
    // Repeated multiplication would never reach zero by itself, so a small rest is cut off: 0.018
    // halved is 0.009, below a hundredth, and becomes 0.
    if (speed < ldf32(guest_data::FloatHundredth)) speed = 0.0f;
    stf32(self + CA::kEntrySpeed, speed);
    {
      // The vector lives on the guest stack because the callee takes its address; the inner block
      // hands the space back before the later calls.
      GuestLocal v(c, Vec4::kSize, 4);
      GuestVec4 vec{v.addr()};
      vec.set(0, 0.0f);
      vec.set(1, 0.0f);
      // Uses the speed after this frame's decay: 4 halved to 2 moves the character by -2 along Z.
      vec.set(2, -speed);
      vec.set(3, 0.0f);
      // The link is asked about only when the motion condition holds, so the guest calls keep this
      // order.
      if (ask(site(2), guest_addr::Character_TestMotionCondition, 0) &&
          !ask0(site(3), guest_addr::Character_HasLink908Or912)) {
        c.icall_this(site(4), guest_addr::Character_AddFrameScaledVecToAccumA, self, v.addr());
      }
    }
    c.icall_this(site(5), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    if (ask0(site(6), guest_addr::Character_ReturnToDefaultState)) return;
    if (ask0(site(7), guest_addr::Character_ApplyQueuedBehaviourState)) return;
    uint32_t current = ld32(ld32(self + CO::kSceneObject) + CharacterScene::kAnimationId);
    // Taken before any animation request of this frame; only the follow-up branch uses it.
    bool ended = (ld32(self + CO::kEventFlags) & 1) != 0;
    if (current == kSlideMain) {
      steer(site(8));
      if (modes12 && ask(site(9), guest_addr::CharacterA_ModeSubObjectSlot3, 0)) follow(site(10), site(11));
      // The event word is read again because the request in follow() may have cleared it. In mode
      // 1 with the sub-object agreeing and the end bit set, a test of the earlier value would
      // request a second animation over the first.
      if ((ld32(self + CO::kEventFlags) & 1) == 0) return;
      if (modes12) return anim(site(12), kSlideBetween);
      return follow(site(13), site(14));
    }
    if (current == kSlideBetween) {
      steer(site(15));
      // The in-between animation waits for the sub-object alone; its end bit has no say here.
      if (!ask(site(16), guest_addr::CharacterA_ModeSubObjectSlot3, 0)) return;
      return follow(site(17), site(18));
    }
    if (current != kSlideFollow) return;
    if (ended) {
      bool held = ask(site(19), guest_addr::Character_IsActionHeld, 4);
      return held ? state(site(20), 26, 1) : state(site(21), 1);
    }
    // The exits are tried in a fixed order and the first that applies ends the frame, so at most
    // one state is set.
    if (ask0(site(22), guest_addr::Character_TakeDelayedStickSample)) return state(site(23), 1);
    if (ask(site(24), guest_addr::CharacterA_ModeSubObjectSlot3, 1)) return state(site(25), 39);
    // A yes from this call or the next ends the frame without a state being set here.
    if (ask(site(26), guest_addr::Character_CheckState5Trigger, 10)) return;
    if (ask(site(27), guest_addr::CharacterA_TryAction0ToState8Guarded, 1)) return;
    if (ask(site(28), guest_addr::Character_IsAction1Active, 1)) return state(site(29), 29);
    c.icall_this(site(30), guest_addr::CharacterA_SelectEntry040001A2, self, 0u);
    // Compares the whole of eax with 1, unlike ask(): an answer of 2 is non-zero but changes no
    // state.
    if (c.g_eax == 1) state(site(31), 26);
  }
};

}  // namespace

// (phase, param); pops 8.
GUEST_FUNCTION(0xF68D0, CharacterA_ModeSlideHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 0) {
    ModeSlide{c, site, self}.step();
  } else if (phase == 1) {
    // Each product and the sum are rounded to floats; the square root stays on the x87 stack.
    GuestVec4 mv{self + CO::kMoveVector};
    // Only X and Z count, so vertical motion adds nothing to the slide. A vector of (3, 9, 4) with
    // scale 2 gives sqrt(9 + 16) x 2 = 10.
    float xx = static_cast<float>(c.fprec(static_cast<double>(mv.get(0)) * mv.get(0)));
    float zz = static_cast<float>(c.fprec(static_cast<double>(mv.get(2)) * mv.get(2)));
    float sum = static_cast<float>(c.fprec(static_cast<double>(xx) + zz));
    double root = c.fprec_sqrt(sum);
    stf32(self + CA::kEntrySpeed, static_cast<float>(c.fprec_mul(root, ldf32(self + CO::kMotionScale))));
    c.icall_this(site(40), guest_addr::Character_RequestAnimation, self, kSlideMain);
    st32(self + CA::kWord1780, 0);
    st32(self + S2::kStateScratch, 0);
    c.icall_this(site(41), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  } else if (phase == 2) {
    // Leaving passes 1 where entering passed 0.
    c.icall_this(site(42), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  }
  c.ret(8);
}
