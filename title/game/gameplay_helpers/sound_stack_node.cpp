// The sound stack node: constructor, type-descriptor getter and creator.
#include "title/game/gameplay_helpers/sound_stack_node.h"

#include "runtime/core/guest.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"

// The order matters: TaskNode_InitFields runs on linked storage before this type's vtable goes in
// at offset 0, replacing the base one. Self is put back in eax because the call may change it, and
// SoundStackNode_Create reads it there.
GUEST_FUNCTION(0x154770, SoundStackNode_Construct) {
  uint32_t self = c.g_ecx;
  task_node_store_links(self);
  c.icall_this(site(1), guest_addr::TaskNode_InitFields, self);
  st32(self + TaskNode::kVtable, guest_data::SoundStackNode_vtable);
  // The count is in words: 16 slots fill bytes 120 to 183, ending where the depth begins.
  guest_fill32(self + SoundStackNode::kSlots, SoundStackNode::kEmptySlot, SoundStackNode::kSlotCount);
  st32(self + SoundStackNode::kDepth, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x154820, SoundStackNode_GetTypeDescriptor) {
  c.g_eax = guest_data::SoundStackNode_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x154830, SoundStackNode_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::SoundStackNode_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SoundStackNode::kSize, 0u);
  guest_eh_set_state(eh, 0);
  uint32_t node = 0;
  // A null allocation skips construction but still unlinks the frame, and the caller gets 0.
  if (c.g_eax != 0) {
    c.call_this(site(2), SoundStackNode_Construct, c.g_eax);
    node = c.g_eax;
  }
  guest_eh_unlink(c, eh);
  c.g_eax = node;
  c.ret(0);
}
