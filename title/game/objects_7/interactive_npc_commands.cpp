// The interactive NPC's commands: its creator, the condition test of the scripts, the codes and
// flag commands, the texts, the hold on the active character, the animation commands, the
// facing test, the points of its area and showing or hiding it or its companion.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/interactive_npc.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace {

namespace Npc = InteractiveNpc;

// The top byte a text id must carry to be shown or asked.
constexpr uint32_t kTextClass = 0x28000000u;
constexpr float kTextX = 300.0f;
constexpr float kTextY = 180.0f;
constexpr uint32_t kCodeShown = 0xFFFFFFFEu;   // -2
constexpr uint32_t kCodeFinished = 0xFFFFFFF7u;  // -9
constexpr uint32_t kCodeAltOn = 11;
constexpr uint32_t kCodeAltOff = 12;
constexpr uint32_t kConditions = 10;
constexpr uint32_t kCharacterSlotHold = 126;
constexpr uint32_t kCharacterSlotLetGo = 127;

uint32_t cmd_flags(uint32_t self) { return ld32(self + Npc::kFlags); }
// Returns the new flag word, which the flag commands hand back in EAX.
uint32_t cmd_set(uint32_t self, uint32_t clear, uint32_t set) {
  uint32_t f = (cmd_flags(self) & ~clear) | set;
  st32(self + Npc::kFlags, f);
  return f;
}

bool cmd_play(GuestContext& c, uint32_t ret, uint32_t self, uint32_t id, float value) {
  c.icall_this(ret, guest_addr::InteractiveNpc_PlayAnimation, self, id, std::bit_cast<uint32_t>(value));
  return c.al() != 0;
}

// Reads AL only, which also suits callees that return a full 0 or 1 in EAX.
bool cmd_ask(GuestContext& c, uint32_t ret, uint32_t fn, uint32_t self) {
  c.icall_this(ret, fn, self);
  return c.al() != 0;
}

// The point of the area asset at index, or 0: the count compared as signed, negative indices
// refused (they would address memory before the entries).
uint32_t cmd_area_point(GuestContext& c, uint32_t ret, uint32_t self, int32_t index) {
  uint32_t id = ld32(self + Npc::kAreaId);
  if (id == 0) return 0;
  c.icall_this(ret, guest_addr::AssetManager_Find, guest_data::AssetManager, id);
  uint32_t rec = c.g_eax;
  if (rec == 0) return 0;
  if (index < 0 || !(index < static_cast<int32_t>(ld32(rec + NpcAreaAsset::kCount)))) return 0;
  uint32_t offset = ld32(rec + NpcAreaAsset::kEntries);
  // The offset counts from its own field, not from the start of the record. With an offset of 4,
  // entry 0 lies at rec + 76 + 4 = rec + 80, and entry 2 at rec + 80 + 2 * 40 = rec + 160.
  uint32_t entries = offset == 0 ? 0 : rec + NpcAreaAsset::kEntries + offset;
  return entries + static_cast<uint32_t>(index) * NpcAreaAsset::kEntrySize;
}

// Copies the three floats of the point and sets the fourth component to 0, because an entry's
// fourth word is not part of the point.
void cmd_point_vector(uint32_t out, uint32_t point) {
  GuestVec4{out}.store({{ldf32(point + Vec4::kX), ldf32(point + Vec4::kY), ldf32(point + Vec4::kZ), 0.0f}});
}

// Needs both a text-class id and an in-game screen: 0x28000012 passes, 0x29000012 does not. The
// screen is written out even on refusal, so callers must look at ok first.
void cmd_show_text_ok(GuestContext& c, uint32_t id, bool& ok, uint32_t& screen) {
  screen = ld32(guest_data::GameStateInGameScreen);
  ok = (id & 0xFF000000u) == kTextClass && screen != 0;
  (void)c;
}

}  // namespace

// Allocates and constructs an NPC, returning 0 when the allocation does. The unwind record is
// shared with NpcParamBlock_Create, which follows the same allocate-then-construct pattern.
GUEST_FUNCTION(0x904B0, InteractiveNpc_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::NpcParamBlock_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Npc::kSize, 0u);
  uint32_t self = c.g_eax;
  guest_eh_set_state(eh, 0);
  if (self != 0) {
    c.icall_this(site(2), guest_addr::InteractiveNpc_Construct, self);
    self = c.g_eax;
  }
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_ENTRY(0x90510, InteractiveNpc_Create_Entry90510, InteractiveNpc_Create);

// AL answers the condition of code -10..-1 through the title's table of test blocks.
GUEST_FUNCTION(0x90520, InteractiveNpc_TestCondition) {
  uint32_t self = c.g_ecx;
  // Shifts codes -10..-1 to 0..9. The compare is unsigned, so it rejects both sides at once: code
  // 0 becomes 10, and -11 wraps to 0xFFFFFFFF.
  uint32_t index = c.arg(0) + kConditions;
  if (index >= kConditions) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  // The table holds guest code addresses, which are matched below by their distance from the
  // function's start. The code selects a table entry, not a block directly, so the order of the
  // branches says nothing about the order of the codes.
  uint32_t target = ld32(guest_data::InteractiveNpc_TestCondition_JumpTable + 4 * index);
  uint32_t base = guest_addr::InteractiveNpc_TestCondition;
  bool answer;
  if (target == base + 0x13) {
    answer = cmd_ask(c, site(1), guest_addr::InteractiveNpc_GetAnimEnded, self);
  } else if (target == base + 0x21) {
    // Several answers are negated because the condition holds once an activity is over: no active
    // screen object, no turn, no open question.
    answer = !cmd_ask(c, site(2), guest_addr::InteractiveNpc_IsScreenObjectActive, self);
  } else if (target == base + 0x2F) {
    c.vcall(site(3), self, Npc::kSlotReady);
    answer = c.al() == 0;
  } else if (target == base + 0x40) {
    answer = !cmd_ask(c, site(4), guest_addr::InteractiveNpc_IsTurning, self);
  } else if (target == base + 0x4E) {
    answer = !cmd_ask(c, site(5), guest_addr::InteractiveNpc_IsAnim29, self);
  } else if (target == base + 0x5C) {
    // This test asks the active character, not the NPC.
    answer = cmd_ask(c, site(6), guest_addr::Character_IsNotInState61, ld32(guest_data::ActiveCharacter));
  } else if (target == base + 0x70) {
    answer = !cmd_ask(c, site(7), guest_addr::InteractiveNpc_HasScreenRequest, self);
  } else if (target == base + 0x79) {
    answer = false;
  } else {
    // A target outside the known blocks is jumped to with the argument still on the stack; it does
    // its own return, so no answer is set here.
    c.ijump(target, 4);
    return;
  }
  c.set_al(answer ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x90770, InteractiveNpc_HandleCode) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  if (code != kCodeAltOn && code != kCodeAltOff) {
    // Every code but 11 and 12 goes on to the base handler by a jump, with the object and argument
    // still in place.
    c.ijump(guest_addr::GameObject_HandleScriptEvent, 4);
    return;
  }
  if (code == kCodeAltOn) {
    cmd_set(self, 0, NpcFlags::kAltSet);
  } else {
    cmd_set(self, NpcFlags::kAltSet, 0);
  }
  // The flag acts only when an animation is requested, so the current one is replayed for the
  // change to show at once: after code 11 a recorded kAnimIdle becomes kAnimAltIdle. The parameter
  // is passed as raw bits, which is the form the callee expects.
  c.icall_this(site(1), guest_addr::InteractiveNpc_PlayAnimation, self, ld32(self + Npc::kAnim),
               ld32(self + Npc::kAnimParam));
  c.ret(4);
}

GUEST_FUNCTION(0x90900, InteractiveNpc_ShowText) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  bool ok;
  uint32_t screen;
  cmd_show_text_ok(c, id, ok, screen);
  if (ok) {
    c.icall_this(site(1), guest_addr::ScreenGroup_ShowTextKind12, screen, 0u, id, kTextX, kTextY);
    // The counter value -2 is written only when the text was really put up; a refused id leaves
    // the counter alone.
    c.icall_this(site(2), guest_addr::GameObject_SetScreenCounterValue, self, kCodeShown);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x90940, InteractiveNpc_RequestText) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  bool ok;
  uint32_t screen;
  cmd_show_text_ok(c, id, ok, screen);
  if (ok) {
    c.icall_this(site(1), guest_addr::ScreenGroup_AskQuestion, screen, id, 0u);
    // The flag is raised only if the screen took the question. InteractiveNpc_HasScreenRequest
    // then reports it, and one of the script conditions waits for it to clear.
    if (c.al() != 0) cmd_set(self, 0, NpcFlags::kAwaitAnswer);
  }
  c.ret(4);
}

// kSuppressed works as a latch that pairs hold with release: a second hold does not call the
// character again, and a release without a hold does not switch the game keys on.
GUEST_FUNCTION(0x90870, InteractiveNpc_SetPlayerHeld) {
  uint32_t self = c.g_ecx;
  uint32_t on = c.arg(0);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (on != 0) {
    // Runs on each hold request, even when the character is already held.
    c.icall_cdecl(site(1), guest_addr::FindSummonedObjectAndSetState7, 0u);
    if ((cmd_flags(self) & NpcFlags::kSuppressed) == 0) {
      cmd_set(self, 0, NpcFlags::kSuppressed);
      // The title calls the character unchecked; without one there is nobody to hold.
      if (character != 0) c.vcall(site(2), character, kCharacterSlotHold, 1u);
      st32(guest_data::GameStateInGameKeysEnabled, 0);
    }
  } else if ((cmd_flags(self) & NpcFlags::kSuppressed) != 0) {
    cmd_set(self, NpcFlags::kSuppressed, 0);
    if (character != 0) {
      // On release the move is ended before the character is let go. The character is whichever is
      // active now, looked up again and not remembered from the hold.
      c.icall_this(site(3), guest_addr::Character_EndMoveToPoint, character);
      c.vcall(site(4), character, kCharacterSlotLetGo, 1u);
    }
    // Undoes the key lock even when there is no character, matching the hold side.
    st32(guest_data::GameStateInGameKeysEnabled, 1);
  }
  c.ret(4);
}

namespace {

// Shared body of the two slot-118 commands, which differ only in the constant they pass. The last
// argument is 1 unless the NPC is in companion mode.
void cmd_slot118(GuestContext& c, uint32_t ret, uint32_t self, uint32_t arg, uint32_t constant) {
  uint32_t member = ld32(self + GameObject::kWord860);
  // The title reads the member unchecked; without one the word handed on is 0.
  uint32_t word = member != 0 ? ld32(member + NpcCommandFields::kMemberWord) : 0;
  uint32_t own = (cmd_flags(self) & NpcFlags::kCompanionMode) == 0 ? 1u : 0u;
  c.vcall(ret, self, Npc::kSlot118, word, arg, constant, own);
  // kFilterOff is raised when the slot answers yes; a no leaves the flag as it was.
  if (c.al() != 0) cmd_set(self, 0, NpcFlags::kFilterOff);
}

}  // namespace

GUEST_FUNCTION(0x909A0, InteractiveNpc_InvokeSlot118On) {
  cmd_slot118(c, site(1), c.g_ecx, c.arg(0), 1);
  c.ret(4);
}

GUEST_FUNCTION(0x909F0, InteractiveNpc_InvokeSlot118Off) {
  cmd_slot118(c, site(1), c.g_ecx, c.arg(0), 0);
  c.ret(4);
}

// Both paths return the updated flag word in EAX, not a yes or no.
GUEST_FUNCTION(0x905D0, InteractiveNpc_SetTalkMarker) {
  c.g_eax = c.arg(0) != 0 ? cmd_set(c.g_ecx, 0, NpcFlags::kTalk) : cmd_set(c.g_ecx, NpcFlags::kTalk, 0);
  c.ret(4);
}

// The sense is inverted: a non-zero argument turns interaction off, and zero allows it again.
GUEST_FUNCTION(0x90600, InteractiveNpc_SetInteractionOff) {
  c.g_eax = c.arg(0) != 0 ? cmd_set(c.g_ecx, 0, NpcFlags::kInteractionOff) : cmd_set(c.g_ecx, NpcFlags::kInteractionOff, 0);
  c.ret(4);
}

GUEST_FUNCTION(0x90690, InteractiveNpc_SetLookAtPlayer) {
  c.g_eax = c.arg(0) != 0 ? cmd_set(c.g_ecx, 0, NpcFlags::kLookAt) : cmd_set(c.g_ecx, NpcFlags::kLookAt, 0);
  c.ret(4);
}

// Marks the NPC with kRemove and reports -9 through the counter; it does no teardown of its own.
GUEST_FUNCTION(0x90730, InteractiveNpc_Finish) {
  uint32_t self = c.g_ecx;
  cmd_set(self, 0, NpcFlags::kRemove);
  c.icall_this(site(1), guest_addr::GameObject_SetScreenCounterValue, self, kCodeFinished);
  c.ret(0);
}

// Reports the same code as InteractiveNpc_Finish but raises kMarkNode instead of kRemove.
GUEST_FUNCTION(0x90750, InteractiveNpc_FinishAndMarkResourceNode) {
  uint32_t self = c.g_ecx;
  cmd_set(self, 0, NpcFlags::kMarkNode);
  c.icall_this(site(1), guest_addr::GameObject_SetScreenCounterValue, self, kCodeFinished);
  c.ret(0);
}

GUEST_FUNCTION(0x90980, InteractiveNpc_ApplySettingsByte313) {
  uint32_t settings = ld32(guest_data::SettingsBlockPointer);
  // Works in one direction only: a zero byte raises kForced, while a non-zero byte or an absent
  // settings block leaves the flag as it is.
  if (settings != 0 && ld8(settings + NpcCommandFields::kSettingsByte) == 0) cmd_set(c.g_ecx, 0, NpcFlags::kForced);
  c.ret(0);
}

// Below the distance limit the argument picks the animation. At or beyond it the animation is
// kAnim29 either way and the argument picks the parameter instead, 0 for non-zero and 1 for zero.
GUEST_FUNCTION(0x90630, InteractiveNpc_PlayIdleByDistance) {
  uint32_t self = c.g_ecx;
  uint32_t variant = c.arg(0);
  if (ldf32(self + Npc::kDistance) < ldf32(guest_data::Float_2F1A40)) {
    cmd_play(c, site(1), self, variant != 0 ? Npc::kAnim2A : Npc::kAnimIdle, 0.0f);
  } else {
    cmd_play(c, site(2), self, Npc::kAnim29, variant != 0 ? 0.0f : 1.0f);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x906C0, InteractiveNpc_PlayAnimationRandom) {
  cmd_play(c, site(1), c.g_ecx, c.arg(0), Npc::kRandomParam);
  c.ret(4);
}

// The argument is a signed count of tenths: 5 becomes 0.5 and -5 becomes -0.5. It passes through
// InteractiveNpc_SetAnimParam, so a value below the random mark turns into a draw; -10000, for
// instance, yields kRandomParam.
GUEST_FUNCTION(0x906E0, InteractiveNpc_SetAnimParamScaled) {
  uint32_t self = c.g_ecx;
  double n = static_cast<double>(static_cast<int32_t>(c.arg(0)));
  float v = static_cast<float>(c.fprec_mul(n, ldf32(guest_data::FloatTenth)));
  c.icall_this(site(1), guest_addr::InteractiveNpc_SetAnimParam, self, std::bit_cast<uint32_t>(v));
  c.ret(4);
}

GUEST_FUNCTION(0x90710, InteractiveNpc_RestartBusyAnimation) {
  uint32_t self = c.g_ecx;
  // Busy also covers kAnim03 and the kBusy flag, so an NPC in either of those is switched to
  // kAnimBusy, while an idle one is left alone.
  if (cmd_ask(c, site(1), guest_addr::InteractiveNpc_IsBusy, self)) cmd_play(c, site(2), self, Npc::kAnimBusy, 1.0f);
  c.ret(0);
}

// EAX = 1 when the NPC's yaw lies within the limit of the bearing of the active character.
GUEST_FUNCTION(0x907C0, InteractiveNpc_IsFacingPlayer) {
  uint32_t self = c.g_ecx;
  // Only the low byte of the argument counts.
  uint8_t wide = static_cast<uint8_t>(c.arg(0));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_cdecl(site(1), guest_addr::WrapAngle, ldf32(scene + SceneNode::kRotation + Vec4::kY));
  double a = c.fpop();
  c.icall_cdecl(site(2), guest_addr::WrapAngle, ldf32(self + Npc::kBearing));
  double b = c.fpop();
  // The difference needs its own wrap even though both angles are wrapped: 3.0 and -3.0 differ by
  // 6.0, but the wrapped result is about -0.28, nearly the same direction.
  c.icall_cdecl(site(3), guest_addr::WrapAngle, static_cast<float>(c.fprec_sub(a, b)));
  double d = c.fpop();
  // Non-zero selects the quarter-pi limit and zero the half-pi one. A difference of 1.0 therefore
  // counts as facing with 0 but not with 1. The limit itself is included.
  double limit = wide != 0 ? ldf32(guest_data::FloatQuarterPi) : ldf32(guest_data::FloatHalfPi);
  c.g_eax = std::fabs(d) <= limit ? 1u : 0u;
  c.ret(4);
}

GUEST_FUNCTION(0x90830, InteractiveNpc_TurnTowardsPlayer) {
  uint32_t self = c.g_ecx;
  uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
  // The title reads the character's scene object unchecked; without one there is nobody to face.
  if (cs != 0) {
    // The position is copied to a guest stack local, which must stay in scope until the call
    // returns because the callee gets its address.
    GuestLocal v(c, Vec4::kSize);
    GuestVec4{v.addr()}.copy_from(GuestVec4{cs + SceneNode::kPosition});
    c.icall_this(site(1), guest_addr::InteractiveNpc_TurnTowards, self, v.addr());
  }
  c.ret(0);
}

// Gives 0 both when the NPC has no area id and when the asset is not found. Valid indices for the
// area point commands run from 0 to this count less one.
GUEST_FUNCTION(0x90A40, InteractiveNpc_GetAreaPointCount) {
  uint32_t self = c.g_ecx;
  uint32_t id = ld32(self + Npc::kAreaId);
  uint32_t count = 0;
  if (id != 0) {
    c.icall_this(site(1), guest_addr::AssetManager_Find, guest_data::AssetManager, id);
    if (c.g_eax != 0) count = ld32(c.g_eax + NpcAreaAsset::kCount);
  }
  c.g_eax = count;
  c.ret(0);
}

GUEST_FUNCTION(0x90B20, InteractiveNpc_GetAreaPointDistance) {
  uint32_t self = c.g_ecx;
  uint32_t point = cmd_area_point(c, site(1), self, static_cast<int32_t>(c.arg(0)));
  if (point == 0) {
    // A missing point answers 0, the same as a distance too small to register.
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  {
    GuestLocal v(c, Vec4::kSize);
    cmd_point_vector(v.addr(), point);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    c.icall_cdecl(site(2), guest_addr::DistanceXZ, scene + SceneNode::kPosition, v.addr());
  }
  // The distance is still on the x87 stack after the local has gone, and is popped only now.
  double d = c.fpop();
  // Scales to hundredths and leaves the product on the x87 stack for the conversion, which cuts
  // off the fraction and returns an integer in EAX: 2.345 gives 234.
  c.fpush(static_cast<float>(c.fprec_mul(d, ldf32(guest_data::FloatHundred))));
  c.icall(site(3), guest_addr::Crt_ftol);
  c.ret(4);
}

GUEST_FUNCTION(0x90BB0, InteractiveNpc_TurnTowardsAreaPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = cmd_area_point(c, site(1), self, static_cast<int32_t>(c.arg(0)));
  // An index out of range, or an area without points to find, makes the command do nothing.
  if (point != 0) {
    GuestLocal v(c, Vec4::kSize);
    cmd_point_vector(v.addr(), point);
    c.icall_this(site(2), guest_addr::InteractiveNpc_TurnTowards, self, v.addr());
  }
  c.ret(4);
}

GUEST_FUNCTION(0x90C20, InteractiveNpc_SetTargetAreaPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = cmd_area_point(c, site(1), self, static_cast<int32_t>(c.arg(0)));
  if (point == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  // Writes the target directly and starts no turn; InteractiveNpc_StepTowardsTarget steers by this
  // field.
  cmd_point_vector(self + Npc::kTurnTarget, point);
  // A busy NPC is only given the new target and keeps its animation; otherwise kAnimBusy is
  // started.
  if (!cmd_ask(c, site(2), guest_addr::InteractiveNpc_IsBusy, self)) cmd_play(c, site(3), self, Npc::kAnimBusy, 0.0f);
  // Success means the target was set, whether or not the model could play the animation.
  c.set_al(1);
  c.ret(4);
}

GUEST_FUNCTION(0x90A60, InteractiveNpc_Show) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  // Bit 1 chooses whom the command addresses and bit 0 whether to show: 3 and 2 show and hide the
  // companion, 1 and 0 the NPC itself. The companion branch returns without touching the NPC's own
  // flags.
  if ((flags & 2) != 0) {
    uint32_t companion = ld32(self + Npc::kCompanion);
    if (companion != 0) {
      // The companion is held by serial id and looked up each time, so one that is no longer found
      // is skipped.
      c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, companion, 0u);
      uint32_t obj = c.g_eax;
      if (obj != 0) {
        c.icall_this(site(2), (flags & 1) != 0 ? guest_addr::NpcCompanionDisplay_Appear : guest_addr::NpcCompanionDisplay_Disappear,
                     obj);
      }
    }
    c.ret(4);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t head = scene != 0 ? ld32(scene + SceneObject::kAttachHead) : 0;
  if (head != 0 && head - NpcAttachedItem::kNode != 0) {
    // Sets the rate of the first attached item only: 1 when shown, 0 when hidden.
    stf32(head - NpcAttachedItem::kNode + NpcAttachedItem::kRate, (flags & 1) != 0 ? 1.0f : 0.0f);
  }
  if ((flags & 1) != 0) {
    // Both hidden flags change together. InteractiveNpc_IsShown and
    // InteractiveNpc_AcceptsMessageFlags read kHiddenB, so a hidden NPC also stops accepting
    // messages.
    cmd_set(self, NpcFlags::kHiddenA | NpcFlags::kHiddenB, 0);
  } else {
    cmd_set(self, 0, NpcFlags::kHiddenA | NpcFlags::kHiddenB);
  }
  c.icall_this(site(3), guest_addr::ScriptCmd_SetSlot120Bit, self, flags);
  c.ret(4);
}

