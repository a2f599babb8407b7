// The second point of a group description: the position of the caller's first resource child
// that is keyed as a spawn target.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

inline constexpr uint32_t kTargetChildKey = 0x41000139;
inline constexpr uint32_t kTargetChildSlots = 7;
inline constexpr uint32_t kTargetDataScene = 4;    // data object: its scene object
inline constexpr uint32_t kTargetDataRecord = 16;  // data object: its record
inline constexpr uint32_t kTargetRecordKey = 192;  // record: its typed ID

}  // namespace

GUEST_FUNCTION(0x178820, TargetPoint_Refresh) {
  uint32_t object = c.arg(0);
  uint32_t desc = c.arg(1);
  GuestVec4{desc + PoolRecordDesc::kSecondPoint}.copy_from(GuestVec4{guest_data::DefaultOrientation});
  c.g_eax = 0;
  for (uint32_t slot = 0; slot < kTargetChildSlots; ++slot) {
    c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, object, slot, 0u);
    uint32_t data = c.g_eax;
    if (data == 0) continue;
    uint32_t record = ld32(data + kTargetDataRecord);
    if (record == 0 || ld32(record + kTargetRecordKey) != kTargetChildKey) continue;
    uint32_t scene = ld32(data + kTargetDataScene);
    GuestVec4{desc + PoolRecordDesc::kSecondPoint}.copy_from(GuestVec4{scene + SceneNode::kPosition});
    st8(desc + PoolRecordDesc::kFlags, ld8(desc + PoolRecordDesc::kFlags) | PiecePoolRecord::kUseSecondPoint);
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  c.g_eax = 0;
  c.ret(0);
}
