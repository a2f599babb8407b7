// The crossing gate: a placed object that acts on character D's model record when the record
// passes through it (stop-pending toggle, path locks and slots, listener notification).
#include "runtime/core/guest.h"
#include "runtime/core/guest_eh_frame.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace {

constexpr uint32_t kCrossingGateSetupArgA = 1;
constexpr uint32_t kCrossingGateSetupArgB = 0;
constexpr uint32_t kCrossingGateListenerParam = 0;

// Allocates and constructs a gate; EAX = the gate or 0.
void crossing_gate_make(GuestContext& c, GuestSite site, uint32_t frame) {
  // The address is kept in a local because the constructor call may overwrite EAX, the register
  // that has to carry the result out.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CrossingGate::kSize, 0u);
  uint32_t block = c.g_eax;
  guest_eh_set_state(frame, 0);
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    // The vtable is written after the base construction, so it replaces whatever the constructor
    // left in word 0.
    st32(block, guest_data::CrossingGate_vtable);
  }
  c.g_eax = block;
}

}  // namespace

// Links an exception frame around the allocation and construction. The result is held aside while
// the frame is unlinked and is put back into EAX before the return.
GUEST_FUNCTION(0x120040, CrossingGate_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::CharacterD_Create_Unwind);
  crossing_gate_make(c, site, eh);
  uint32_t result = c.g_eax;
  guest_eh_unlink(c, eh);
  c.g_eax = result;
  c.ret(0);
}

// The body of the creator after its frame set-up: the frame words are those that the code which
// jumped here pushed itself, and the epilogue removes them.
GUEST_FUNCTION(0x120055, CrossingGate_CreateBody) {
  // ESP must be read before anything is pushed: at entry it points at the lowest of the frame
  // words, which is the frame's address.
  uint32_t frame = c.g_esp;
  crossing_gate_make(c, site, frame);
  uint32_t result = c.g_eax;
  // Unlinking also takes the frame words off the stack, so that the return below finds the return
  // address on top.
  guest_eh_unlink(c, frame);
  c.g_eax = result;
  c.ret(0);
}

// The creator already pops the return address, so a second return here would unbalance the guest
// stack.
GUEST_FUNCTION(0x1200B0, CrossingGate_ForwardCreate) { CrossingGate_Create(); }

// Copies the gate's settings out of its placement record and builds the scene object's model from
// it. EAX is the done result whether or not there was a record.
GUEST_FUNCTION(0x11A0B0, CrossingGate_Setup) {
  uint32_t self = c.g_ecx;
  // The action is cleared first, so a gate without scene object or placement ends with action 0.
  // Its slot mask keeps the old value in that case.
  st32(self + CrossingGate::kAction, 0);
  uint32_t scene = ld32(self + CrossingGate::kSceneObject);
  uint32_t record = ld32(self + CrossingGate::kPlacement);
  if (scene != 0 && record != 0) {
    c.icall_this(site(1), guest_addr::CreateModelForObject, scene, record);
    uint32_t rot = scene + SceneNode::kRotation;
    uint32_t from = record + CrossingGatePlacement::kRotation;
    // The angles are moved as raw words, which keeps their bits exact; the record's fourth word is
    // not used and W becomes 0.
    st32(rot + Vec4::kW, 0);
    st32(rot + Vec4::kX, ld32(from + Vec4::kX));
    st32(rot + Vec4::kZ, ld32(from + Vec4::kZ));
    st32(rot + Vec4::kY, ld32(from + Vec4::kY));
    // The rotation was written straight into the node, so the mark that its world data are valid
    // has to go as well.
    st8(scene + SceneNode::kWorldValid, 0);
    st32(self + CrossingGate::kSlotMask, ld32(record + CrossingGatePlacement::kSlotMask));
    st32(self + CrossingGate::kAction, ld32(record + CrossingGatePlacement::kAction));
  }
  c.vcall(site(2), self, CrossingGate::kSlotInit, kCrossingGateSetupArgA, kCrossingGateSetupArgB);
  c.g_eax = CrossingGate::kResultDone;
  c.ret(0);
}

// EAX = 2, or -1 without a model record of the active character or a placement record. The
// action is the case that the title's jump table names for the action index.
GUEST_FUNCTION(0x11A140, CrossingGate_Trigger) {
  uint32_t self = c.g_ecx;
  uint32_t active = ld32(guest_data::ActiveCharacter);
  uint32_t model = active != 0 ? ld32(active + CharacterD::kModelRecord) : 0;
  uint32_t record = ld32(self + CrossingGate::kPlacement);
  // The refusal comes before any write, so a refused trigger leaves the slot mask and the model
  // record unchanged.
  if (model == 0 || record == 0) {
    c.g_eax = CrossingGate::kResultNoRecord;
    c.ret(0);
    return;
  }
  // Each message bit received so far leaves the mask for good, opening its slot: mask 7 with
  // message 2 gives 5. This happens for every action, even one beyond the table.
  uint32_t mask = ld32(self + CrossingGate::kSlotMask) & ~ld32(self + CrossingGate::kMessages);
  st32(self + CrossingGate::kSlotMask, mask);
  uint32_t index = ld32(self + CrossingGate::kAction);
  // The bound is checked before the table is read. A larger index does nothing more but still
  // reports the done result.
  if (index < CrossingGate::kActionCount) {
    uint32_t target = ld32(guest_data::CrossingGate_Trigger_JumpTable + 4 * index);
    if (target == guest_addr::CrossingGate_Trigger_Entry11A18E) {
      c.icall_this(site(1), guest_addr::CharacterD_GetStopPending, active);
      // The stop-pending state is toggled: 0 becomes 1 and any other value becomes 0.
      uint32_t value = c.al() == 0 ? 1 : 0;
      // The active character is read again, since the call above may have changed it.
      c.icall_this(site(2), guest_addr::CharacterD_SetStopPending, ld32(guest_data::ActiveCharacter), value);
    } else if (target == guest_addr::CrossingGate_Trigger_Entry11A1AC) {
      st8(model + CharacterDModelRecord::kPathsLocked, 1);
    } else if (target == guest_addr::CrossingGate_Trigger_Entry11A1BC) {
      // Unlocks the paths and fills the slots whose mask bit is clear. With mask 5 (bits 0 and 2)
      // slots 1, 3 and 4 take the record's paths, while 0 and 2 keep theirs.
      st8(model + CharacterDModelRecord::kPathsLocked, 0);
      for (uint32_t k = 0; k < CharacterDModelRecord::kPathSlotCount; ++k) {
        if ((mask & (1u << k)) == 0) {
          st32(model + CharacterDModelRecord::kPathSlots + 4 * k,
               ld32(record + CrossingGatePlacement::kPaths + 4 * k));
        }
      }
    } else if (target == guest_addr::CrossingGate_Trigger_Entry11A226) {
      c.icall_this(site(3), guest_addr::Object_NotifyListeners, self,
                   ld32(record + CrossingGatePlacement::kEvent), kCrossingGateListenerParam);
    } else if (target == guest_addr::CrossingGate_Trigger_Entry11A23A) {
      // Unlocks only; unlike the slot action it leaves the path slots alone.
      st8(model + CharacterDModelRecord::kPathsLocked, 0);
    }
  }
  c.g_eax = CrossingGate::kResultDone;
  c.ret(0);
}

// Collects message bits, which the trigger later removes from the slot mask. Two arguments are
// popped but only the first is read.
GUEST_FUNCTION(0x11A270, CrossingGate_OnMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  if (message != CrossingGate::kIgnoredMessage) {
    // The comparison is with the whole word, not with the single bit. While the word is 5, message
    // 4 plays the sound again although its bit is already set.
    if (message != ld32(self + CrossingGate::kMessages)) {
      c.icall_cdecl(site(1), guest_addr::Sound_StartAtObject, CrossingGate::kMessageSound,
                    ld32(self + CrossingGate::kSceneObject));
    }
    st32(self + CrossingGate::kMessages, ld32(self + CrossingGate::kMessages) | message);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x11A2B0, CrossingGate_Serialize) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::GetBitStream);
  // Only the message word goes through the stream. Setup takes mask and action from the placement
  // record again, and the next trigger removes the message bits from the mask once more.
  c.icall_this(site(2), guest_addr::BitStream_Serialize32, c.g_eax, self + CrossingGate::kMessages);
  c.ret(0);
}
