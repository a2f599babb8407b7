// The movers' set-up, their riders, the riders' load on the motion record, the load-triggered
// timers and the composition with a parent node.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/class_registry_b/motion_record_b.h"
#include "title/game/class_registry_b/object_chains.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_7.h"

// The motion record's fields of the load update.
namespace MoverRecordLoad {
// Set by TimedObject_SetupMover on a new record before the scene object is linked to it; the
// byte's other bits are kept.
inline constexpr uint32_t kLinkFlags = 8;     // byte; bit 1 set when linked
inline constexpr uint32_t kCapacity = 228;    // f32
inline constexpr uint32_t kSpare = 232;       // f32 capacity minus load
inline constexpr uint16_t kLoadEnabled = 0x10;
// Virtual-table indices, not byte offsets: they are scaled by 4 before the load, so 16 is the word
// at +64 and 18 the word at +72.
inline constexpr uint32_t kSlotLoad = 16;
inline constexpr uint32_t kSlotAfterLoad = 18;
}  // namespace MoverRecordLoad

// The parent search: the model item, its data and the sub-records of its ID-table block.
namespace ParentSearch {
inline constexpr uint32_t kItemData = 28;
inline constexpr uint32_t kItemKey = 32;
// Slot i starts at 260 + 32 * i and its first word points to an entry; slot 2, for example, is at
// +324.
inline constexpr uint32_t kItemSlots = 260;     // 32-byte slots
inline constexpr uint32_t kItemSlotSize = 32;
inline constexpr uint32_t kDataTableOwner = 36;
inline constexpr uint32_t kBlockRecords = 68;
inline constexpr uint32_t kRecordType = 0;
// Distance in bytes from the start of this record to the next one, held in a single byte, so one
// step is at most 255.
inline constexpr uint32_t kRecordLength = 1;
inline constexpr uint32_t kRecordSlot = 10;
inline constexpr uint32_t kSlotNode = 8;
inline constexpr uint8_t kTypeSlot = 3;
inline constexpr uint8_t kTypeEnd = 18;
}  // namespace ParentSearch

namespace {

constexpr uint32_t kDescriptorCreator = 12;  // a TypeDescriptor's creator word
constexpr uint32_t kMoverGroups = 3;
constexpr uint32_t kSlotPrepare = 121;
constexpr uint32_t kSlotSetupResult = 41;
constexpr uint32_t kSlotBaseSetup = 33;
constexpr uint32_t kAttachmentValueKey = 0x1000001Au;
constexpr uint32_t kAttachmentRecordSize = 64;
constexpr uint32_t kAttachmentValue = 24;
constexpr uint32_t kModelVariant = 0x02000016u;
constexpr uint16_t kRiderLinked = 0x1;
constexpr uint8_t kRiderBits = 0x3;

// Node flag bits (+36).
constexpr uint32_t kNodeTimed = 0x1;
constexpr uint32_t kNodeUseSecond = 0x2;
constexpr uint32_t kNodeStartTimed = 0x4;
constexpr uint32_t kNodeTriggered = 0x8;
// Copied without a shift into the mover's path flags, so these three bits must keep the same
// positions in both words.
constexpr uint32_t kNodePathBits = 0x70;
constexpr uint32_t kNodeStartPosition = 0x1000;

// The mover reaches its motion record through the scene object, so callers need a scene object
// with a record linked to it, which TimedObject_SetupMover arranges.
uint32_t mover_record(uint32_t self) {
  return ld32(ld32(self + RegisteredObject::kSceneObject) + SceneObject::kLinkB);
}

// The remaining time and the clock stamp are one pair and are written together, as
// Object_StartTimedValues does. Both are moved as raw words, without a float conversion.
void mover_restart_delay(uint32_t self) {
  st32(self + TimedMover::kDelayTimer + CountdownTimer::kRemaining, ld32(self + TimedMover::kDelay));
  st32(self + TimedMover::kDelayTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// Writes the whole 16-bit mode word. Its high byte is also what MoverObject::kMoverFlags
// addresses, so a caller must start from mover_mode and change only its own bits, or it would wipe
// flags such as kMoverBelow.
void mover_set_mode(uint32_t self, uint32_t v) { st16(self + GameObject::kTargetModeFlags, static_cast<uint16_t>(v)); }
uint32_t mover_mode(uint32_t self) { return ld16(self + GameObject::kTargetModeFlags); }

}  // namespace

// Creates the motion record, ties it to the scene object and lets the virtual slots 121 and 41
// finish the set-up; the answer of slot 41 is stored and returned. The stored result starts at -1,
// so a mover without a scene object or without a record reports failure, and the scene object is
// not changed here.
GUEST_FUNCTION(0x94F60, TimedObject_SetupMover) {
  uint32_t self = c.g_ecx;
  st32(self + TimedMover::kSetupResult, 0xFFFFFFFFu);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = ld32(self + TimedMover::kSetupResult);
    c.ret(0);
    return;
  }
  c.icall(site(1), ld32(guest_data::ClassDescriptor_313810 + kDescriptorCreator));
  uint32_t record = c.g_eax;
  if (record == 0) {
    c.g_eax = ld32(self + TimedMover::kSetupResult);
    c.ret(0);
    return;
  }
  st8(record + MoverRecordLoad::kLinkFlags, ld8(record + MoverRecordLoad::kLinkFlags) | 2);
  c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kMoverGroups);
  c.icall_this(site(3), guest_addr::SceneObject_SetLink328, scene, record);
  // The base position is taken before slots 121 and 41 run, so a move made by either of them is
  // not part of it.
  GuestVec4{self + TimedMover::kBasePosition}.copy_from(GuestVec4{scene + MoverScene::kPosition});
  st32(scene + MoverScene::kOrder, 1);
  c.vcall(site(4), self, kSlotPrepare);
  c.vcall(site(5), self, kSlotSetupResult);
  st32(self + TimedMover::kSetupResult, c.g_eax);
  // Only a mover with bit 0 of its node bits asks for the attachment value. The query gets a
  // 64-byte local record, and the word at +24 goes to the motion record unconverted. If the query
  // answers 0, the local is not read and the record keeps its value.
  if (ld32(self + TimedMover::kNodeBits) & 1) {
    GuestLocal local(c, kAttachmentRecordSize, 4);
    c.icall_this(site(6), guest_addr::SceneObject_QueryAttachments, scene, kAttachmentValueKey, local.addr(), 0u, 0u);
    if (c.g_eax != 0) st32(record + MoverMotionRecord::kParamA, ld32(local.addr() + kAttachmentValue));
  }
  // EAX may hold the query's answer by now, so the result is read back from the mover.
  c.g_eax = ld32(self + TimedMover::kSetupResult);
  c.ret(0);
}

// (rider, w): marks the rider and links it behind this mover's rider head once; the link call
// takes over this function's two argument words (w is never read).
GUEST_FUNCTION(0x95050, Object_AddRider) {
  uint32_t self = c.g_ecx;
  uint32_t rider = c.arg(0);
  st16(rider + MoverObject::kRiderFlags, static_cast<uint16_t>(ld16(rider + MoverObject::kRiderFlags) | kRiderLinked));
  uint32_t node = rider + MoverObject::kRiderChain;
  // Either link being set means the rider is already on a chain, and linking it again would break
  // that chain. The flag has been set all the same, so a repeated call refreshes the flag but adds
  // no second entry.
  if (ld32(node + ListNode::kPrevious) != 0 || ld32(node + ListNode::kNext) != 0) {
    c.ret(8);
    return;
  }
  // The argument words are overwritten in place for a tail jump: ListNode_LinkAfter gets the
  // rider's node in ECX, then the mover's chain head and the rider, and the 8 bytes are removed on
  // its return to our caller.
  st32(c.arg_addr(0), self + MoverObject::kRiderChain);
  st32(c.arg_addr(1), rider);
  c.g_ecx = node;
  c.ijump(guest_addr::ListNode_LinkAfter, 8);
}

// Clears the low two flag bits, of which Object_AddRider sets only bit 0. The node is unlinked
// only if one of its links is set, so for a rider on no chain just the flags change. The mover in
// ECX is not used, because the rider's own node is enough.
GUEST_FUNCTION(0x95090, Object_RemoveRider) {
  uint32_t rider = c.arg(0);
  st8(rider + MoverObject::kRiderFlags, ld8(rider + MoverObject::kRiderFlags) & static_cast<uint8_t>(~kRiderBits));
  uint32_t node = rider + MoverObject::kRiderChain;
  if (ld32(node + ListNode::kNext) != 0 || ld32(node + ListNode::kPrevious) != 0)
    c.icall_this(site(1), guest_addr::ListNode_Unlink, node);
  c.ret(4);
}

// The riders' load on the motion record: its spare capacity, its slot 16 with the load and then
// its slot 18, whose answer is the result.
GUEST_FUNCTION(0x950C0, Object_UpdateMotionRecordLoad) {
  uint32_t record = mover_record(c.g_ecx);
  if ((ld16(record + MoverMotionRecord::kFlags) & MoverRecordLoad::kLoadEnabled) == 0) {
    c.ret(0);
    return;
  }
  // The sum is given the motion record, not the mover: it goes from there through the scene object
  // to the owner and its rider chain. The result comes back on the FPU stack and must be popped to
  // keep that stack balanced.
  c.icall_this(site(1), guest_addr::Object_SumChainedFloat564, record);
  double load = c.fpop();
  // Stored before slot 16 runs, so that slot can already read the new value. It is not clamped:
  // capacity 4.0 and load 1.5 leave 2.5, while a load of 5.0 would leave -1.0.
  stf32(record + MoverRecordLoad::kSpare,
        static_cast<float>(
            c.fprec_sub(static_cast<double>(ldf32(record + MoverRecordLoad::kCapacity)), load)));
  c.vcall(site(2), record, MoverRecordLoad::kSlotLoad, static_cast<float>(load));
  // Slot 18 returns straight to our caller, so what it leaves in EAX is the answer. Its address is
  // looked up only after slot 16 has returned.
  c.g_ecx = record;
  c.ijump(ld32(ld32(record) + 4 * MoverRecordLoad::kSlotAfterLoad));
}

// Gets the entry object of the first model attachment and walks its variable-length records until
// a slot record leads to a node, which is returned. If the attachment, its data, the owner or the
// entry object is missing, the answer is 0.
GUEST_FUNCTION(0x95110, TimedObject_FindParentNode) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Object_GetFirstModelAttachment, self);
  uint32_t item = c.g_eax;
  uint32_t data = item != 0 ? ld32(item + ParentSearch::kItemData) : 0;
  uint32_t owner = data != 0 ? ld32(data + ParentSearch::kDataTableOwner) : 0;
  if (owner == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::PackageRoot_GetEntryObject, owner, ld32(item + ParentSearch::kItemKey));
  uint32_t block = c.g_eax;
  uint32_t found = 0;
  if (block != 0) {
    uint32_t rec = block + ParentSearch::kBlockRecords;
    // The end type is tested before anything else, so records behind it are not looked at. For
    // example, a first record at +68 with length 4 leads to +72, and a length of 12 there leads to
    // +84.
    while (ld8(rec + ParentSearch::kRecordType) != ParentSearch::kTypeEnd) {
      if (ld8(rec + ParentSearch::kRecordType) == ParentSearch::kTypeSlot) {
        uint32_t index = ld8(rec + ParentSearch::kRecordSlot);
        uint32_t entry = ld32(item + ParentSearch::kItemSlots + ParentSearch::kItemSlotSize * index);
        // An empty slot, or an entry without a node, does not end the search; the walk goes on to
        // the next record.
        if (entry != 0 && ld32(entry + ParentSearch::kSlotNode) != 0) {
          found = ld32(entry + ParentSearch::kSlotNode);
          break;
        }
      }
      uint32_t length = ld8(rec + ParentSearch::kRecordLength);
      // A zero length would walk the same record for ever: the walk ends there instead.
      if (length == 0) break;
      rec += length;
    }
  }
  c.g_eax = found;
  c.ret(0);
}

// AL = 1 in the frame the mover triggers (or while its triggered second timer is set).
GUEST_FUNCTION(0x95180, TimedObject_StepTimers) {
  uint32_t self = c.g_ecx;
  uint32_t record = mover_record(self);
  auto answer = [&](uint8_t v) {
    c.set_al(v);
    c.ret(0);
  };
  // With both the second-timer and the triggered bit set, the answer is 1 and no timer is touched.
  // While the second timer is still running, control falls through, so the load can trigger the
  // mover as well.
  if (mover_mode(self) & TimedMover::kModeSecondTimer) {
    if (mover_mode(self) & TimedMover::kModeTriggered) return answer(1);
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + TimedMover::kSecondTimer);
    if (c.al() != 0) {
      st32(self + TimedMover::kState, ld32(self + TimedMover::kState) | TimedMover::kStateTriggered);
      // This is the same bit as kModeTriggered in the 16-bit mode word: 0x10 at +561 is 0x1000 at
      // +560. The next call therefore answers 1 from the test above.
      st8(self + MoverObject::kMoverFlags, ld8(self + MoverObject::kMoverFlags) | TimedMover::kMoverStarted);
      return answer(1);
    }
  }
  // Any value but -1 here suspends the load trigger. The delay is restarted on each such call, so
  // it has to run in full once the trigger is enabled again.
  if (ld32(self + TimedMover::kTimersOff) != 0xFFFFFFFFu) {
    mover_restart_delay(self);
    return answer(0);
  }
  c.icall_this(site(2), guest_addr::Object_SumChainedFloat564, record);
  double load = c.fpop();
  double threshold = static_cast<double>(ldf32(self + TimedMover::kThreshold));
  if (ld8(self + MoverObject::kMoverFlags) & TimedMover::kMoverBelow) {
    // Equal does not count as below: a load of 2.0 against a threshold of 2.0 restarts the delay.
    // The negated comparison sends a NaN load the same way.
    if (!(load < threshold)) {
      mover_restart_delay(self);
      return answer(0);
    }
    c.icall_this(site(3), guest_addr::CountdownTimer_Update, self + TimedMover::kDelayTimer);
    if (c.al() == 0) return answer(0);
    // The load stayed below for the whole delay. Dropping bit 7 moves the mover to the at-least
    // branch from the next call on. This call still answers 0; it starts the second timer at most,
    // and not even that when its duration is zero or kAtStart is set.
    st8(self + MoverObject::kMoverFlags, ld8(self + MoverObject::kMoverFlags) & 0x7F);
    if (ldf32(self + TimedMover::kSecondDuration) == ldf32(guest_data::FloatZero) || ld8(self + TimedMover::kAtStart) != 0)
      return answer(0);
    st32(self + TimedMover::kSecondTimer + CountdownTimer::kRemaining, ld32(self + TimedMover::kSecondDuration));
    st32(self + TimedMover::kSecondTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    mover_set_mode(self, mover_mode(self) | TimedMover::kModeSecondTimer);
    return answer(0);
  }
  if (!(load >= threshold)) {
    mover_restart_delay(self);
    return answer(0);
  }
  c.icall_this(site(4), guest_addr::CountdownTimer_Update, self + TimedMover::kDelayTimer);
  if (c.al() == 0) return answer(0);
  st32(self + TimedMover::kState, ld32(self + TimedMover::kState) | TimedMover::kStateTriggered);
  // The mask clears bits 1 and 12 before bit 12 is set again, which cancels a second timer that is
  // still pending: 0x0003 becomes 0x1001.
  mover_set_mode(self, (mover_mode(self) & 0xEFFDu) | TimedMover::kModeTriggered);
  answer(1);
}

// Runs the base set-up in slot 33, then applies the placement node: timed values, an initial
// trigger, path bits, path follower, model and speed. The result is 2, or -1 without a node, in
// which case only the base set-up has run.
GUEST_FUNCTION(0x95300, HandleTimedObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t result = 2;
  {
    GuestLocal start(c, 16, 4);
    c.vcall(site(1), self, kSlotBaseSetup, start.addr());
    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    if (node == 0) {
      result = 0xFFFFFFFFu;
    } else {
      uint32_t speed = ld32(node + MoverPlacement::kSpeed);
      uint32_t flags = ld32(node + MoverPlacement::kFlags);
      if (flags & kNodeTimed) {
        if (flags & kNodeStartTimed)
          c.icall_this(site(2), guest_addr::Object_StartTimedValues, self, ld32(node + MoverPlacement::kThreshold),
                       ld32(node + MoverPlacement::kDelay),
                       (flags & kNodeUseSecond) ? ld32(node + MoverPlacement::kSecondDuration) : 0u);
        if (flags & kNodeTriggered) {
          // Sets the two bits that TimedObject_StepTimers sets on a load trigger, so the mover
          // starts out triggered without waiting for a load.
          st32(self + TimedMover::kState, ld32(self + TimedMover::kState) | TimedMover::kStateTriggered);
          mover_set_mode(self, mover_mode(self) | TimedMover::kModeTriggered);
        }
      }
      st8(self + TimedMover::kPathFlags, ld8(self + TimedMover::kPathFlags) | static_cast<uint8_t>(flags & kNodePathBits));
      // Read back from the mover and not from the node, so a follower bit that was already set
      // there counts too.
      uint32_t follower_flag = (ld16(self + TimedMover::kPathFlags) & TimedMover::kPathFollowerFlag) ? 1u : 0u;
      uint32_t position = 0;
      if (flags & kNodeStartPosition) {
        st8(self + GameObject::kTargetModeFlags,
            ld8(self + GameObject::kTargetModeFlags) | static_cast<uint8_t>(TimedMover::kModeStartPosition));
        // The buffer slot 33 was given. It lives only until the end of this block, so the pointer
        // must not be kept after the call.
        position = start.addr();
      }
      c.icall_this(site(3), guest_addr::HandleTimedObject_CreatePathFollower, self, ld32(node + MoverPlacement::kPathId),
                   follower_flag, position);
      c.icall_this(site(4), guest_addr::GameObject_AttachModelResource, self, kModelVariant, 0u, 0u, 0u, 1u);
      st32(self + TimedMover::kSpeed, speed);
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// Writes the sum of parent and scene object to the mover's own world fields, leaves the scene
// object as it is and clears the motion record's own deltas. Rotation is added component by
// component, just like position. Without a parent nothing is written.
GUEST_FUNCTION(0x953F0, TimedObject_ComposeWithParent) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), TimedObject_FindParentNode, self);
  uint32_t parent = c.g_eax;
  if (parent == 0) {
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(self + TimedMover::kWorldPosition + 4 * i,
          ldf32(parent + MoverScene::kPosition + 4 * i) + ldf32(scene + MoverScene::kPosition + 4 * i));
  }
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(self + TimedMover::kWorldRotation + 4 * i,
          ldf32(parent + MoverScene::kRotation + 4 * i) + ldf32(scene + MoverScene::kRotation + 4 * i));
  }
  uint32_t record = ld32(scene + SceneObject::kLinkB);
  for (uint32_t v : {MoverDeltas::kOwnPosition, MoverDeltas::kOwnRotation}) {
    st32(record + v + Vec4::kW, 0);
    st32(record + v + Vec4::kZ, 0);
    st32(record + v + Vec4::kY, 0);
    st32(record + v + Vec4::kX, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x952E0, HandleTimedObject_DeletingDestructB) {
  deleting_dtor(c, site, guest_addr::HandleTimedObject_Destruct);
}

GUEST_FUNCTION(0x95820, TimedObject_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::MotionRecordB_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TimedMover::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // State 0 covers the constructor call alone; a failed allocation skips both and returns 0
    // after the same unlink.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::TimedObject_Construct, block);
    block = c.g_eax;
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}
