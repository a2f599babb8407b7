// The interactive NPC: construction and destruction, its parameter block, the type getters and
// the small queries; the animation requests, turning and the per-state steps.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/interactive_npc.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace Npc = InteractiveNpc;

uint32_t npc_flags(uint32_t self) { return ld32(self + Npc::kFlags); }
// Clears before it sets, so a bit named in both masks ends up set.
void npc_set_flags(uint32_t self, uint32_t clear, uint32_t set) {
  st32(self + Npc::kFlags, (npc_flags(self) & ~clear) | set);
}

// The value itself, or a draw from the game's seed when it is below the title's "random" mark;
// the float to store. A value still on the x87 stack is tested as it is held there.
float npc_param(GuestContext& c, uint32_t ret, double value) {
  // The test is strict: a value equal to the mark, or a NaN, is kept as it is. Callers pass
  // kRandomParam (-1000) to ask for a draw; only the draw advances the game's seed.
  if (value < ldf32(guest_data::Float_30EA9C)) {
    c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
    return static_cast<float>(c.fpop());
  }
  return static_cast<float>(value);
}

// The float travels as its bit pattern because guest arguments are 32-bit words;
// InteractiveNpc_PlayAnimation casts it back. False means the animated model lacks the animation
// and the recorded animation state is unchanged.
bool npc_play(GuestContext& c, uint32_t ret, uint32_t self, uint32_t id, float value) {
  c.call_this(ret, InteractiveNpc_PlayAnimation, self, id, std::bit_cast<uint32_t>(value));
  return c.al() != 0;
}

void npc_delta(GuestContext& c, uint32_t ret, uint32_t self, uint32_t param) {
  c.icall_this(ret, guest_addr::GameObject_ApplyModelDeltaFull, self, param);
}

// The wrapped angle comes back on the x87 stack and must be popped here, or the stack would stay
// one entry too deep for the next user.
double npc_wrap(GuestContext& c, uint32_t ret, float a) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, a);
  return c.fpop();
}

// Writes AL only, so a caller must test the byte and not the whole of EAX.
void npc_bool(GuestContext& c, bool v) { c.set_al(v ? 1 : 0); }

}  // namespace

// Builds the base object first, then stores the NPC's own vtable over the one the base left, and
// does the same for the parameter block embedded at kParams. The unwind state becomes 0 only once
// the base exists, so a failure after that point knows there is a base to undo.
GUEST_FUNCTION(0x8FD80, InteractiveNpc_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::InteractiveNpc_Construct_Unwind);
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  guest_eh_set_state(eh, 0);
  st32(self, guest_data::InteractiveNpc_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlockEx_Construct, self + Npc::kParams);
  st32(self + Npc::kParams, guest_data::NpcParamBlock_vtable);
  // Zero is the resting value of these fields: no model mode, no animation recorded or queued, no
  // marker, companion or held item, and no flags set.
  for (uint32_t off : {Npc::kMode, Npc::kModelType, Npc::kModeId, Npc::kAreaId, Npc::kFlags, Npc::kBearing, Npc::kAnim,
                       Npc::kQueuedAnim, Npc::kAnimParam, Npc::kMarker, Npc::kCompanion, Npc::kHold, Npc::kHeldItem,
                       Npc::kAreaRef}) {
    st32(self + off, 0);
  }
  // Distance does not start at 0, since 0 would read as the active character standing on the NPC.
  stf32(self + Npc::kDistance, Npc::kConstructDistance);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

// Puts the NPC's vtable back before the base destructor runs, then jumps instead of calling, so
// the base destructor returns straight to the caller with the same object in ECX.
GUEST_FUNCTION(0x8ECB0, InteractiveNpc_Destruct) {
  st32(c.g_ecx, guest_data::InteractiveNpc_vtable);
  c.ijump(guest_addr::GameObject_Destruct);
}

GUEST_FUNCTION(0x8EE50, InteractiveNpc_DeletingDestruct) { deleting_dtor(c, site, InteractiveNpc_Destruct); }

// Makes a separate parameter block of the same kind as the embedded one. Its 308 bytes match the
// gap in the NPC's layout: kParams 1080 + 308 = 1388, where kMarker begins. If the allocation
// yields 0, construction is skipped and 0 is returned, so callers must check.
GUEST_FUNCTION(0x8F170, NpcParamBlock_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::NpcParamBlock_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Npc::kParamBlockSize, 0u);
  uint32_t block = c.g_eax;
  guest_eh_set_state(eh, 0);
  if (block != 0) {
    c.icall_this(site(2), guest_addr::ObjectParamBlockEx_Construct, block);
    st32(block, guest_data::NpcParamBlock_vtable);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x8EE30, InteractiveNpc_GetTypeDescriptorA) {
  c.g_eax = guest_data::InteractiveNpc_TypeDescriptorA_Record;
  c.ret(0);
}

GUEST_FUNCTION(0x8EE40, InteractiveNpc_GetTypeDescriptorB) {
  c.g_eax = guest_data::InteractiveNpc_TypeDescriptorB_Record;
  c.ret(0);
}

// Only records the id. The next successful InteractiveNpc_PlayAnimation resets the field to 0, so
// a queued id does not outlive a newly started animation. The id is also handed back in EAX.
GUEST_FUNCTION(0x8ED30, InteractiveNpc_SetQueuedAnim) {
  st32(c.g_ecx + Npc::kQueuedAnim, c.arg(0));
  c.g_eax = c.arg(0);
  c.ret(4);
}

GUEST_ENTRY(0x90700, InteractiveNpc_SetQueuedAnim_Entry90700, InteractiveNpc_SetQueuedAnim);

// Looks at kHiddenB alone; InteractiveNpc_Show moves it together with kHiddenA. The one stack
// argument is not read but must still be popped.
GUEST_FUNCTION(0x8ED40, InteractiveNpc_IsShown) {
  npc_bool(c, (npc_flags(c.g_ecx) & NpcFlags::kHiddenB) == 0);
  c.ret(4);
}

GUEST_FUNCTION(0x8ED50, InteractiveNpc_AcceptsMessageFlags) {
  constexpr uint32_t kNeverBit = 0x400000, kAccepted = 0x38F;
  uint32_t flags = c.arg(0);
  // All three tests must pass. The accepted mask covers bits 0 to 3 and 7 to 9, so 0x1 is
  // accepted, 0x10 is refused for matching nothing, and 0x400001 is refused because of the
  // excluded bit.
  bool ok = (flags & kNeverBit) == 0 && (npc_flags(c.g_ecx) & NpcFlags::kHiddenB) == 0 && (flags & kAccepted) != 0;
  npc_bool(c, ok);
  c.ret(4);
}

GUEST_FUNCTION(0x8ED80, InteractiveNpc_AlwaysTrue) {
  npc_bool(c, true);
  c.ret(4);
}

// Raises a flag and starts nothing; InteractiveNpc_StartPendingInteraction later consumes it.
// Several requests made before then count as one.
GUEST_FUNCTION(0x8EDA0, InteractiveNpc_RequestInteraction) {
  npc_set_flags(c.g_ecx, 0, NpcFlags::kInteractPending);
  c.g_eax = 1;
  c.ret(4);
}

// Also true during an eased turn, because InteractiveNpc_TurnTowards records kAnimTurn itself when
// the model cannot play it.
GUEST_FUNCTION(0x8EDC0, InteractiveNpc_IsTurning) {
  npc_bool(c, ld32(c.g_ecx + Npc::kAnim) == Npc::kAnimTurn);
  c.ret(0);
}

// The kBusy flag counts on its own, whatever animation is recorded.
GUEST_FUNCTION(0x8EDD0, InteractiveNpc_IsBusy) {
  uint32_t anim = ld32(c.g_ecx + Npc::kAnim);
  npc_bool(c, anim == Npc::kAnimBusy || anim == Npc::kAnim03 || (npc_flags(c.g_ecx) & NpcFlags::kBusy) != 0);
  c.ret(0);
}

// Compares the id as recorded, after any substitution: under kAltSet a request for kAnim29 is
// stored as kAnimAlt29, which does not match here.
GUEST_FUNCTION(0x8EE00, InteractiveNpc_IsAnim29) {
  npc_bool(c, ld32(c.g_ecx + Npc::kAnim) == Npc::kAnim29);
  c.ret(0);
}

GUEST_FUNCTION(0x8EE10, InteractiveNpc_GetAnimEnded) {
  c.set_al(ld8(c.g_ecx + Npc::kAnimEnded));
  c.ret(0);
}

// Reports the flag that InteractiveNpc_RequestText raises, as a full 0 or 1 in EAX.
GUEST_FUNCTION(0x8EE20, InteractiveNpc_HasScreenRequest) {
  c.g_eax = (npc_flags(c.g_ecx) & NpcFlags::kAwaitAnswer) != 0 ? 1u : 0u;
  c.ret(0);
}

// 3 ready; 4 while the object's slot 119 held it within the last nine queries.
GUEST_FUNCTION(0x8ECC0, InteractiveNpc_QueryReadyState) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t s = 0;
  // Without a node there is no state to ask for: 0, as an unanswered call gives.
  if (node != 0) {
    c.vcall(site(1), node, NpcNode::kSlotReady);
    s = c.g_eax;
  }
  // Only the node's state 3 is refined further. Other states pass through unchanged, and the
  // countdown does not move while they last.
  if (s == 3) {
    c.vcall(site(2), self, Npc::kSlotReady);
    bool held = c.al() != 0;
    // A held query sets 10 and the decrement below leaves 9, answering 4. Later queries that are
    // not held count 8, 7 and so on to 1, still answering 4; the ninth reaches 0 and answers 3.
    if (held) st32(self + Npc::kHold, 10);
    int32_t hold = static_cast<int32_t>(ld32(self + Npc::kHold));
    if (hold > 0) st32(self + Npc::kHold, static_cast<uint32_t>(hold - 1));
    s = (static_cast<int32_t>(ld32(self + Npc::kHold)) <= 0 && !held) ? 3u : 4u;
  }
  c.g_eax = s;
  c.ret(0);
}

// AL = 1 when the animation was recorded; 0 when the animated model lacks it.
GUEST_FUNCTION(0x8F3E0, InteractiveNpc_PlayAnimation) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  float value = std::bit_cast<float>(c.arg(1));
  // Substitution comes before the model check, so the model is asked about the id that will really
  // play and kAnim records that id. Ids already in the alternative set match none of these cases,
  // so replaying a recorded one is stable.
  if ((npc_flags(self) & NpcFlags::kAltSet) != 0) {
    if (id == Npc::kAnimIdle) {
      id = Npc::kAnimAltIdle;
    } else if (id == Npc::kAnim2A) {
      id = Npc::kAnimAlt2A;
    } else if (id == Npc::kAnim29) {
      id = Npc::kAnimAlt29;
    } else if (id == Npc::kAnimInteract) {
      id = Npc::kAnimAltInteract;
    }
  }
  if (ld32(self + Npc::kMode) == Npc::kModeAnimated) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    uint32_t head = scene != 0 ? ld32(scene + SceneObject::kAttachHead) : 0;
    if (head != 0) {
      // The list head points at the node inside the item, 4 bytes in, so a head of 0x1004 means an
      // item at 0x1000. With no scene object or an empty list there is nothing to ask and the
      // request goes ahead.
      c.icall_this(site(1), guest_addr::ResourceObj_HasEntry140, head - NpcAttachedItem::kNode, id);
      // Leaves before any write: the old animation, parameter and queued id survive, and no random
      // number is drawn.
      if (c.al() == 0) {
        c.ret(8);
        return;
      }
    }
    c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, id);
    stf32(self + Npc::kAnimParam, npc_param(c, site(3), value));
    // Takes the address of the field, so the parameter has to be stored before this call.
    c.icall_this(site(4), guest_addr::GameObject_SetModelEntryValue, self, self + Npc::kAnimParam, 0u);
  } else {
    // Without an animated model the request is only recorded, so state tests on kAnim still work.
    stf32(self + Npc::kAnimParam, npc_param(c, site(5), value));
  }
  st32(self + Npc::kAnim, id);
  st32(self + Npc::kQueuedAnim, 0);
  c.set_al(1);
  c.ret(8);
}

// Stores the parameter only; unlike InteractiveNpc_PlayAnimation it does not hand it to the model.
GUEST_FUNCTION(0x8EF20, InteractiveNpc_SetAnimParam) {
  uint32_t self = c.g_ecx;
  float v = npc_param(c, site(1), std::bit_cast<float>(c.arg(0)));
  stf32(self + Npc::kAnimParam, v);
  c.ret(4);
}

// Keeps the recorded animation and changes only its parameter, once the ended byte is set.
GUEST_FUNCTION(0x8F2D0, InteractiveNpc_RerollAnimParamOnEnd) {
  uint32_t self = c.g_ecx;
  if (ld8(self + Npc::kAnimEnded) != 0) {
    c.icall_this(site(1), guest_addr::Random_Float, guest_data::GameRandomSeed);
    stf32(self + Npc::kAnimParam, static_cast<float>(c.fpop()));
  }
  c.ret(0);
}

GUEST_FUNCTION(0x8F4E0, InteractiveNpc_StartPendingInteraction) {
  uint32_t self = c.g_ecx;
  if ((npc_flags(self) & NpcFlags::kInteractPending) == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // Cleared before playing, so the request is used up even if the model lacks the animation.
  npc_set_flags(self, NpcFlags::kInteractPending, 0);
  // AL is left as the play set it and becomes this function's answer.
  npc_play(c, site(1), self, Npc::kAnimInteract, Npc::kRandomParam);
  c.ret(0);
}

GUEST_FUNCTION(0x8FC30, InteractiveNpc_TurnTowards) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The target is kept even when no turn follows, since InteractiveNpc_StepTowardsTarget steers by
  // the same field.
  GuestVec4{self + Npc::kTurnTarget}.copy_from(GuestVec4{p});
  // The offset to the point stays on the x87 stack into the arctangent.
  double dx = c.fprec_sub(ldf32(p + Vec4::kX), ldf32(scene + SceneNode::kPosition + Vec4::kX));
  double dz = c.fprec_sub(ldf32(p + Vec4::kZ), ldf32(scene + SceneNode::kPosition + Vec4::kZ));
  // Adding pi reverses the direction to match the yaw convention; InteractiveNpc_StepTowardsTarget
  // gets the same heading by subtracting the positions the other way round.
  double a = c.fprec_add(x87_step::fpatan(c, dx, dz), ldf32(guest_data::FloatPi));
  a = c.fprec_sub(a, ldf32(scene + SceneNode::kRotation + Vec4::kY));
  double rel = npc_wrap(c, site(1), static_cast<float>(a));
  // The parameter grades the turn, its sign giving the side: a relative angle of 1.0 lies between
  // pi/4 and 3pi/4 and gives 1, 2.5 gives 2, and 0.5 leaves 0, meaning no turn is started.
  float v = 0.0f;
  if (rel < ldf32(guest_data::FloatZero)) {
    if (rel <= ldf32(guest_data::Float_311514)) {
      v = -2.0f;
    } else if (rel <= ldf32(guest_data::FloatMinusQuarterPi)) {
      v = -1.0f;
    }
  } else if (rel >= ldf32(guest_data::FloatThreeQuarterPi)) {
    v = 2.0f;
  } else if (rel >= ldf32(guest_data::FloatQuarterPi)) {
    v = 1.0f;
  }
  // When the model refuses the turn animation, the state is recorded by hand and kEaseTurn tells
  // InteractiveNpc_StepTurn to rotate the node itself.
  if (v != 0.0f && !npc_play(c, site(2), self, Npc::kAnimTurn, v)) {
    st32(self + Npc::kAnim, Npc::kAnimTurn);
    npc_set_flags(self, 0, NpcFlags::kEaseTurn);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x8FAE0, InteractiveNpc_StepTurn) {
  uint32_t self = c.g_ecx;
  if ((npc_flags(self) & NpcFlags::kEaseTurn) == 0) {
    npc_delta(c, site(1), self, 4);
    npc_delta(c, site(2), self, 1);
  } else {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    double yaw = ldf32(scene + SceneNode::kRotation + Vec4::kY);
    // Wrapping the difference takes the short way round: yaw 3.0 and bearing -3.0 differ by -6.0,
    // which wraps to about 0.28.
    double rel = npc_wrap(c, site(3), static_cast<float>(c.fprec_sub(ldf32(self + Npc::kBearing), yaw)));
    // Each step closes a tenth of what remains, so from yaw 0 towards bearing 1.0 it goes 0.1,
    // then 0.19, slowing as it nears.
    double v = c.fprec_add(yaw, c.fprec_mul(rel, ldf32(guest_data::FloatTenth)));
    stf32(scene + SceneNode::kRotation + Vec4::kY, static_cast<float>(v));
    // The yaw was written directly, so the node's world data must be marked stale.
    st8(scene + SceneNode::kWorldValid, 0);
  }
  if (ld8(self + Npc::kAnimEnded) != 0) npc_play(c, site(4), self, Npc::kAnimIdle, Npc::kRandomParam);
  c.ret(0);
}

GUEST_FUNCTION(0x8FB60, InteractiveNpc_StepThenAnim03) {
  uint32_t self = c.g_ecx;
  npc_delta(c, site(1), self, 4);
  if (ld8(self + Npc::kAnimEnded) != 0) npc_play(c, site(2), self, Npc::kAnim03, 1.0f);
  c.ret(0);
}

GUEST_FUNCTION(0x8FB90, InteractiveNpc_StepThenIdle) {
  uint32_t self = c.g_ecx;
  npc_delta(c, site(1), self, 4);
  if (ld8(self + Npc::kAnimEnded) != 0) npc_play(c, site(2), self, Npc::kAnimIdle, Npc::kRandomParam);
  c.ret(0);
}

GUEST_FUNCTION(0x8FBC0, InteractiveNpc_ChooseIdleOnEnd) {
  uint32_t self = c.g_ecx;
  if (ld8(self + Npc::kAnimEnded) != 0) {
    // The parameter of the animation that just ended makes the choice: 0.3 picks kAnim2A, 0.7
    // picks kAnimIdle. The new play draws a fresh parameter, which decides the next round.
    bool low = ldf32(self + Npc::kAnimParam) < ldf32(guest_data::FloatHalf);
    npc_play(c, site(1), self, low ? Npc::kAnim2A : Npc::kAnimIdle, Npc::kRandomParam);
  }
  c.ret(0);
}

// Applies the model's motion, steers by the heading to kTurnTarget and reports arrival. The order
// matters: the heading is taken after the first delta, and the steering parameter is stored before
// the second.
GUEST_FUNCTION(0x8F2F0, InteractiveNpc_StepTowardsTarget) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t t = self + Npc::kTurnTarget;
  npc_delta(c, site(1), self, 4);
  double a = x87_step::fpatan(
      c, c.fprec_sub(ldf32(scene + SceneNode::kPosition + Vec4::kX), ldf32(t + Vec4::kX)),
      c.fprec_sub(ldf32(scene + SceneNode::kPosition + Vec4::kZ), ldf32(t + Vec4::kZ)));
  double rel = npc_wrap(c, site(2),
                        static_cast<float>(c.fprec_sub(a, ldf32(scene + SceneNode::kRotation + Vec4::kY))));
  // The parameter is tested against the random mark as the x87 holds it, then stored.
  double b = c.fprec_add(c.fprec_mul(rel, ldf32(guest_data::Float_30EAA4)), ldf32(guest_data::FloatOne));
  stf32(self + Npc::kAnimParam, npc_param(c, site(3), b));
  npc_delta(c, site(4), self, 1);
  // Measured afresh, as the delta just applied may have moved the node. Height is ignored.
  double dx = c.fprec_sub(ldf32(scene + SceneNode::kPosition + Vec4::kX), ldf32(t + Vec4::kX));
  double dz = c.fprec_sub(ldf32(scene + SceneNode::kPosition + Vec4::kZ), ldf32(t + Vec4::kZ));
  double s = c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dz, dz));
  // The sign test keeps a negative value out of the square root. Offsets of 1.2 and 1.5 give 3.69,
  // whose root of about 1.92 is within 2.
  bool at = s < ldf32(guest_data::FloatZero) || c.fprec_sqrt(s) < ldf32(guest_data::FloatTwo);
  if (at) {
    // The flag makes the event fire once per arrival; leaving the radius clears it, so coming back
    // fires again.
    if ((npc_flags(self) & NpcFlags::kAtTarget) == 0) {
      npc_set_flags(self, 0, NpcFlags::kAtTarget);
      uint32_t member = ld32(self + GameObject::kWord860);
      if (member != 0) c.icall_this(site(5), guest_addr::ScriptMachine_StartEvent, member, Npc::kEventAtTarget);
    }
  } else {
    npc_set_flags(self, NpcFlags::kAtTarget, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x8FC00, InteractiveNpc_SetVisible) {
  uint32_t self = c.g_ecx;
  uint32_t show = c.arg(0);
  // Replays the recorded animation with parameter 0 before the attachments are switched on. Hiding
  // leaves the animation state alone, and neither direction touches the hidden flags.
  if (show != 0) npc_play(c, site(1), self, ld32(self + Npc::kAnim), 0.0f);
  c.icall_this(site(2), guest_addr::GameObject_SetAttachmentsActive, self, show);
  c.ret(4);
}

