// The timed switch: creator, state queries, set-up, model variant by state, the state change with
// its effect, the trigger that reports to the set, and the sway while not off. The creator runs
// inside the compiler's exception frame in the title; no document gives its handler, so the frame
// stays out.
#include "title/game/objects_2/timed_switch.h"

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// Goes through the emulated FSIN and not the C library, so the result is the one that step gives.
// The push and pop balance, which leaves the x87 stack as it was.
double timed_switch_sin(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fsin(c);
  return c.fpop();
}

double timed_switch_cos(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fcos(c);
  return c.fpop();
}

// Copies one id from the record unless it equals the none value. The field then keeps what it
// held, normally the default stored by TimedSwitch_Create.
void timed_switch_load_id(uint32_t self, uint32_t record, uint32_t field, uint32_t from, uint32_t none) {
  uint32_t id = ld32(record + from);
  if (id != none) st32(self + field, id);
}

}  // namespace

// Allocates and constructs a switch and gives it default ids. State and set are not written here;
// TimedSwitch_Setup does that, so it has to run before they are read.
GUEST_FUNCTION(0x4B160, TimedSwitch_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TimedSwitch::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    // Stored after the base constructor has run, so the switch's own table is the one that stays.
    st32(block, guest_data::TimedSwitch_vtable);
    st32(block + TimedSwitch::kVariantOff, TimedSwitch::kDefaultVariantOff);
    st32(block + TimedSwitch::kVariantOn, TimedSwitch::kDefaultVariantOn);
    st32(block + TimedSwitch::kEffectShow, TimedSwitch::kDefaultEffectShow);
    st32(block + TimedSwitch::kEffectHide, TimedSwitch::kDefaultEffectHide);
  }
  // A failed allocation skips the construction and comes back as 0.
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x4B200, TimedSwitch_Create_Entry4B200, TimedSwitch_Create);

// (mask), pops 4; AL = shown and the mask's low byte has bit 7 or bit 3.
GUEST_FUNCTION(0x49610, TimedSwitch_MatchesMask) {
  // States 1 (off) and 2 (on) both count as shown; only 0 is hidden.
  bool shown = ld32(c.g_ecx + TimedSwitch::kState) != 0;
  c.set_al(shown && (c.arg(0) & TimedSwitch::kMaskBits) != 0 ? 1 : 0);
  c.ret(4);
}

// (word, not read), pops 4; AL = shown.
GUEST_FUNCTION(0x49630, TimedSwitch_InRunningSet) {
  c.set_al(ld32(c.g_ecx + TimedSwitch::kState) != 0 ? 1 : 0);
  c.ret(4);
}

// Replaces the creator's default ids with those of the record. Without a record the defaults stay,
// and each id is decided separately, so a record may override just some of them.
GUEST_FUNCTION(0x49D80, TimedSwitch_LoadIds) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record != 0) {
    timed_switch_load_id(self, record, TimedSwitch::kEffectShow, TimedSwitch::kRecordEffectShow, TimedSwitch::kNoEffect);
    timed_switch_load_id(self, record, TimedSwitch::kEffectHide, TimedSwitch::kRecordEffectHide, TimedSwitch::kNoEffect);
    timed_switch_load_id(self, record, TimedSwitch::kVariantOff, TimedSwitch::kRecordVariantOff, TimedSwitch::kNoVariant);
    timed_switch_load_id(self, record, TimedSwitch::kVariantOn, TimedSwitch::kRecordVariantOn, TimedSwitch::kNoVariant);
  }
  c.ret(0);
}

// Shows the model of the state's variant, or hides it in state 0.
GUEST_FUNCTION(0x4AA00, TimedSwitch_ApplyState) {
  uint32_t self = c.g_ecx;
  uint32_t item = object_interface_model_item(self);
  // Without a model item there is nothing to show or hide. The state field keeps its value, and a
  // later call can apply it.
  if (item == 0) return c.ret(0);
  uint32_t state = ld32(self + TimedSwitch::kState);
  if (state == 0) {
    // Clears only the shown bit; the item's other flags in the byte must survive.
    st8(item + TimedSwitch::kItemFlags, ld8(item + TimedSwitch::kItemFlags) & ~Objects2Scene::kShown);
  } else if (state == 1 || state == 2) {
    st8(item + TimedSwitch::kItemFlags, ld8(item + TimedSwitch::kItemFlags) | Objects2Scene::kShown);
    st8(item + TimedSwitch::kItemWorldValid, 0);
    // State 1 takes the off variant and state 2 the on variant. A state above 2 reaches neither
    // branch and leaves the model as it is.
    uint32_t variant = ld32(self + (state == 1 ? TimedSwitch::kVariantOff : TimedSwitch::kVariantOn));
    c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, TimedSwitch::kModelType);
    // The table entry is taken straight from EAX, so no other guest call may come between the
    // lookup and this one.
    c.vcall(site(2), item, TimedSwitch::kSlotItemInit, c.g_eax, variant);
  }
  c.ret(0);
}

// (state, spawn effect), pops 8.
GUEST_FUNCTION(0x4AAD0, TimedSwitch_SetState) {
  uint32_t self = c.g_ecx;
  uint32_t state = c.arg(0);
  uint32_t spawn = c.arg(1);
  // The state must be stored first, because TimedSwitch_ApplyState reads it from the object and
  // takes no argument for it.
  st32(self + TimedSwitch::kState, state);
  c.call_this(site(1), TimedSwitch_ApplyState, self);
  // Only the low byte counts as the flag: 0x100 spawns nothing, 0x101 does.
  if ((spawn & 0xFFu) != 0) {
    // Chosen by the new state: going to 0 plays the hide effect, 1 and 2 both play the show
    // effect. The effect is created at the scene object's position, passed as four raw words.
    uint32_t effect = ld32(self + (state == 0 ? TimedSwitch::kEffectHide : TimedSwitch::kEffectShow));
    uint32_t p = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
    c.icall_cdecl(site(2), guest_addr::CreateTypedObject, TimedSwitch::kEffectPackage, effect, ld32(p + Vec4::kX),
                  ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), 0u, 0u, 0u, 0u, 0u, Objects2::kOneBits);
  }
  c.ret(8);
}

// (word, not read), pops 4; EAX = 0. While off, reports itself to its set and takes the answer.
GUEST_FUNCTION(0x4AA70, TimedSwitch_Trigger) {
  uint32_t self = c.g_ecx;
  // Only an off switch reacts, so a repeated trigger changes nothing once the state is 2.
  if (ld32(self + TimedSwitch::kState) == 1) {
    // The set is looked up by its id on each trigger. If it isn't found, the state and the model
    // stay as they are.
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(self + TimedSwitch::kSet), 0u);
    uint32_t set = c.g_eax;
    if (set != 0) {
      uint32_t serial = ld32(self + RegisteredObject::kSerialId);
      // The switch reports first and asks second, so the state it stores is the set's answer after
      // that report.
      c.icall_this(site(2), guest_addr::TimedSwitchSet_SetSwitch, set, serial);
      c.icall_this(site(3), guest_addr::TimedSwitchSet_GetSwitchState, set, serial);
      st32(self + TimedSwitch::kState, c.g_eax);
      c.call_this(site(4), TimedSwitch_ApplyState, self);
    }
  }
  c.g_eax = 0;
  c.ret(4);
}

// EAX = 2.
GUEST_FUNCTION(0x4AF00, TimedSwitch_Setup) {
  uint32_t self = c.g_ecx;
  // Cleared first, so a switch without a set ends up hidden and with set id 0.
  st32(self + TimedSwitch::kSet, 0);
  st32(self + TimedSwitch::kState, 0);
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
  uint32_t set = c.g_eax;
  if (set != 0) {
    uint32_t state = 0;
    // Only the low byte of the mode word is tested here. If none of the mask's bits is set, the
    // state stays 0 and the slot isn't looked up.
    uint32_t word = ld8(set + TimedSwitchSet::kModeWord);
    if ((word & TimedSwitchSet::kModeMask) != 0) {
      c.icall_this(site(2), guest_addr::TimedSwitchSet_FindSlot, set, ld32(self + RegisteredObject::kSerialId));
      uint32_t s = c.g_eax;
      // A slot number outside the table counts as not found and leaves the state at 0, which also
      // keeps the shift below to valid slots.
      if (s < TimedSwitchSet::kSlots) {
        // Each slot has its own bit, counted from kFirstBit: slot 2 tests bit kFirstBit + 2. A set
        // bit gives state 2, a clear one state 1.
        state = (ld32(set + TimedSwitchSet::kModeWord) & (1u << (s + TimedSwitchSet::kFirstBit))) != 0 ? 2 : 1;
      }
    }
    st32(self + TimedSwitch::kState, state);
    // Keeps the set's id and not its address; TimedSwitch_Trigger turns the id back into an
    // object.
    st32(self + TimedSwitch::kSet, ld32(set + RegisteredObject::kSerialId));
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
    // The ids must be loaded before the model is attached, since the next call reads the off
    // variant from the object.
    c.call_this(site(4), TimedSwitch_LoadIds, self);
    c.icall_this(site(5), guest_addr::GameObject_AttachModelResource, self, ld32(self + TimedSwitch::kVariantOff),
                 TimedSwitch::kModelType, 0u, 0u, 1u);
    // The model is attached as the off variant whatever the state, so this call is what hides it
    // in state 0 or swaps it in state 2.
    c.call_this(site(6), TimedSwitch_ApplyState, self);
  }
  c.icall_this(site(7), guest_addr::GameObject_SetFlags, self, 1u);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2: while not off, the switch sways and bobs with the frame counter.
GUEST_FUNCTION(0x49DD0, TimedSwitch_Update) {
  uint32_t self = c.g_ecx;
  // State 0 takes this path as well as state 2, as only 1 is left out.
  if (ld32(self + TimedSwitch::kState) != 1) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    GuestVec4 p{scene + SceneObjectApi::kPosition};
    // The sines of z and x give each place its own shift in time, up to 200 frames either way
    // after the factor of 100, so switches in different places don't move in step. Height is left
    // out, so the bob below doesn't change the shift.
    double sum = c.fprec_add(timed_switch_sin(c, p.get(2)), timed_switch_sin(c, p.get(0)));
    double v = c.fprec(static_cast<double>(ldf32(guest_data::FloatHundred)) * sum);
    // The counter is converted as unsigned, so values from 0x80000000 upwards don't turn negative.
    double frames = x87_step::fild_unsigned(c, ld32(guest_data::FrameCounter));
    double t = c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2F0AA4)), c.fprec_add(frames, v));
    double sin_t = timed_switch_sin(c, t);
    {
      // The vector lives in guest stack space because the callee takes its address; the inner
      // block gives that space back once the call is done.
      GuestLocal turn(c, 16);
      GuestVec4 tv{turn.addr()};
      tv.set(0, static_cast<float>(
                    c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2FCE60)), sin_t)));
      tv.set(1, 0.0f);
      double half_t = c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) * t);
      // The z part runs on half of t, so it takes two full swings of the x part to repeat.
      tv.set(2, static_cast<float>(c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2F3880)),
                                               timed_switch_cos(c, half_t))));
      tv.set(3, 0.0f);
      c.icall_this(site(1), guest_addr::SceneObject_AddVector216, scene, turn.addr());
    }
    // Each product and the sum are rounded as the control word asks, and only the store into the
    // position narrows to a float. Merging steps could change the last bits.
    double bob = c.fprec(c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2F7768)), sin_t) +
                         c.fprec(static_cast<double>(ldf32(guest_data::FloatHundredth)) * t));
    p.set(1, static_cast<float>(c.fprec(static_cast<double>(p.get(1)) + bob)));
    // The height was changed directly in memory, so the world-valid byte has to be cleared after
    // it.
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}
