// The asset manager's passes over the package manager's scene objects (the step pass with its
// sort by order value, and the removal sweep) and its game-aware overrides of the package
// manager's routines: item modes, sound requests, item creation and keyed release.
#include "title/game/object_core/asset_manager_passes.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/game/object_core/object_registry.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// The case blocks the two switches name, as offsets from their routines' entries.
namespace ModeCase {
inline constexpr uint32_t kRaise = 0x64;   // mode 1 when the measure is large enough
inline constexpr uint32_t kThree = 0x8B;   // mode 3
inline constexpr uint32_t kDrop = 0xA1;    // mode 1 back to 0
inline constexpr uint32_t kSelectors = 4;
}  // namespace ModeCase

namespace VariantCase {
inline constexpr uint32_t kBlocks[4] = {0xDE, 0xEA, 0xF6, 0x102};
inline constexpr uint32_t kFlags[4] = {0x44000111u, 0x44000112u, 0x44000113u, 0x44000114u};
}  // namespace VariantCase

namespace CreateIds {
inline constexpr uint32_t kClassMask = 0x7F;
inline constexpr uint32_t kClassShift = 24;
inline constexpr uint32_t kModelClass = 0x02;
inline constexpr uint32_t kSoundClass = 0x04;
inline constexpr uint32_t kSuppressedEntry = 0x0500000Au;
inline constexpr uint32_t kSwapped = 0x0200027Fu;
inline constexpr uint32_t kSwappedTo = 0x0200027Eu;
}  // namespace CreateIds

namespace SoundFlags {
inline constexpr uint32_t kClears = 0x10;
inline constexpr uint32_t kSets = 0x08;
}  // namespace SoundFlags

uint32_t scene_of(uint32_t node) { return node - PassSceneObject::kNode; }

}  // namespace

// Every unmarked scene object steps; then the list is sorted by order value.
GUEST_FUNCTION(0x2BB60, AssetManager_UpdateSceneObjects) {
  uint32_t self = c.g_ecx;
  uint32_t list = ld32(self + AssetManagerScene::kSceneList);
  for (uint32_t node = ld32(list); node != 0; node = ld32(node + PassNode::kNext)) {
    uint32_t so = scene_of(node);
    if ((ld8(so + PassSceneObject::kFlags) & PassSceneObject::kRemoved) == 0) {
      c.vcall(site(1), so, AssetManagerScene::kSlotStep);
      st8(so + PassSceneObject::kFlags, ld8(so + PassSceneObject::kFlags) & ~PassSceneObject::kStepped);
    }
  }
  uint32_t node = ld32(list);
  while (node != 0) {
    uint32_t next = ld32(node + PassNode::kNext);
    if (next == 0) break;
    if (lds32(scene_of(node) + PassSceneObject::kOrder) > lds32(scene_of(next) + PassSceneObject::kOrder)) {
      c.icall_this(site(2), guest_addr::List_Remove, list, next);
      c.icall_this(site(3), guest_addr::List_InsertBefore, list, node, next);
      node = ld32(list);
    } else {
      node = next;
    }
  }
  c.ret(0);
}

// Every marked scene object unlinked and deleted, through its linked object when it has one.
GUEST_FUNCTION(0x2BD40, AssetManager_SweepRemovedSceneObjects) {
  uint32_t self = c.g_ecx;
  uint32_t list = ld32(self + AssetManagerScene::kSceneList);
  uint32_t node = ld32(list);
  while (node != 0) {
    uint32_t next = ld32(node + PassNode::kNext);
    uint32_t so = scene_of(node);
    if ((ld8(so + PassSceneObject::kFlags) & PassSceneObject::kRemoved) != 0) {
      c.icall_this(site(1), guest_addr::AssetManager_RemoveSceneObject, self, so);
      uint32_t linked = ld32(so + PassSceneObject::kLink);
      if (linked != 0) {
        c.icall_this(site(2), guest_addr::SceneObject_SetLink324, so, 0u);
        c.vcall(site(3), linked, AssetManagerScene::kSlotLinkedDelete, 1u);
      } else {
        c.vcall(site(4), so, AssetManagerScene::kSlotDelete, 1u);
      }
    }
    node = next;
  }
  c.ret(0);
}

// (item): a model item's mode follows the selector while the stamp is fresh; every item then gets
// its bookkeeping.
GUEST_FUNCTION(0x2BDB0, AssetManager_UpdateModelItemMode) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  c.vcall(site(1), item, ModeItem::kSlotDescriptor);
  if (class_chain_contains(c.g_eax, guest_data::ModelItem_TypeDescriptor)) {
    int32_t stamp = lds32(self + AssetManagerFields::kItemModeStamp);
    if (stamp >= 0 && static_cast<int32_t>(ld32(guest_data::ItemModeCounter) - static_cast<uint32_t>(stamp)) < 2) {
      uint32_t mode = ld32(item + ModeItem::kMode);
      c.vcall(site(2), item, ModeItem::kSlotMeasure);
      double measure = c.fpop();
      uint32_t selector = ld32(self + AssetManagerFields::kItemMode);
      if (selector < ModeCase::kSelectors) {
        uint32_t target = ld32(guest_data::AssetManager_UpdateModelItemMode_JumpTable + 4 * selector);
        if (target == site.entry + ModeCase::kRaise) {
          if (measure > static_cast<double>(ldf32(guest_data::FloatThousandth))) {
            c.icall_this(site(3), guest_addr::ModelItem_SetMode, item, 1u);
          }
        } else if (target == site.entry + ModeCase::kThree) {
          c.icall_this(site(4), guest_addr::ModelItem_SetMode, item, 3u);
        } else if (target == site.entry + ModeCase::kDrop) {
          if (mode == 1) c.icall_this(site(5), guest_addr::ModelItem_SetMode, item, 0u);
        } else {
          c.ijump(target, 4);
          return;
        }
      }
    }
  }
  c.icall_this(site(6), guest_addr::SceneNode_RefreshBounds, item);
  c.ret(4);
}

// (id, flags, a, b); EAX = the package manager's answer, with the sound flag cleared before and
// set after as the flags say.
GUEST_FUNCTION(0x2BA30, AssetManager_RequestSound) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(1);
  if ((flags & SoundFlags::kClears) != 0) st32(guest_data::SoundFlagGlobal, 0);
  c.icall_this(site(1), guest_addr::AssetManager_PlayStream, self, c.arg(0), flags, c.arg(2), c.arg(3));
  uint32_t result = c.g_eax;
  if ((flags & SoundFlags::kSets) != 0) st32(guest_data::SoundFlagGlobal, 1);
  c.g_eax = result;
  c.ret(16);
}

// (resource, id, parent); EAX = the created item, or 0: one suppressed class-0x04 entry, and one
// model swapped while the SmallObject's progress flag is set.
GUEST_FUNCTION(0x2BFC0, AssetManager_CreateItemForResource) {
  uint32_t self = c.g_ecx;
  uint32_t resource = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t parent = c.arg(2);
  uint32_t package = ld32(resource + CreatedResource::kPackageRecord);
  uint32_t root = package != 0 ? ld32(package + ResourcePackageRecord::kDataRoot) : 0;
  if (root != 0) {
    c.icall_this(site(1), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry,
                 ld32(root + PackageDataRoot::kKey), 0u);
    uint32_t small = c.g_eax;
    uint32_t cls = (id >> CreateIds::kClassShift) & CreateIds::kClassMask;
    if (cls == CreateIds::kSoundClass && small != 0 && ld32(small + SceneSmallObject::kVariant) == 1) {
      c.icall_this(site(2), guest_addr::PackageData_FindEntry132, root, ld32(resource + CreatedResource::kId));
      if (c.g_eax != 0 && ld32(c.g_eax) == CreateIds::kSuppressedEntry) {
        c.g_eax = 0;
        c.ret(12);
        return;
      }
    }
    if (cls == CreateIds::kModelClass) {
      c.icall_cdecl(site(3), guest_addr::IdTable_Find, id, root + PackageDataRoot::kIdTable, PackageDataRoot::kEntrySize);
      int32_t index = static_cast<int32_t>(c.g_eax);
      if (index >= 0) {
        uint32_t entry = guest_self_relative(root + PackageDataRoot::kEntries) +
                         static_cast<uint32_t>(index) * PackageDataRoot::kEntrySize;
        uint32_t variant = small != 0 ? ld32(small + SceneSmallObject::kVariant) : 0;
        if (ld32(entry) == CreateIds::kSwapped && variant - 1 < 4) {
          uint32_t target = ld32(guest_data::AssetManager_CreateItemForResource_JumpTable + 4 * (variant - 1));
          int32_t block = -1;
          for (int32_t i = 0; i < 4; ++i) {
            if (target == site.entry + VariantCase::kBlocks[i]) block = i;
          }
          if (block < 0) {
            c.ijump(target, 12);
            return;
          }
          GuestLocal set(c, 4, 4);
          st32(set.addr(), 0);
          c.icall_this(site(4), guest_addr::TestProgressFlag, guest_data::ProgressFlags, VariantCase::kFlags[block],
                       set.addr());
          if (c.al() != 0 && ld32(set.addr()) != 0) id = CreateIds::kSwappedTo;
        }
      }
    }
  }
  c.icall_this(site(5), guest_addr::AssetManager_CreateItemForRecord, self, resource, id, parent);
  c.ret(12);
}

// (key, value): the package manager's keyed release of the key's package file.
GUEST_FUNCTION(0x2B9D0, AssetManager_ReleaseKeyed) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(1);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, c.arg(0));
  c.icall_this(site(2), guest_addr::AssetManager_RemovePackage, self, c.g_eax, value);
  c.ret(8);
}
