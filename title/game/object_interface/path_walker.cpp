// The path walker: its per-frame update (a ten-state routine that walks to the last point of its
// list, reacts to posted events, turns on the spot and credits its group head once), its
// reaction animations, its availability for a claim, and the rate of a model's channel items.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_angle_maths.h"

namespace {

// States run from 0 to 9; the bound is checked before the jump table is read.
constexpr uint32_t kPwStates = 10;
// The update's targets by offset from its entry.
constexpr uint32_t kPwStart = 0x4B;
constexpr uint32_t kPwWait = 0xAC;
constexpr uint32_t kPwWait2 = 0xD3;
constexpr uint32_t kPwNothing = 0xF3;
constexpr uint32_t kPwWalk = 0xFE;
constexpr uint32_t kPwHeight = 0x1B9;
constexpr uint32_t kPwStep = 0x21C;
constexpr uint32_t kPwTurn = 0x23E;
constexpr uint32_t kPwEnd = 0x2E8;
// Events are compared with the object's event word; a handler that doesn't clear the word leaves
// it standing.
constexpr uint32_t kPwEventStep = 0x16000004;
constexpr uint32_t kPwEvent18 = 0x16000018;
constexpr uint32_t kPwEventTurn = 0x16000030;
constexpr uint32_t kPwEventStop = 0x16000031;
// Floats are kept as raw bits here because the animation calls take them as plain 32-bit stack
// words.
constexpr uint32_t kPwOne = 0x3F800000u;
constexpr uint32_t kPwTwo = 0x40000000u;
constexpr uint32_t kPwSixTenths = 0x3F19999Au;  // 0.6
constexpr uint32_t kPwTurnRateArg = 0x3E4CCCCDu;  // 0.2
constexpr uint32_t kPwFloor = 0xC1200000u;  // -10.0
// Reaction targets by offset from PathWalker_PlayReaction's entry.
constexpr uint32_t kPwReact11D = 0xB7;
constexpr uint32_t kPwReact11C = 0xBE;
constexpr uint32_t kPwReact11A = 0xCF;
constexpr uint32_t kPwReact11B = 0xE0;
constexpr uint32_t kPwReactNone = 0xF6;
// With 86 cases the table covers ids 0x0900000D to 0x09000062.
constexpr uint32_t kPwReactFirst = 0x0900000D;
constexpr uint32_t kPwReactCases = 86;
constexpr uint32_t kPwChannelItemRate = 128;

// Widening a float to double is exact, so comparisons and sums built on this add no rounding of
// their own.
double pw_c(uint32_t a) { return static_cast<double>(ldf32(a)); }

}  // namespace

// (modelItem, value): the rate of the model's rate channel items, at most 1.0.
GUEST_FUNCTION(0x715B0, ModelItem_SetEntryItemRates) {
  uint32_t item = c.arg(0);
  float value = c.arg_f32(1);
  for (uint32_t e = 0; e < AnimatedModel::kSlotTotal; ++e) {
    uint32_t node = ld32(AnimatedModel::slot(item, e) + AnimSlot::kHead);
    // Links point at the node inside an item, not at its start. A link equal to kNode would give
    // item address 0, so it ends the list just as 0 does.
    while (node != 0 && node != AttachedItem::kNode) {
      uint32_t channel = node - AttachedItem::kNode;
      c.vcall(site(1), channel, 0);
      // The virtual call leaves the item's type in EAX. Only this class has its rate written;
      // other items keep what they hold at that offset.
      if (c.g_eax == guest_data::ClipNodePoseLayer_TypeDescriptor) {
        // Only the upper side is limited: 1.5 becomes 1.0, while -0.5 goes through as it is.
        float v = value >= ldf32(guest_data::FloatOne) ? 1.0f : value;
        stf32(channel + kPwChannelItemRate, v);
      }
      node = ld32(channel + TreeNode::kNext);
    }
  }
  c.ret(0);
}

// (animationId, value, rate): AL = 1 in states 4 and 5, with the reaction and the rate applied.
GUEST_FUNCTION(0x71B20, PathWalker_PlayReaction) {
  uint32_t self = c.g_ecx;
  uint32_t animation = c.arg(0);
  uint32_t value = c.arg(1);
  float rate = c.arg_f32(2);
  uint32_t state = ld32(self + PathWalker::kState);
  // Refused before anything is written, so a failed call leaves the walker as it was.
  if (state != 4 && state != 5) {
    c.set_al(0);
    // Each return must drop the same three arguments, 12 bytes, or the caller's stack pointer
    // drifts.
    c.ret(12);
    return;
  }
  uint32_t reaction = 0;
  if (state == 4) {
    // The subtraction is unsigned: an id below the first wraps to a huge index and fails the same
    // bound check as one that is too high.
    uint32_t index = animation - kPwReactFirst;
    if (index < kPwReactCases) {
      // Two lookups: the byte table maps the id to a case, and the jump table maps the case to a
      // code address, compared below as an offset from the entry.
      uint32_t j = ld8(guest_data::PathWalker_PlayReaction_CaseIndex + index);
      uint32_t target = ld32(guest_data::PathWalker_PlayReaction_JumpTable + 4 * j);
      switch (target - site.entry) {
        case kPwReact11D: reaction = 0x0900011D; break;
        case kPwReact11C: reaction = 0x0900011C; break;
        case kPwReact11A: reaction = 0x0900011A; break;
        case kPwReact11B: reaction = 0x0900011B; break;
        case kPwReactNone: break;
        default:
          // A target that matches none of the known offsets is passed on as an indirect jump,
          // along with the 12 argument bytes.
          c.ijump(target, 12);
          return;
      }
    }
  } else if (animation == 0x09000012) {
    // In state 5 just two ids have an answer; the tables aren't consulted.
    reaction = 0x09000127;
  } else if (animation == 0x09000126) {
    reaction = 0x09000025;
  }
  if (reaction != 0) {
    // The value is stored before the animation is requested, and only when a reaction was found,
    // so an unmatched id keeps the old one.
    st32(self + PathWalker::kValue, value);
    c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, reaction);
  }
  // A zero rate means leave the rates alone. This step doesn't depend on a reaction having been
  // found.
  if (!(rate == ldf32(guest_data::FloatZero))) {
    uint32_t item = object_interface_model_item(self);
    if (item != 0) c.call_cdecl(site(2), ModelItem_SetEntryItemRates, item, rate);
  }
  // AL = 1 says that the state accepts reactions, not that an animation was requested.
  c.set_al(1);
  c.ret(12);
}

// AL = 1 when the walker may be claimed: its countdown has run out, it has not credited its
// group head and it is neither starting nor waiting.
GUEST_FUNCTION(0x71CE0, PathWalker_IsAvailable) {
  uint32_t self = c.g_ecx;
  // Asking has a side effect: the countdown is updated on each query, before the other conditions
  // are looked at. Its answer in AL must be saved before set_al overwrites it.
  c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + PathWalker::kTimer);
  uint8_t expired = c.al();
  uint32_t state = ld32(self + PathWalker::kState);
  c.set_al(expired == 1 && (ld8(self + GameObject::kBehaviourState) & PathWalker::kCredited) == 0 &&
                   state != 1 && state != 2
               ? 1
               : 0);
  c.ret(0);
}

// The per-frame update: EAX = 2, or -1 in the end state.
GUEST_FUNCTION(0x71800, PathWalker30CC40_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // This height check comes before the state check, so it also applies to a walker whose state is
  // out of range.
  if (ldf32(scene + SceneObjectApi::kPosition + Vec4::kY) < ldf32(guest_data::Float_30C754)) {
    st32(scene + SceneObjectApi::kPosition + Vec4::kY, kPwFloor);
    // The flag is cleared after each direct write to the position or yaw in this function; a new
    // write must do the same.
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  // Taken before the turn state changes the yaw, so the angle difference there is measured from
  // the yaw at the start of the frame.
  float yaw0 = ldf32(scene + SceneObjectApi::kYaw);
  uint32_t state = ld32(self + PathWalker::kState);
  if (state >= kPwStates) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t target = ld32(guest_data::PathWalker30CC40_Update_JumpTable + 4 * state);
  uint32_t event = ld32(self + GameObject::kEventId);
  // Here n is the number of the call site, not a state; the state to follow is the last argument.
  auto set_state = [&](uint32_t n, uint32_t animation, uint32_t value, uint32_t next) {
    c.icall_this(site(n), guest_addr::PathWalker_SetAnimationState, self, animation, value, next);
  };
  switch (target - site.entry) {
    case kPwStart: {
      uint32_t follower = self + PathWalker::kFollower;
      c.icall_this(site(1), guest_addr::PathFollower_Init, follower, ld32(self + GameObject::kWord556), 0u, 1u);
      // Until the follower reports success the state stays as it is, so the start is tried again
      // in the next frame.
      if (c.al() == 1) {
        GuestLocal point(c, Vec4::kSize);
        uint32_t asset = ld32(ld32(self + PathWalker::kFollowerItem) + PathFollowerFields::kItemAsset);
        uint32_t count = ld32(asset + PointListAsset::kCount);
        // A list of 4 points asks for index 3. The count is unsigned and must be at least 1.
        c.vcall(site(2), follower, PathFollowerFields::kSlotGetPoint, point.addr(), count - 1);
        // The point is read through the address returned in EAX, which has to be saved before the
        // next call.
        uint32_t p = c.g_eax;
        c.icall_this(site(3), guest_addr::GameObject_SetTargetPoint, self, ld32(p + Vec4::kX),
                     ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
        st32(self + PathWalker::kState, 1);
        stf32(self + PathWalker::kDistance, 0.0f);
      }
      break;
    }
    case kPwWait:
      if (event == kPwEventStep) set_state(4, 0x09000002, 0u, 2);
      break;
    case kPwWait2:
      if (event == kPwEventStep) set_state(5, 0x09000062, kPwSixTenths, 3);
      break;
    case kPwNothing:
      break;
    case kPwWalk: {
      c.icall_this(site(6), guest_addr::GameObject_TurnTowardsTarget, self, kPwTurnRateArg);
      // The turn call leaves a float on the x87 stack; it must be popped, or the stack fills up
      // over the frames.
      c.fpop();
      // The reaction doesn't end the frame: the walker still moves and measures its distance
      // below.
      if (event == kPwEvent18) set_state(7, 0x0900000D, kPwOne, 3);
      c.icall_this(site(8), guest_addr::PathWalker_MoveByModelMotion, self);
      c.icall_this(site(9), guest_addr::GameObject_DistanceToTarget, self);
      double d = c.fpop();
      // Arrival is tested first, so a frame that ends inside the inner distance doesn't credit the
      // group head.
      if (d < pw_c(guest_data::Float_2F0AF0)) {
        stf32(self + PathWalker::kDistance, 0.0f);
        set_state(10, 0x09000062, kPwOne, 9);
      } else if (d < pw_c(guest_data::Float_2F7754) &&
                 (ld8(self + GameObject::kBehaviourState) & PathWalker::kCredited) == 0) {
        // The bit is set before the head is looked up, so the one chance is used up even if there
        // is no head or the owner test fails.
        st8(self + GameObject::kBehaviourState, ld8(self + GameObject::kBehaviourState) | PathWalker::kCredited);
        c.icall_std(site(11), guest_addr::ListNode_FirstPayload, self + GameObject::kGroupLink);
        uint32_t head = c.g_eax;
        if (head != 0) {
          c.icall_cdecl(site(12), guest_addr::TestOwnerClassState, 0u);
          if (c.al() != 0) {
            st32(head + AnimatedPathObject::kGroupCounter, ld32(head + AnimatedPathObject::kGroupCounter) + 1);
          }
        }
      }
      break;
    }
    case kPwHeight:
    case kPwStep: {
      // Both cases share the step event below, but only this one compares heights.
      if (target - site.entry == kPwHeight) {
        uint32_t link = ld32(scene + SceneObject::kLinkB);
        if (link != 0 && (ld8(link + WalkerLink::kFlags10) & 1u) != 0) {
          double diff = c.fprec(pw_c(self + PathWalker::kHeight) - pw_c(scene + SceneObjectApi::kPosition + Vec4::kY));
          // With a difference of 2.0 the value is 1.0, with 0.5 it is 2.0, and with 0.05 the other
          // animation is chosen. Exactly 1.0 falls into the middle case.
          if (diff > 1.0) {
            set_state(13, 0x0900010C, kPwOne, 7);
          } else if (diff > pw_c(guest_data::FloatTenth)) {
            set_state(14, 0x0900010C, kPwTwo, 7);
          } else {
            set_state(15, 0x09000029, 0u, 7);
          }
        }
      }
      // The event is read from memory again, since the animation call above may have changed it.
      if (ld32(self + GameObject::kEventId) == kPwEventStep) {
        c.icall_this(site(16), guest_addr::PathWalker_StartTowardsTarget, self);
      }
      break;
    }
    case kPwTurn: {
      if (!(ldf32(self + PathWalker::kTurnRate) == ldf32(guest_data::FloatZero))) {
        // Product and sum are each rounded to the current x87 precision, and to float only at the
        // store; storing the product as a float would change the last bits.
        double y = c.fprec(static_cast<double>(yaw0) +
                           c.fprec(pw_c(self + PathWalker::kTurnRate) * pw_c(guest_data::BaseOverFrameRate)));
        stf32(scene + SceneObjectApi::kYaw, static_cast<float>(y));
        st8(scene + SceneObjectApi::kWorldValid, 0);
      }
      if (event == kPwEventTurn) {
        // Cleared so that the rate is worked out once per event; the stop and step events aren't
        // cleared here.
        st32(self + GameObject::kEventId, 0);
        c.icall_this(site(17), guest_addr::GameObject_YawFromPoint, self, self + GameObject::kTargetPoint);
        float toward = static_cast<float>(c.fpop());
        c.icall_cdecl(site(18), guest_addr::AngleDifference, yaw0, toward);
        double diff = c.fpop();
        double steps = static_cast<double>(2u * ld16(self + PathWalker::kTurnSteps));
        // A difference of -1.5 over 3 steps gives -1.5 / 6 = -0.25. The yaw step comes earlier in
        // the handler, so the new rate first acts in the next frame.
        stf32(self + PathWalker::kTurnRate, static_cast<float>(c.fprec_div(diff, steps)));
      } else if (event == kPwEventStop) {
        stf32(self + PathWalker::kTurnRate, 0.0f);
      } else if (event == kPwEventStep) {
        set_state(19, 0x09000062, kPwSixTenths, 3);
      }
      break;
    }
    case kPwEnd:
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    default:
      c.ijump(target);
      return;
  }
  c.g_eax = 2;
  c.ret(0);
}
