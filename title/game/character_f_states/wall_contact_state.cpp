// Character F's wall-contact state: the character stays pressed against the surface that the
// wall-contact probe accepted. On entry it measures the room to both sides, points the camera
// along the surface and picks the entry animation; every frame it squares the character to the
// surface and, by the animation that plays, pushes into it and watches the stick, the buttons and
// the scene to leave the contact.
#include <cmath>
#include <numbers>

#include "runtime/core/guest.h"
#include "runtime/core/guest_x87_ops.h"
#include "title/common/layouts.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace F = CharacterFStateFields;
namespace S = CharacterFStateScene;
namespace M = CharacterFStateModel;
namespace C = CharacterFStateCamera;

constexpr uint32_t kContactAnimFirst = 0x0900007C;
// Highest index allowed, not a count: 0x0900007C + 165 = 0x09000121, so kContactAnimKeepC is the
// last id the table covers.
constexpr uint32_t kContactAnimSpan = 165;
constexpr uint32_t kContactAnimPress = 0x0900007D;
constexpr uint32_t kContactAnimKeepA = 0x0900007F;
constexpr uint32_t kContactAnimTurn = 0x09000118;
constexpr uint32_t kContactAnimKeepB = 0x0900011F;
constexpr uint32_t kContactAnimKeepC = 0x09000121;
// Runs parallel to kContactEntryOffsets: the animation at place i belongs to the entry case at
// offset i, so the two lists must keep the same order and length.
constexpr uint32_t kContactEntryAnims[] = {0x0900007C, 0x09000120, 0x0900007D, 0x09000118};
constexpr uint32_t kContactEntryOffsets[] = {0x163, 0x16A, 0x171, 0x178};
// Case entries of the per-frame table, as offsets from the handler's own address.
constexpr uint32_t kContactCaseTurn = 0x2A8;
constexpr uint32_t kContactCasePress = 0x2CC;
constexpr uint32_t kContactCaseClimb = 0x477;
constexpr uint32_t kContactCaseDrop = 0x5A1;
constexpr uint32_t kContactCaseSlide = 0x5D9;
constexpr uint32_t kContactCaseNone = 0x61D;
// Highest param that reaches the entry table. The table therefore needs five words, 0 to 4,
// although just four offsets name an animation.
constexpr uint32_t kContactEntrySelectors = 4;
constexpr uint32_t kContactProgressFlag = 0x4400018E;
constexpr uint32_t kContactWallSlot = 132;
// These two event bits are latched by contact_frame into kLocal1776 and kLocal1780. In this file
// only contact_enter clears those words, so they outlast the frame that raised the event.
constexpr uint32_t kEventLatchA = 0x4;
constexpr uint32_t kEventLatchB = 0x8;
constexpr float kContactFastRate = 180.0f;
constexpr float kContactRate = 60.0f;
constexpr float kContactWallHeight = 1.5f;

// Tests the low byte of EAX alone, which is where the bool answers are read from; the upper bytes
// may hold anything.
bool contact_al(GuestContext& c) { return c.al() != 0; }

void contact_set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

uint32_t contact_model(uint32_t self) { return ld32(ld32(self + F::kSceneObject) + S::kModel); }

// Returns 0 when there is no owner or the owner has no current camera, so callers must test the
// result before writing through it.
uint32_t contact_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + C::kOwnerCurrent) : 0;
}

// The animation rate of the scene object's first attachment; nothing attached, nothing to set.
void contact_rate(GuestContext& c, uint32_t ret_first, uint32_t ret_rate, uint32_t self, float rate) {
  c.icall_this(ret_first, guest_addr::SceneObject_GetFirstAttachment, ld32(self + F::kSceneObject));
  uint32_t item = c.g_eax;
  if (item != 0) c.icall_this(ret_rate, guest_addr::RateNode_SetRate, item, rate);
}

// Without the contact bit the previous normal stays in place. The copy moves raw words, so the
// float bits arrive unchanged.
void contact_copy_normal(uint32_t self) {
  uint32_t model = contact_model(self);
  if ((ld8(model + M::kContactFlags) & M::kContactBit) == 0) return;
  for (uint32_t i = 0; i < 4; ++i) st32(self + F::kCurrentNormal + 4 * i, ld32(model + M::kContactNormal + 4 * i));
}

bool contact_hand_over(uint32_t self) { return (ld32(self + F::kEventBits) & CharacterFEventBits::kHandOver) != 0; }

void contact_press(GuestContext& c, const GuestSite& site, uint32_t self) {
  double frame = ldf32(guest_data::BaseOverFrameRate);
  if (ldf32(self + F::kStickMagnitude) > ldf32(guest_data::FloatThreeQuarters) &&
      std::fabs(static_cast<double>(ldf32(self + F::kStickAngle))) < ldf32(guest_data::FloatSixTenths)) {
    stf32(self + F::kLocal1756, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + F::kLocal1756)) + frame)));
    if (ldf32(self + F::kLocal1756) > ldf32(guest_data::FloatTen)) {
      // Returning here skips the normal, the push and the action test, so nothing more is done for
      // a contact that is being left.
      contact_set_state(c, site(10), self, 5);
      return;
    }
  } else {
    // One frame of weak or wide stick throws away the whole gathered time, so the hold must be
    // unbroken.
    stf32(self + F::kLocal1756, 0.0f);
  }
  contact_copy_normal(self);
  {
    // The block bounds the lifetime of both vectors: they must exist during the two calls that
    // take their addresses and are gone before the action test.
    GuestLocal axis(c, Vec4::kSize, 4);
    GuestLocal push(c, Vec4::kSize, 4);
    c.icall_this(site(11), guest_addr::Character_GetRotatedNegZAxis, self, axis.addr());
    double k = ldf32(guest_data::FloatHundredth);
    for (uint32_t i = 0; i < 4; ++i) {
      // The inner product is rounded to the current x87 precision but not to float; storing it as
      // a float first could change the last bit of the push.
      stf32(push + 4 * i, static_cast<float>(c.fprec(frame * c.fprec(k * ldf32(axis + 4 * i)))));
    }
    c.icall_this(site(12), guest_addr::Character_AddFrameScaledVecToAccumB, self, push.addr());
  }
  c.icall_this(site(13), guest_addr::Character_WasActionPressed, self, 0u);
  if (contact_al(c)) {
    c.icall_this(site(14), guest_addr::Character_RequestAnimation, self, kContactAnimPress);
    stf32(self + F::kLocal1744, 0.0f);
  }
}

// Order matters here: the overhead test can leave before any probe is made, the latched part runs
// each frame, and the part after the hand-over test runs just when the animation hands over.
void contact_climb(GuestContext& c, const GuestSite& site, uint32_t self) {
  stf32(self + F::kLocal1756, 0.0f);
  c.icall_this(site(20), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  stf32(self + F::kSpeedTarget, 1.0f);
  stf32(self + F::kSpeedResponse, 1.0f);
  c.icall_this(site(21), guest_addr::CharacterF_TestModelFlagBit7AndStep129BD0, self);
  if (contact_al(c)) {
    contact_set_state(c, site(22), self, 66);
    return;
  }
  // The latch is set earlier in the same frame, so this can run at once. The answer of this ledge
  // probe is not read; AL is next tested after the action call.
  if (ld32(self + F::kLocal1780) != 0) {
    c.icall_this(site(23), guest_addr::CharacterF_ProbeLedgeAhead, self, 2u);
    c.icall_this(site(24), guest_addr::Character_WasActionPressed, self, 0u);
    if (contact_al(c)) {
      st32(self + F::kWord1904, 1);
      contact_rate(c, site(25), site(26), self, kContactFastRate);
    }
  }
  if (!contact_hand_over(self)) return;
  // Brings the rate back from kContactFastRate, which the action above may have set in this very
  // frame.
  contact_rate(c, site(27), site(28), self, kContactRate);
  c.icall_this(site(29), guest_addr::CharacterF_ProbeLedgeAhead, self, 0u);
  if (contact_al(c)) {
    contact_set_state(c, site(30), self, 45);
    return;
  }
  // Reached when the ledge probe says no. This answer is tested as a whole word, unlike the AL
  // tests around it; zero means the wall is lost and another animation is requested.
  c.vcall(site(31), self, kContactWallSlot, 1u, kContactWallHeight);
  if (c.g_eax == 0) {
    c.icall_this(site(32), guest_addr::Character_RequestAnimation, self, kContactAnimKeepB);
    return;
  }
  contact_copy_normal(self);
}

// The drop and slide cases: a landing ends in state 10, else the hand-over event does its part.
void contact_leave_case(GuestContext& c, const GuestSite& site, uint32_t n, uint32_t self, bool slide) {
  // The landing test comes before the hand-over test, so a landing wins when both happen in one
  // frame. The calls use sites n to n + 3, hence the callers' bases 40 and 45 must not overlap.
  stf32(self + F::kLocal1756, 0.0f);
  c.icall_this(site(n), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  c.icall_this(site(n + 1), guest_addr::Character_TestMotionCondition, self, 0u);
  if (contact_al(c)) {
    contact_set_state(c, site(n + 2), self, 10);
    return;
  }
  if (!contact_hand_over(self)) return;
  if (slide) {
    c.icall_this(site(n + 3), guest_addr::Character_RequestAnimation, self, kContactAnimKeepC);
  } else {
    contact_set_state(c, site(n + 3), self, 5);
  }
}

// Returns true just when control was passed on by ijump, in which case the caller must not do its
// own return. An early false after the first call means that the state has already been left.
bool contact_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(1), guest_addr::Character_ReturnToDefaultState, self);
  if (contact_al(c)) return false;
  c.icall_this(site(2), guest_addr::Character_SetModelFlag, self, 1u, 1u);
  c.icall_this(site(3), guest_addr::CharacterF_UpdateSideClearances, self, 0u);
  uint32_t scene = ld32(self + F::kSceneObject);
  uint32_t anim = ld32(scene + S::kAnimationId);
  // The three kept animations are spared the zero speed, the set model bit and the cleared control
  // bit; for any other id, control flags of 3 become 2.
  if (anim != kContactAnimKeepA && anim != kContactAnimKeepB && anim != kContactAnimKeepC) {
    uint32_t model = ld32(scene + S::kModel);
    st16(model + M::kFlags, static_cast<uint16_t>(ld16(model + M::kFlags) | 1u));
    stf32(model + M::kSpeed, 0.0f);
    st32(self + F::kControlFlags, ld32(self + F::kControlFlags) & ~1u);
  }
  uint32_t bits = ld32(self + F::kEventBits);
  if ((bits & kEventLatchA) != 0) st32(self + F::kLocal1776, 1);
  if ((bits & kEventLatchB) != 0) st32(self + F::kLocal1780, 1);
  // kTargetYaw serves as an offset that shrinks each frame. It is read once, because both the yaw
  // step and its own new value need the old number: with factors 0.5 and 0.25, yaw 1 and offset
  // 0.4 give 0.8 and 0.1.
  double offset = ldf32(self + F::kTargetYaw);
  stf32(scene + S::kYaw, static_cast<float>(c.fprec(static_cast<double>(ldf32(scene + S::kYaw)) -
                                                    c.fprec(ldf32(guest_data::FloatTenth) * offset))));
  // The yaw has just changed, so the transform is marked as no longer valid.
  st8(scene + S::kTransformValid, 0);
  stf32(self + F::kTargetYaw, static_cast<float>(c.fprec(ldf32(guest_data::Float_30E270) * offset)));
  // Unsigned on purpose of the test below: an id under kContactAnimFirst wraps to a huge index,
  // and one comparison rejects both ends.
  uint32_t index = anim - kContactAnimFirst;
  if (index > kContactAnimSpan) return false;
  // Two-step lookup: a byte table turns the index into a case number, and the word table turns
  // that into an address. Subtracting the entry gives an offset that can be compared with the case
  // constants.
  uint32_t target = ld32(guest_data::CharacterF_WallContactStateHandler_JumpTable +
                         4 * ld8(guest_data::CharacterF_WallContactStateHandler_CaseIndex + index));
  uint32_t at = target - site.entry;
  if (at == kContactCaseTurn) {
    if (contact_hand_over(self)) c.icall_this(site(4), guest_addr::Character_RequestAnimation, self, kContactAnimTurn);
    stf32(self + F::kLocal1756, 0.0f);
  } else if (at == kContactCasePress) {
    contact_press(c, site, self);
  } else if (at == kContactCaseClimb) {
    contact_climb(c, site, self);
  } else if (at == kContactCaseDrop) {
    contact_leave_case(c, site, 40, self, false);
  } else if (at == kContactCaseSlide) {
    contact_leave_case(c, site, 45, self, true);
  } else if (at != kContactCaseNone) {
    // The table holds a target that is none of the known cases, so control goes to that address
    // with the 8 argument bytes still to be popped.
    c.ijump(target, 8);
    return true;
  }
  return false;
}

// Params 1, 3 and 4 go straight to the entry table, 0 and 2 measure the sides first, and larger
// values skip the animation. The resets at the end run for all of them.
void contact_enter(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t param) {
  uint32_t sel = param;
  bool animate = true;
  if (param == 2) {
    stf32(self + F::kClearanceA, 0.0f);
    stf32(self + F::kClearanceB, 0.0f);
    c.icall_this(site(50), guest_addr::CharacterF_UpdateSideClearances, self, 1u);
    double tiny = ldf32(guest_data::FloatTenThousandth);
    // Selector 3 needs room on both sides and A under the limit. With A = 1 and B = 1 it is taken;
    // B = 0 or A = 5 leaves selector 2.
    if (ldf32(self + F::kClearanceA) > tiny && ldf32(self + F::kClearanceB) > tiny &&
        ldf32(self + F::kClearanceA) < ldf32(guest_data::FloatFour)) {
      sel = 3;
    }
  } else if (param == 0) {
    stf32(self + F::kClearanceA, 0.0f);
    stf32(self + F::kClearanceB, 0.0f);
    c.icall_this(site(51), guest_addr::CharacterF_UpdateSideClearances, self, 1u);
    // FPATAN divides the first value pushed by the second, so this is atan2(x, z). A normal of (1,
    // 0, 0) gives pi/2, to which the constant is added.
    c.fpush(ldf32(self + F::kContactNormal + Vec4::kX));
    c.fpush(ldf32(self + F::kContactNormal + Vec4::kZ));
    x87_op_fpatan(c);
    // The pop must happen even without a camera, or the x87 stack would stay one value too deep.
    // The angle remains unrounded to float until it is stored in the camera.
    double a = c.fprec_add(static_cast<double>(ldf32(guest_data::Float_31C75C)), c.fpop());
    if (ldf32(self + F::kClearanceA) < ldf32(guest_data::FloatFour)) a = c.fprec(a - ldf32(guest_data::FloatPi));
    uint32_t camera = contact_camera();
    if (camera != 0) {
      stf32(camera + C::kAlignYaw, static_cast<float>(a));
      stf32(camera + C::kAlignPitch, std::numbers::pi_v<float> / 8);
      st32(camera + C::kAlignWord796, 0);
      st32(camera + C::kAlignWord800, 0);
    }
  } else if (param > kContactEntrySelectors) {
    animate = false;
  }
  if (animate) {
    // The table word decides, not the selector itself. A word that matches none of the four
    // offsets starts no animation.
    uint32_t target = ld32(guest_data::CharacterF_WallContactStateHandler_EntryJumpTable + 4 * sel);
    for (uint32_t i = 0; i < 4; ++i) {
      if (target == site.entry + kContactEntryOffsets[i]) {
        c.icall_this(site(52), guest_addr::Character_RestartAnimation, self, kContactEntryAnims[i]);
        break;
      }
    }
  }
  c.icall_this(site(53), guest_addr::Character_ConsumeAction, self, 0u);
  st32(self + F::kWord1904, 0);
  stf32(self + F::kLocal1744, 0.0f);
  st32(self + F::kLocal1776, 0);
  st32(self + F::kLocal1780, 0);
  // The clearances measured above served just to choose the entry; they start from zero again for
  // the frames.
  stf32(self + F::kClearanceA, 0.0f);
  stf32(self + F::kClearanceB, 0.0f);
  stf32(self + F::kLocal1756, 0.0f);
  c.icall_this(site(54), guest_addr::Character_SetModelFlag, self, 1u, 1u);
  c.icall_this(site(55), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kContactProgressFlag);
}

}  // namespace

// thiscall (event, param), pops 8: pressed against a surface; param picks the entry.
GUEST_FUNCTION(0x127280, CharacterF_WallContactStateHandler) {
  // Event 0 is the frame, 1 the entry and 2 the exit; other values do nothing but still pop the 8
  // argument bytes.
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  if (event == 0) {
    if (contact_frame(c, site, self)) return;
  } else if (event == 1) {
    contact_enter(c, site, self, c.arg(1));
  } else if (event == 2) {
    // The climb case can leave with the fast rate still set, so the exit puts the normal rate
    // back.
    contact_rate(c, site(60), site(61), self, kContactRate);
    uint32_t camera = contact_camera();
    if (camera != 0) st32(camera + C::kFlags, ld32(camera + C::kFlags) & ~C::kWallFlag);
    c.icall_this(site(62), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  }
  c.ret(8);
}
