// The game-side sound calls: small forwarders to the sound queue named by SoundQueueObject (the
// starts test it; the others rely on sound running), the level ramp toward a requested
// percentage, the bank stack of an owner object, and three small routines of the same range.
#include "title/engine/sound/queue/sound_calls.h"

#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace {

uint32_t sound_queue_object() { return ld32(guest_data::SoundQueueObject); }

}  // namespace

// A virtual slot of a game class: counts the hold counter down, then answers 0 through the
// shared default.
GUEST_FUNCTION(0x154290, Sound_HoldCountTick) {
  uint32_t hold = ld32(guest_data::SoundHoldCounter);
  if (hold != 0) st32(guest_data::SoundHoldCounter, hold - 1);
  c.ijump(guest_addr::RegisteredObject_DefaultFalse);
}

// this = a SoundLevelRequest (percent): the lowest request of a frame wins.
GUEST_FUNCTION(0x1542B0, SoundLevelRequest_Lower) {
  uint32_t percent = c.arg(0);
  uint32_t r = c.g_ecx;
  if (percent <= static_cast<uint32_t>(SoundLevelRequest::kFull) &&
      static_cast<int32_t>(percent) < lds32(r + SoundLevelRequest::kPercent))
    st32(r + SoundLevelRequest::kPercent, percent);
  c.ret(4);
}

GUEST_FUNCTION(0x1542D0, TaskNode_RestoreVtable) {
  st32(c.g_ecx, guest_data::TaskNode_vtable);
  c.ret(0);
}

// cdecl (id).
GUEST_FUNCTION(0x1542E0, Sound_Start) {
  uint32_t queue = sound_queue_object();
  if (queue != 0) c.icall_this(site(1), guest_addr::SoundQueue_Start, queue, c.arg(0));
  c.ret(0);
}

// this = an owner list (id, object): a start at the object's position. AL = an item came back.
GUEST_FUNCTION(0x154300, Sound_StartOnListAtObject) {
  uint32_t list = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t object = c.arg(1);
  uint32_t item = 0;
  {
    GuestLocal zero(c, SoundCalls::kZeroVectorBytes);
    guest_fill(zero.addr(), 0, SoundCalls::kZeroVectorBytes);
    if (object != 0) {
      c.icall_this(site(1), guest_addr::SoundQueue_StartOnList, list, id,
                   object + SceneNode::kPosition, zero.addr(), 0xFFFFFFFFu, 0u);
      item = c.g_eax;
    }
  }
  c.set_al(item != 0 ? 1 : 0);
  c.ret(8);
}

// cdecl (id, object). AL = started.
GUEST_FUNCTION(0x154350, Sound_StartAtObject) {
  uint32_t id = c.arg(0);
  uint32_t object = c.arg(1);
  uint32_t queue = sound_queue_object();
  bool started = false;
  {
    GuestLocal zero(c, SoundCalls::kZeroVectorBytes);
    guest_fill(zero.addr(), 0, SoundCalls::kZeroVectorBytes);
    if (object != 0 && queue != 0) {
      c.icall_this(site(1), guest_addr::SoundQueue_StartAt, queue, id,
                   object + SceneNode::kPosition, zero.addr(), 0xFFFFFFFFu, 0u);
      started = c.al() != 0;
    }
  }
  c.set_al(started ? 1 : 0);
  c.ret(0);
}

// this = an owner list (id, position). AL = an item came back.
GUEST_FUNCTION(0x1543B0, Sound_StartOnListAtPoint) {
  uint32_t list = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t position = c.arg(1);
  uint32_t item = 0;
  {
    GuestLocal zero(c, SoundCalls::kZeroVectorBytes);
    guest_fill(zero.addr(), 0, SoundCalls::kZeroVectorBytes);
    c.icall_this(site(1), guest_addr::SoundQueue_StartOnList, list, id, position, zero.addr(),
                 0xFFFFFFFFu, 0u);
    item = c.g_eax;
  }
  c.set_al(item != 0 ? 1 : 0);
  c.ret(8);
}

// cdecl (id, position). AL = started.
GUEST_FUNCTION(0x154400, Sound_StartAtPoint) {
  uint32_t id = c.arg(0);
  uint32_t position = c.arg(1);
  uint32_t queue = sound_queue_object();
  bool started = false;
  {
    GuestLocal zero(c, SoundCalls::kZeroVectorBytes);
    guest_fill(zero.addr(), 0, SoundCalls::kZeroVectorBytes);
    if (queue != 0) {
      c.icall_this(site(1), guest_addr::SoundQueue_StartAt, queue, id, position, zero.addr(),
                   0xFFFFFFFFu, 0u);
      started = c.al() != 0;
    }
  }
  c.set_al(started ? 1 : 0);
  c.ret(0);
}

// cdecl (id, position, vector, f32 minimum, f32 maximum, volume, value). AL = started.
GUEST_FUNCTION(0x154450, Sound_StartEx) {
  uint32_t queue = sound_queue_object();
  bool started = false;
  if (queue != 0) {
    c.icall_this(site(1), guest_addr::SoundQueue_StartEx, queue, c.arg(0), c.arg(1), c.arg(2),
                 c.arg(3), c.arg(4), c.arg(5), c.arg(6));
    started = c.al() != 0;
  }
  c.set_al(started ? 1 : 0);
  c.ret(0);
}

// this = an owner list: stops its sounds (forced) when any of them plays.
GUEST_FUNCTION(0x154490, Sound_StopList) {
  uint32_t list = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundList_IsAnyActive, list);
  if (c.al() != 0) c.icall_this(site(2), guest_addr::SoundList_Stop, list, 1u);
  c.ret(0);
}

// this = a SoundLevelRequest: the music level moves one step toward the requested percentage of
// the options' volume; the request goes back to full.
GUEST_FUNCTION(0x1544B0, SoundLevelRequest_Step) {
  uint32_t r = c.g_ecx;
  uint32_t queue = sound_queue_object();
  int32_t current = lds32(queue + SoundQueue::kCmd9Value);
  int64_t product = static_cast<int64_t>(lds32(r + SoundLevelRequest::kPercent)) *
                    lds32(guest_data::OptionsVolume);
  int32_t target = sse_cvt_to_int32(static_cast<double>(product), 0, true) / 100;
  int32_t step = lds32(r + SoundLevelRequest::kStep);
  if (current < target) {
    current += step;
    if (current > target) current = target;
  } else if (current > target) {
    current -= step;
    if (current < target) current = target;
  }
  c.icall_this(site(1), guest_addr::SoundQueue_PostCmd9, queue, static_cast<uint32_t>(current));
  st32(r + SoundLevelRequest::kPercent, SoundLevelRequest::kFull);
  c.ret(0);
}

GUEST_FUNCTION(0x154510, Sound_PostCmd10) {
  c.icall_this(site(1), guest_addr::SoundQueue_PostCmd10, sound_queue_object(), c.arg(0));
  c.ret(0);
}

GUEST_FUNCTION(0x154530, Sound_PostCmd11) {
  c.icall_this(site(1), guest_addr::SoundQueue_PostCmd11, sound_queue_object(), c.arg(0), c.arg(1));
  c.ret(0);
}

GUEST_FUNCTION(0x154550, Sound_PostCmd13) {
  c.icall_this(site(1), guest_addr::SoundQueue_PostCmd13, sound_queue_object(), c.arg(0), c.arg(1));
  c.ret(0);
}

GUEST_FUNCTION(0x154570, Sound_PostCmd12) {
  c.icall_this(site(1), guest_addr::SoundQueue_PostCmd12, sound_queue_object(), c.arg(0));
  c.ret(0);
}

GUEST_FUNCTION(0x154590, Sound_PlayStream) {
  c.icall_this(site(1), guest_addr::SoundQueue_PlayStream, sound_queue_object(), c.arg(0), c.arg(1),
               c.arg(2), c.arg(3), c.arg(4));
  c.ret(0);
}

GUEST_FUNCTION(0x1545C0, Sound_GetCmd9Value) {
  c.icall_this(site(1), guest_addr::SoundQueue_GetCmd9Value, sound_queue_object());
  c.ret(0);
}

GUEST_FUNCTION(0x1545D0, Sound_RequestBank) {
  c.icall_this(site(1), guest_addr::SoundQueue_RequestBank, sound_queue_object(), c.arg(0));
  c.ret(0);
}

// cdecl (id): the hold counter rises by 10 per unload request.
GUEST_FUNCTION(0x1545F0, Sound_PostCmd4) {
  st32(guest_data::SoundHoldCounter, ld32(guest_data::SoundHoldCounter) + SoundCalls::kHoldPerUnload);
  c.icall_this(site(1), guest_addr::SoundQueue_PostCmd4, sound_queue_object(), c.arg(0));
  c.ret(0);
}

GUEST_FUNCTION(0x154610, Sound_PostCmd8) {
  c.icall_this(site(1), guest_addr::SoundQueue_PostCmd8, sound_queue_object(), c.arg(0));
  c.ret(0);
}

GUEST_FUNCTION(0x154630, Sound_PostCmd9) {
  c.icall_this(site(1), guest_addr::SoundQueue_PostCmd9, sound_queue_object(), c.arg(0));
  c.ret(0);
}

GUEST_FUNCTION(0x154650, Sound_PostCmd31) {
  c.icall_this(site(1), guest_addr::SoundQueue_PostCmd31, sound_queue_object(), c.arg(0));
  c.ret(0);
}

GUEST_FUNCTION(0x154670, Sound_GetCmd31Value) {
  c.icall_this(site(1), guest_addr::SoundQueue_GetCmd31Value, sound_queue_object());
  c.ret(0);
}

// cdecl (a, b, c, d): the asset manager's slot 2; EAX as it answers.
GUEST_FUNCTION(0x154680, AssetManager_CallSlot2) {
  c.vcall(site(1), guest_data::AssetManager, SoundCalls::kAssetManagerSlot, c.arg(0), c.arg(1),
          c.arg(2), c.arg(3));
  c.ret(0);
}

// cdecl (value): the value every command 18 carries.
GUEST_FUNCTION(0x1546B0, Sound_SetCmd18Value) {
  c.icall_this(site(1), guest_addr::SetField76, sound_queue_object(), c.arg(0));
  c.ret(0);
}

GUEST_FUNCTION(0x1546D0, Sound_IsIdListed) {
  c.icall_this(site(1), guest_addr::SoundQueue_IsIdListed, sound_queue_object(), c.arg(0));
  c.ret(0);
}

GUEST_FUNCTION(0x1546F0, Sound_ClearPackageSlot) {
  c.icall_this(site(1), guest_addr::SoundQueue_SetPackageSlot, sound_queue_object(), 0u);
  c.ret(0);
}

// this = the owner object (id): pushes a bank and requests it; EAX = the new top's index, or -1
// (nothing done) while a prompt runs.
GUEST_FUNCTION(0x154700, SoundBankStack_Push) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  if (ld32(guest_data::RunningPromptCount) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  uint32_t count = ld32(self + SoundBankStack::kCount);
  st32(self + SoundBankStack::kIds + 4 * count, id);
  st32(self + SoundBankStack::kCount, count + 1);
  c.icall_this(site(1), guest_addr::SoundQueue_RequestBank, sound_queue_object(), id);
  c.g_eax = ld32(self + SoundBankStack::kCount) - 1;
  c.ret(4);
}

// this = the owner object: pops the top bank and asks for its unload.
GUEST_FUNCTION(0x154740, SoundBankStack_Pop) {
  uint32_t self = c.g_ecx;
  uint32_t count = ld32(self + SoundBankStack::kCount) - 1;
  st32(self + SoundBankStack::kCount, count);
  uint32_t id = ld32(self + SoundBankStack::kIds + 4 * count);
  st32(guest_data::SoundHoldCounter, ld32(guest_data::SoundHoldCounter) + SoundCalls::kHoldPerUnload);
  c.icall_this(site(1), guest_addr::SoundQueue_PostCmd4, sound_queue_object(), id);
  c.ret(4);
}
