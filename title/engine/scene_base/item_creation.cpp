// The item for an entry of a loaded data package: a creator chosen by the typed ID's class makes a
// blank item, which initialises itself from the package entry or is destroyed.
#include "title/engine/scene_base/item_creation.h"

#include "runtime/core/guest.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_scene_base.h"

namespace {

constexpr uint32_t kSlotInitFromPackage = 6;

}  // namespace

// cdecl (package, typedId); EAX = the initialised item, or 0 when there is none.
GUEST_FUNCTION(0x1E7530, CreateItemForTypedRecord) {
  uint32_t package = c.arg(0);
  uint32_t id = c.arg(1);
  c.g_eax = 0;
  if (package == 0 || ld32(package + DataPackage::kRoot) == 0) {
    c.ret(0);
    return;
  }
  uint32_t k = ((id >> 24) & 0x7F) - 2;
  if (k >= CreateItemCase::kClasses) {
    c.ret(0);
    return;
  }
  uint32_t b = ld8(guest_data::CreateItemForTypedRecord_CaseIndex + k);
  uint32_t target = ld32(guest_data::CreateItemForTypedRecord_JumpTable + 4 * b);
  if (target == CreateItemCase::kNone) {
    c.ret(0);
    return;
  }
  int slot = -1;
  for (int i = 0; i < 7; ++i) {
    if (target == CreateItemCase::kSlot[i]) slot = i;
  }
  if (slot < 0) {
    // Any other table word: the routine continues there.
    c.ijump(target);
    return;
  }
  uint32_t creator = ld32(guest_data::CreatorSlots + CreateItemCase::kCreatorStride * static_cast<uint32_t>(slot));
  if (creator == 0) {
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(1), creator);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.ret(0);
    return;
  }
  c.vcall(site(2), item, kSlotInitFromPackage, package, id);
  if (c.al() != 0) {
    c.g_eax = item;
    c.ret(0);
    return;
  }
  c.vcall(site(3), item, 0, 1u);
  c.g_eax = 0;
  c.ret(0);
}
