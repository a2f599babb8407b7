// The interactive NPC's frame: the active character measured, the events of the frame, the
// look-at and reach steps, the dialog answer, the per-animation step, the marker; or, while a
// held item is shown, only that item driven.
#include <atomic>
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/interactive_npc.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace Npc = InteractiveNpc;

constexpr uint32_t kNpcSparkTypeA = 0x01000033u;
constexpr uint32_t kNpcSparkTypeB = 0x01000040u;
constexpr uint32_t kNpcSparkVariant = 0x0400028Du;
// The bits of 1.0f, kept as an integer because the argument is pushed as a raw stack word.
constexpr uint32_t kNpcSparkOneBits = 0x3F800000u;
constexpr uint32_t kNpcCharacterKind = 1352;
constexpr uint32_t kNpcKindTwo = 2;
// Bounds both the jump table and the index read from the byte table.
constexpr uint32_t kNpcBehaviours = 8;

std::atomic<bool> npc_update_case_reported{false};

// Answers whether the animation was taken, so a caller can fall back to another one. The float
// travels as its bits, since guest arguments are 32-bit words.
bool npc_update_play(GuestContext& c, uint32_t ret, uint32_t self, uint32_t id, float value) {
  c.icall_this(ret, guest_addr::InteractiveNpc_PlayAnimation, self, id, std::bit_cast<uint32_t>(value));
  return c.al() != 0;
}

// True means that a waiting request has just started its animation. The caller must then skip the
// ordinary step for this frame, or that step could replace the new animation.
bool npc_update_pending(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::InteractiveNpc_StartPendingInteraction, self);
  return c.al() != 0;
}

// Walks the scene's list of attached items, drives the held one by hand and switches off bit 0 of
// the others. If the held item is not in the list, its time does not advance.
void npc_held_item_frame(GuestContext& c, GuestSite site, uint32_t self, uint32_t scene) {
  uint32_t held = ld32(self + Npc::kHeldItem);
  uint32_t node = ld32(scene + SceneObject::kAttachHead);
  while (node != 0) {
    // The list links point at a node inside each item, so the node's offset is taken off to reach
    // the start of the item.
    uint32_t item = node - NpcAttachedItem::kNode;
    if (item == held) {
      st8(item + NpcAttachedItem::kFlags, ld8(item + NpcAttachedItem::kFlags) | 1u);
      st8(item + NpcAttachedItem::kWorldValid, 0);
      stf32(item + NpcAttachedItem::kRate, 0.0f);
      // The sum is rounded to a float before it is stored, and the halving below uses that rounded
      // time. With FloatHalf at 0.5, a held time of 2.0 sets the tracks to 1.0.
      float t = static_cast<float>(c.fprec_add(ldf32(self + Npc::kHeldTime), ldf32(guest_data::TickOverFrameRate)));
      stf32(self + Npc::kHeldTime, t);
      float at = static_cast<float>(c.fprec_mul(t, ldf32(guest_data::FloatHalf)));
      c.icall_this(site(20), guest_addr::AnimatedModel_TracksCall5, item, std::bit_cast<uint32_t>(at));
    } else {
      st16(item + NpcAttachedItem::kFlags, ld16(item + NpcAttachedItem::kFlags) & 0xFFFEu);
    }
    node = ld32(item + NpcAttachedItem::kNext);
  }
}

// The step of the current animation state.
void npc_dispatch(GuestContext& c, GuestSite site, uint32_t self) {
  // The animation and its ended mark are read once, before any step runs, so a step that changes
  // the animation does not set off a second step in the same frame.
  uint32_t anim = ld32(self + Npc::kAnim);
  bool ended = ld8(self + Npc::kAnimEnded) != 0;
  auto call = [&](uint32_t ret, uint32_t fn) { c.icall_this(ret, fn, self); };
  if (anim == Npc::kAnimTurn) {
    if (!npc_update_pending(c, site(5), self)) call(site(6), guest_addr::InteractiveNpc_StepTurn);
  } else if (anim == Npc::kAnimDE) {
    if (ended) npc_update_play(c, site(7), self, Npc::kAnimIdle, Npc::kRandomParam);
  } else if (anim == Npc::kAnimInteract || anim == Npc::kAnimAltInteract) {
    // If the first follow-up animation is refused, the idle one is tried, so the NPC is not left
    // standing on an interaction that has ended.
    if (ended && !npc_update_play(c, site(8), self, Npc::kAnim2A, Npc::kRandomParam)) {
      npc_update_play(c, site(9), self, Npc::kAnimIdle, Npc::kRandomParam);
    }
  } else if (anim == Npc::kAnimAlt2A || anim == Npc::kAnimAltIdle) {
    if (!npc_update_pending(c, site(10), self)) call(site(11), guest_addr::InteractiveNpc_RerollAnimParamOnEnd);
  } else if (anim == Npc::kAnimAlt29) {
    if (!npc_update_pending(c, site(12), self)) call(site(13), guest_addr::InteractiveNpc_ChooseIdleOnEnd);
  } else if (anim >= Npc::kAnimIdle && anim <= Npc::kAnimLast) {
    // The byte table picks one of eight case bodies through the jump table; the bodies lie in
    // the routine in the order of the behaviours, whose code ends where the table begins.
    uint32_t index = ld8(guest_data::InteractiveNpc_Update_CaseIndex + (anim - Npc::kAnimIdle));
    int32_t rank = routine_case_or_none(guest_data::InteractiveNpc_Update_JumpTable, kNpcBehaviours,
                                        guest_addr::InteractiveNpc_Update,
                                        guest_data::InteractiveNpc_Update_JumpTable, index, kNpcBehaviours,
                                        "InteractiveNpc_Update", npc_update_case_reported);
    // The rank counts from 0 and the labels from 1. A rank without a label here, such as 7 for the
    // eighth body, ends in the default and does nothing this frame.
    switch (rank + 1) {
      case 1:
        if (!npc_update_pending(c, site(14), self)) {
          // The stored parameter doubles as the choice of what follows: 0.2 leads to the 03
          // animation, 0.625 back to idle.
          bool low = ldf32(self + Npc::kAnimParam) < ldf32(guest_data::FloatHalf);
          call(site(15), low ? guest_addr::InteractiveNpc_StepThenAnim03 : guest_addr::InteractiveNpc_StepThenIdle);
        }
        break;
      case 2:
        if (!npc_update_pending(c, site(16), self)) call(site(17), guest_addr::InteractiveNpc_StepTowardsTarget);
        break;
      case 3:
        // This behaviour does not look for a pending interaction; it just draws a new parameter
        // each time the animation ends.
        if (ended) {
          c.icall_this(site(18), guest_addr::InteractiveNpc_SetAnimParam, self, std::bit_cast<uint32_t>(Npc::kRandomParam));
        }
        break;
      case 4:
      case 6:
        if (!npc_update_pending(c, site(10), self)) call(site(11), guest_addr::InteractiveNpc_RerollAnimParamOnEnd);
        break;
      case 5:
        if (ended) npc_update_play(c, site(7), self, Npc::kAnimIdle, Npc::kRandomParam);
        break;
      case 7:
        if (!npc_update_pending(c, site(12), self)) call(site(13), guest_addr::InteractiveNpc_ChooseIdleOnEnd);
        break;
      default:
        break;
    }
  }
}

// Steps 4 to 7: bearing and ground distance of the active character, out of reach when it is too
// far above or below or outside the area.
void npc_measure(GuestContext& c, GuestSite site, uint32_t self, uint32_t scene, uint32_t cs) {
  // The title reads the character's scene object unchecked; without one it is out of reach.
  if (cs == 0) {
    // The bearing is left as it was on this path, so it may be from an earlier frame.
    stf32(self + Npc::kDistance, Npc::kOutOfReach);
    return;
  }
  // The offset to the character stays on the x87 stack for the bearing and the height test.
  double d[4];
  for (uint32_t k = 0; k < 4; ++k) {
    d[k] = c.fprec_sub(ldf32(cs + SceneNode::kPosition + 4 * k), ldf32(scene + SceneNode::kPosition + 4 * k));
  }
  // Adding pi to the arctangent gives a bearing between 0 and two pi: a character straight ahead
  // in +z gives atan2(0, 5) + pi = pi.
  stf32(self + Npc::kBearing,
        static_cast<float>(c.fprec_add(x87_step::fpatan(c, d[0], d[2]), ldf32(guest_data::FloatPi))));
  // The ground distance uses x and z alone, so offsets of 3 and 4 give 5 whatever the height. The
  // subtraction runs the other way round from the one above, which squaring makes harmless.
  double dx = c.fprec_sub(ldf32(scene + SceneNode::kPosition + Vec4::kX), ldf32(cs + SceneNode::kPosition + Vec4::kX));
  double dz = c.fprec_sub(ldf32(scene + SceneNode::kPosition + Vec4::kZ), ldf32(cs + SceneNode::kPosition + Vec4::kZ));
  double s = c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dz, dz));
  double zero = ldf32(guest_data::FloatZero);
  stf32(self + Npc::kDistance, static_cast<float>(s < zero ? zero : c.fprec_sqrt(s)));
  // This must follow the distance store, because it overwrites the measured value when the height
  // difference, up or down, passes the limit.
  if (std::fabs(d[1]) > ldf32(guest_data::Float_2F1A40)) stf32(self + Npc::kDistance, Npc::kOutOfReach);
  uint32_t area = ld32(self + Npc::kAreaRef);
  // An NPC without an area has no such limit, and the measured distance stands.
  if (area != 0) {
    // The guest routine takes an address, so the position is copied into a temporary on the guest
    // stack.
    GuestLocal pos(c, Vec4::kSize);
    GuestVec4{pos.addr()}.copy_from(GuestVec4{cs + SceneNode::kPosition});
    c.icall_this(site(1), guest_addr::PointListAsset_TestPosition, area, pos.addr());
    if (c.al() == 0) stf32(self + Npc::kDistance, Npc::kOutOfReach);
  }
}

}  // namespace

// EAX = -1 when the NPC is to be removed, 0 when it marks its node and rests, else 2.
GUEST_FUNCTION(0x8FF10, InteractiveNpc_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
  // Cleared at the start of each frame, so an ended mark seen by the steps always comes from this
  // frame's event.
  st8(self + Npc::kAnimEnded, 0);
  if ((ld32(self + Npc::kFlags) & NpcFlags::kCompanionMode) == 0) c.vcall(site(2), self, Npc::kSlot43);
  c.icall_this(site(3), guest_addr::GameObject_ApplyCameraAxes, self, self + Npc::kParams);
  npc_measure(c, site, self, scene, cs);
  // While the held item is shown the frame stops here: script, marker and flags are not processed,
  // and an event that has arrived stays stored because the reset at the end is not reached.
  if (ld32(self + Npc::kAnim) == Npc::kHeldSentinel) {
    npc_held_item_frame(c, site, self, scene);
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t event = ld32(self + GameObject::kEventId);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (event == Npc::kEventSpark && character != 0 && cs != 0) {
    uint32_t type = ld32(character + kNpcCharacterKind) == kNpcKindTwo ? kNpcSparkTypeA : kNpcSparkTypeB;
    // Arguments go on from last to first, and each vector from its fourth component down so that x
    // ends at the lowest address. That makes 1 + 1 + 4 + 4 + 1 + 1 = 12 words, the 48 bytes taken
    // off after the call.
    c.push(kNpcSparkOneBits);
    c.push(0u);
    for (int k = 3; k >= 0; --k) c.push(ld32(guest_data::DefaultOrientation + 4 * static_cast<uint32_t>(k)));
    for (int k = 3; k >= 0; --k) c.push(ld32(cs + SceneNode::kPosition + 4 * static_cast<uint32_t>(k)));
    c.push(kNpcSparkVariant);
    c.push(type);
    c.icall(site(21), guest_addr::CreateTypedObject);
    c.g_esp += 48;
    uint32_t obj = c.g_eax;
    // Creation may answer 0, in which case there is nothing to place and the frame goes on.
    if (obj != 0) {
      GuestVec4 o{guest_data::DefaultOrientation};
      c.icall_this(site(22), guest_addr::SpawnedObject_PlaceAtObjectById, obj, ld32(character + RegisteredObject::kSerialId),
                   std::bit_cast<uint32_t>(o.get(0)), std::bit_cast<uint32_t>(o.get(1)), std::bit_cast<uint32_t>(o.get(2)),
                   std::bit_cast<uint32_t>(o.get(3)));
    }
  }
  if (event == Npc::kEventAnimEnd) {
    uint32_t queued = ld32(self + Npc::kQueuedAnim);
    // A queued animation takes over at once and the ended mark stays 0, so the steps below do not
    // also pick a successor. The mark is raised just when nothing was queued.
    if (queued != 0) {
      npc_update_play(c, site(23), self, queued, Npc::kRandomParam);
    } else {
      st8(self + Npc::kAnimEnded, 1);
    }
  }
  c.icall_this(site(24), guest_addr::InteractiveNpc_UpdateLookAt, self);
  c.icall_this(site(25), guest_addr::InteractiveNpc_UpdateReach, self);
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  if ((ld32(self + Npc::kFlags) & NpcFlags::kAwaitAnswer) != 0 && screen != 0) {
    GuestLocal answer(c, 4);
    // The slot starts at 0 and one byte of it is read back, so the script variable receives a
    // value from 0 to 255.
    st32(answer.addr(), 0);
    c.icall_this(site(26), guest_addr::ScreenObject_UpdateMember396, screen, answer.addr());
    if (c.al() != 0) {
      c.icall_this(site(27), guest_addr::GameObject_SetScriptVariable5, self, static_cast<uint32_t>(ld8(answer.addr())));
      // Dropping the flag makes each answer count once. The flags are read again here because the
      // calls in between may have changed them.
      st32(self + Npc::kFlags, ld32(self + Npc::kFlags) & ~NpcFlags::kAwaitAnswer);
    }
  }
  npc_dispatch(c, site, self);
  c.icall_this(site(28), guest_addr::GameObject_RunScript, self);
  c.icall_this(site(29), guest_addr::InteractiveNpc_UpdateMarker, self);
  c.vcall(site(30), self, Npc::kSlot40);
  // Read after the script, the marker and the virtual call, so a removal or mark they ask for
  // takes effect in this same frame.
  uint32_t f = ld32(self + Npc::kFlags);
  // An interaction request that no step took up is dropped here and does not carry over to the
  // next frame.
  st32(self + Npc::kFlags, f & ~NpcFlags::kInteractPending);
  st32(self + GameObject::kEventId, 0);
  // Removal wins when both flags are set, and the node is then left unmarked.
  if ((f & NpcFlags::kRemove) != 0) {
    c.g_eax = 0xFFFFFFFFu;
  } else if ((f & NpcFlags::kMarkNode) != 0) {
    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    // The mark is added to the bits already there. Without a node the answer is still 0.
    if (node != 0) st8(node + NpcNode::kMarks, ld8(node + NpcNode::kMarks) | NpcNode::kMarkDone);
    c.g_eax = 0;
  } else {
    c.g_eax = 2;
  }
  c.ret(0);
}

