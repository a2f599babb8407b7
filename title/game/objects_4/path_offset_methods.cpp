// The path offset object's model IDs from its placement resource, its set-up and its two ways into
// the finishing state, one of which reports to the active character.
#include "runtime/core/guest.h"
#include "runtime/core/guest_string_ops.h"
#include "title/common/layouts.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_1/object_classes.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"

namespace {

namespace PathOffsetSetup {
inline constexpr uint32_t kResourceModelType = 40;   // of the placement resource
inline constexpr uint32_t kResourceVariant = 44;
// Both floors are exclusive: a word equal to its floor counts as no ID.
inline constexpr uint32_t kTypeFloor = 0x1000000;    // above it the word is a model type ID
inline constexpr uint32_t kVariantFloor = 0x2000000;
inline constexpr uint32_t kSlotInit = 41;
inline constexpr uint32_t kGroupMask = 0x41;
inline constexpr uint32_t kFlags = 0x3F;
inline constexpr uint32_t kVariantA = 0x03000056;
inline constexpr uint32_t kVariantB = 0x03000057;
inline constexpr uint32_t kStartAnimA = 0x09000025;
inline constexpr uint32_t kStartAnimB = 0x09000168;
inline constexpr uint32_t kFinishAnimA = 0x09000073;
inline constexpr uint32_t kFinishAnimB = 0x09000169;
inline constexpr uint32_t kPathId = 0x0B0000CC;
inline constexpr int32_t kFinishing = 5;
inline constexpr uint32_t kFailed = 0xFFFFFFFFu;
inline constexpr uint32_t kDone = 1;
inline constexpr uint32_t kReported = 4;
}  // namespace PathOffsetSetup

namespace POS = PathOffsetSetup;
namespace PO = PathOffsetObject;

// The guard shared by both ways into the finishing state. It is what makes a second call do
// nothing.
bool path_offset_finishing(uint32_t self) {
  return static_cast<int32_t>(ld32(self + PO::kState)) == POS::kFinishing;
}

// The finishing animation, state 5, the scene object out of every group, off the flagged list.
void path_offset_enter_finish(GuestContext& c, GuestSite site, uint32_t self) {
  // Uses the variant that Setup stored. Any other value requests no animation, yet the rest of the
  // finish still runs.
  uint32_t variant = ld32(self + PO::kVariant);
  if (variant == POS::kVariantA) {
    c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, POS::kFinishAnimA);
  } else if (variant == POS::kVariantB) {
    c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, POS::kFinishAnimB);
  }
  // Stored before the two calls below, so anything they reach that tests the state already finds
  // it finishing.
  st32(self + PO::kState, static_cast<uint32_t>(POS::kFinishing));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 0u);
  // This helper uses site numbers 1 to 4 of its caller's site, which is why
  // PathOffsetObject_FinishAndReport numbers its own calls from 5.
  c.icall_this(site(4), guest_addr::GameObject_LeaveFlaggedList, self);
}

}  // namespace

// (ignored, resource): EAX = -1 without a resource, else what virtual slot 41 answers.
GUEST_FUNCTION(0x63DA0, PathOffsetObject_InitFromResource) {
  uint32_t self = c.g_ecx;
  uint32_t res = c.arg(1);
  // Leaves before either ID is written and before slot 41 is called.
  if (res == 0) {
    c.g_eax = POS::kFailed;
    c.ret(8);
    return;
  }
  uint32_t t = ld32(res + POS::kResourceModelType);
  // 0x01000095 is stored as it stands. 0x01000000 is not above the floor, so the owner's package
  // key is taken instead, and without an owner the ID already in the object stays.
  if (t > POS::kTypeFloor) {
    st32(self + PO::kModelTypeId, t);
  } else {
    uint32_t owner = ld32(res + ResourceNode::kOwner);
    if (owner != 0) st32(self + PO::kModelTypeId, ld32(owner + SmallObject::kPackageKey));
  }
  uint32_t v = ld32(res + POS::kResourceVariant);
  // There is no owner to fall back on here: 0x02000000 or less keeps the present variant ID.
  if (v > POS::kVariantFloor) st32(self + PO::kModelVariantId, v);
  // Has to stay last, both because the slot may use the IDs just stored and because its EAX is
  // passed on as the answer.
  c.vcall(site(1), self, POS::kSlotInit);
  c.ret(8);
}

// EAX = -1 without a scene object, else 2.
GUEST_FUNCTION(0x63CF0, PathOffsetObject_Setup) {
  uint32_t self = c.g_ecx;
  // Tested before any write, so a failed set-up leaves the state and the path ID as they were.
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = POS::kFailed;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, ld32(self + PO::kModelVariantId),
               ld32(self + PO::kModelTypeId), 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  // Without an attached item the variant word keeps its old value, but the resets below still run
  // and the answer is still 2.
  if (item != 0) {
    // Read again after the attach call, so a change made by that call is seen.
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (scene != 0) {
      c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, POS::kGroupMask);
    }
    c.icall_this(site(3), guest_addr::GameObject_SetFlags, self, POS::kFlags);
    c.icall_this(site(4), guest_addr::PackageRef_Get108, item + FirstAttachment::kPackageRef);
    // EAX holds an address here, and the variant is the first word behind it. It is read at once
    // because the next call may overwrite EAX, and stored because the finish picks its animation
    // from it.
    uint32_t variant = ld32(c.g_eax);
    st32(self + PO::kVariant, variant);
    if (variant == POS::kVariantA) {
      c.icall_this(site(5), guest_addr::GameObject_RequestAnimation, self, POS::kStartAnimA);
    } else if (variant == POS::kVariantB) {
      c.icall_this(site(6), guest_addr::GameObject_RequestAnimation, self, POS::kStartAnimB);
    }
  }
  st32(self + GameObject::kBehaviourState, 0);
  // Clearing the state also lets an object that had finished enter the finishing state again.
  st32(self + PO::kState, 0);
  st32(self + PO::kPathId, POS::kPathId);
  // A tail jump: ReturnTwo sets EAX and returns to this method's caller, so there must be no c.ret
  // after it.
  c.ijump(guest_addr::ReturnTwo);
}

// (ignored): EAX = 1.
GUEST_FUNCTION(0x63FE0, PathOffsetObject_EnterState5) {
  uint32_t self = c.g_ecx;
  // A repeated call skips the work and gives the same answer of 1.
  if (!path_offset_finishing(self)) path_offset_enter_finish(c, site, self);
  c.g_eax = POS::kDone;
  c.ret(4);
}

// (ignored): EAX = 1 when already finishing, else 4 after the report to the active character.
GUEST_FUNCTION(0x63F10, PathOffsetObject_FinishAndReport) {
  uint32_t self = c.g_ecx;
  // Allows one report per finish. The state is already 5 on the next call, which then answers 1
  // instead of 4.
  if (path_offset_finishing(self)) {
    c.g_eax = POS::kDone;
    c.ret(4);
    return;
  }
  path_offset_enter_finish(c, site, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    // The record lives on the guest stack, and the inner block gives its space back before
    // c.ret(4) needs the stack pointer at the return address.
    GuestLocal report(c, ReportRecord40::kSize);
    guest_copy(report + ReportRecord40::kPosition, scene + SceneObjectApi::kPosition, Vec4::kSize);
    // Arguments go on the stack from last to first. The value call takes none, so this word can
    // wait beneath it, and the character receives kind, 0, 1, record, value, 0.0: six words, or 24
    // bytes.
    c.push(0);  // the closing 0.0 goes first
    c.vcall(site(5), self, CharacterReportSlots::kSlotReportValue);
    uint32_t value = c.g_eax;
    c.push(value);
    c.push(report.addr());
    c.push(1);
    c.push(0);
    c.push(CharacterReportSlots::kKindContact);
    uint32_t character = ld32(guest_data::ActiveCharacter);
    c.g_ecx = character;
    // The virtual call is written out by hand because its arguments are already pushed: the first
    // word of the character is its table, and slots are 4 bytes apart.
    c.icall(site(6), ld32(ld32(character) + 4 * CharacterReportSlots::kSlotReport));
  }
  c.g_eax = POS::kReported;
  c.ret(4);
}
