// The clone groups' set-ups (the elements with their model copies and the list item that draws
// them) and the point-clone group's update.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_3/entity_calls.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace {

using namespace entity_calls;
namespace R = CloneGroupRecord;

// Reads as -1 in EAX; both set-ups answer 2 when they succeed.
constexpr uint32_t kGroupFailed = 0xFFFFFFFFu;
constexpr float kGroupItemRate = 60.0f;

double group_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// The point-list data block behind an asset reference, and its first point record (0 without).
uint32_t group_points(uint32_t ref, int32_t& count) {
  // The chain is followed with no null check, so the reference must have been created or acquired
  // first. count is filled even when there is no table, so the returned address has to be tested
  // as well.
  uint32_t data = ld32(ld32(ref + AssetRef::kItem) + AssetRefCacheItem::kAsset);
  count = lds32(data + PointListAsset::kCount);
  // The offset counts from its own field, not from the start of the data block, and 0 means there
  // is no table.
  int32_t offset = lds32(data + PointListAsset::kTableOffset);
  return offset == 0 ? 0 : data + PointListAsset::kTableOffset + static_cast<uint32_t>(offset);
}

// MemAlloc(stride x n + 4): the count word, then n elements built and registered for destruction.
uint32_t group_new_clones(GuestContext& c, uint32_t ret_alloc, uint32_t ret_ctor, uint32_t stride, uint32_t n) {
  c.icall_cdecl(ret_alloc, guest_addr::MemAlloc, stride * n + ArrayCookie::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) return 0;
  // The address returned lies behind this word: with a stride of 28 and three elements the block
  // has 88 bytes and the elements begin 4 bytes in.
  st32(block + ArrayCookie::kCount, n);
  uint32_t first = block + ArrayCookie::kSize;
  c.icall_std(ret_ctor, guest_addr::Crt_ArrayConstructDestructible, first, stride, n, guest_addr::WordHandle_ctor,
              guest_addr::CloneElement_Destruct);
  return first;
}

// The list item that draws the elements, attached to the scene object. false when no block.
bool group_attach_list(GuestContext& c, uint32_t ret_alloc, uint32_t ret_ctor, uint32_t ret_attach, uint32_t vtable,
                       uint32_t scene, uint32_t array, uint32_t count) {
  c.icall_cdecl(ret_alloc, guest_addr::MemAlloc, CloneListItem::kSize, 0u);
  uint32_t item = c.g_eax;
  if (item == 0) return false;
  c.icall_this(ret_ctor, guest_addr::MeshItem_ctor, item);
  st32(item, vtable);
  // The item is attached empty and gets its count and elements only afterwards, so Attach sees no
  // elements yet.
  st32(item + CloneListItem::kElements, 0);
  st32(item + CloneListItem::kCount, 0);
  c.icall_this(ret_attach, guest_addr::SceneObject_Attach, scene, item);
  st32(item + CloneListItem::kCount, count);
  st32(item + CloneListItem::kElements, array);
  return true;
}

// record word, or 0.08 when it is the title's zero.
uint32_t group_speed(uint32_t word_addr) {
  // The test compares float values, but the other path copies raw bits, so the record's word
  // reaches the group unchanged.
  return ldf32(word_addr) == ldf32(guest_data::FloatZero) ? R::kDefaultSpeedBits : ld32(word_addr);
}

// The order matters: ScatterClone_Init takes the address of the group's parameter fields, so
// radius, speeds and lift values are stored before the clone loop, and the height during its first
// pass.
uint32_t scatter_setup(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (scene == 0 || record == 0) return kGroupFailed;
  c.icall_std(site(1), guest_addr::AssetRefB_Create, ld32(record + R::kAssetId), ld32(record + R::kAssetParam));
  // Stored before the test, so a refusal leaves 0 here instead of an old reference.
  st32(self + ScatterCloneGroup::kAreaRef, c.g_eax);
  if (c.g_eax == 0) return kGroupFailed;
  uint32_t pos = scene + SceneNode::kPosition;
  double px = group_f(pos + Vec4::kX), pz = group_f(pos + Vec4::kZ);
  int32_t count = 0;
  uint32_t points = group_points(c.g_eax, count);
  // m holds the smallest squared distance in the x-z plane and starts at the sentinel. The last
  // point isn't measured, so a list of zero or one point keeps the sentinel: 1000000 gives a
  // radius of 1000.
  double m = group_f(guest_data::LargeDistanceSentinel);
  for (int32_t i = 0; points != 0 && i < count - 1; ++i) {
    uint32_t pt = points + static_cast<uint32_t>(i) * PointEntry::kSize;
    // Each step is rounded through fprec as the x87 control word sets it; folding the steps
    // together could change the stored bits.
    double dx = c.fprec(px - group_f(pt + PointEntry::kX));
    double dz = c.fprec(pz - group_f(pt + PointEntry::kZ));
    double d = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
    if (d < m) m = d;
  }
  double zero = group_f(guest_data::FloatZero);
  stf32(self + ScatterCloneGroup::kPlaceRadius, static_cast<float>(m < zero ? zero : x87_step::fsqrt(c, m)));
  uint32_t n = ld32(record + R::kCount);
  if (n == 0) n = 1;
  st32(self + ScatterCloneGroup::kCount, n);
  st32(self + ScatterCloneGroup::kSpeedB, group_speed(record + R::kSpeedB));
  st32(self + ScatterCloneGroup::kSpeedA, group_speed(record + R::kSpeedA));
  st32(self + ScatterCloneGroup::kLiftRadius, ld32(record + R::kLiftRadius));
  st32(self + ScatterCloneGroup::kLiftAmount, ld32(record + R::kLiftAmount));
  st32(self + ScatterCloneGroup::kFlags, ld32(record + R::kFlags));
  uint32_t array = group_new_clones(c, site(2), site(3), ScatterClone::kSize, n);
  st32(self + ScatterCloneGroup::kElements, array);
  if (array == 0) return kGroupFailed;
  // Guest scratch memory: the query block comes first, and the type ID is written just behind it.
  GuestLocal local(c, R::kQueryBlockSize + Vec4::kSize, 4);
  uint32_t type_id = local.addr() + R::kQueryBlockSize;
  c.icall_cdecl(site(4), guest_addr::ResourceNode_GetTypeRecordAndId, type_id, record);
  uint32_t type_record = c.g_eax;
  if (type_record == 0) return kGroupFailed;
  for (uint32_t i = 0; i < n; ++i) {
    c.icall_cdecl(site(5), guest_addr::CreateItemForTypedRecord, type_record, ld32(type_id));
    uint32_t item = c.g_eax;
    if (item == 0) return kGroupFailed;
    // The items all come from one type record, so the height is queried on the first alone. If the
    // query answers 0, the height field keeps its old value.
    if (i == 0) {
      c.vcall(site(6), item, R::kSlotQuery, R::kHeightQuery, local.addr(), R::kHeightQueryFlags,
              guest_data::CollectQueryContext);
      if (c.g_eax != 0) st32(self + ScatterCloneGroup::kHeight, ld32(local + R::kQueryHeight));
    }
    c.icall_this(site(7), guest_addr::RateNode_SetRate, item, kGroupItemRate);
    // One draw per clone. A draw of 0.5 with a span of 0.5 and a base of 0.75 gives 0.25 + 0.75 =
    // 1.0, the product and the sum being rounded separately.
    double r = draw_float(c, site(8));
    stf32(item + CloneItem::kRate,
          static_cast<float>(c.fprec(c.fprec_mul(r, group_f(guest_data::RandomRateSpan)) +
                                     group_f(guest_data::Float_30E270))));
    GuestVec4{item + CloneItem::kPosition}.copy_from(GuestVec4{pos});
    // The position has just been overwritten, so the transform flag is cleared with it.
    st8(item + CloneItem::kTransformValid, 0);
    c.icall_this(site(9), guest_addr::ScatterClone_Init, array + i * ScatterClone::kSize,
                 self + ScatterCloneGroup::kParams, item);
  }
  local.release();
  if (!group_attach_list(c, site(10), site(11), site(12), guest_data::ScatterCloneListItem_vtable, scene, array, n))
    return kGroupFailed;
  return 2;
}

// Counts the marked points first, allocates that many clones, then walks the list again to fill
// them. Both passes must use the same mark test, or the element index could run past the array.
uint32_t point_setup(GuestContext& c, GuestSite site, uint32_t self) {
  GuestLocal block(c, ObjectParamBlock::kSize + 2 * Vec4::kSize, 4);
  uint32_t params = block.addr();
  uint32_t variants = params + ObjectParamBlock::kSize;   // up to four IDs
  uint32_t type_id = variants + Vec4::kSize;
  // Runs before the scene and the record are checked, so even a set-up refused for lack of them
  // has called it.
  c.icall_this(site(1), guest_addr::ObjectParamBlock_ctor, params);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (scene == 0 || record == 0) return kGroupFailed;
  c.icall_cdecl(site(2), guest_addr::MemAlloc, AssetRef::kSize, 0u);
  uint32_t ref = c.g_eax;
  if (ref != 0) {
    c.icall_this(site(3), guest_addr::AssetRef_Construct, ref);
  }
  st32(self + PointCloneGroup::kPathRef, ref);
  if (ref == 0) return kGroupFailed;
  c.icall_this(site(4), guest_addr::AssetRef_Acquire, ref, ld32(record + R::kAssetId));
  if (c.al() == 0) return kGroupFailed;
  uint32_t k = 0;
  // Here these four record words hold overlay IDs, not the parameters scatter_setup reads from
  // them. Used ones are packed to the front: empty, A, empty, B gives the variants A, B and k = 2.
  for (uint32_t w : {R::kAssetParam, R::kCount, R::kSpeedB, R::kSpeedA}) {
    uint32_t id = ld32(record + w);
    if (id != R::kNoVariant) st32(variants + 4 * k++, id);
  }
  c.icall_this(site(5), guest_addr::GameObject_ProcessNodeWord144, self, params);
  c.icall_cdecl(site(6), guest_addr::ResourceNode_GetTypeRecordAndId, type_id, record);
  uint32_t type_record = c.g_eax;
  if (type_record == 0) return kGroupFailed;
  int32_t count = 0;
  uint32_t points = group_points(ref, count);
  // The marks are added to the value already in the field, so it has to be 0 on entry for n to
  // equal the number of marked points.
  for (int32_t i = 0; points != 0 && i < count; ++i)
    if ((ld8(points + static_cast<uint32_t>(i) * PointEntry::kSize + PointEntry::kFlags) & R::kPointMarked) != 0)
      st32(self + PointCloneGroup::kCount, ld32(self + PointCloneGroup::kCount) + 1);
  uint32_t n = ld32(self + PointCloneGroup::kCount);
  if (n == 0) return kGroupFailed;
  uint32_t array = group_new_clones(c, site(7), site(8), PointClone::kSize, n);
  st32(self + PointCloneGroup::kElements, array);
  if (array == 0) return kGroupFailed;
  uint32_t j = 0;
  // i runs over the whole point list and j over the elements. With points 0 and 2 marked, element
  // 1 is initialised with point index 2.
  for (int32_t i = 0; i < count; ++i) {
    uint32_t pt = points + static_cast<uint32_t>(i) * PointEntry::kSize;
    if ((ld8(pt + PointEntry::kFlags) & R::kPointMarked) == 0) continue;
    c.icall_cdecl(site(9), guest_addr::CreateItemForTypedRecord, type_record, ld32(type_id));
    uint32_t item = c.g_eax;
    if (item == 0) return kGroupFailed;
    // Without variants there is no draw, which also avoids a division by 0. With k = 2 a draw of 7
    // picks variant 1.
    if (k > 0) {
      uint32_t v = draw_int(c, site(10)) % k;
      c.icall_this(site(11), guest_addr::AnimatedModel_SetOverlayId, item, ld32(variants + 4 * v));
    }
    c.icall_this(site(12), guest_addr::ResourceObj_SelectEntry140, item, R::kCloneAnim, R::kCloneAnim,
                 R::kCloneAnimThird);
    st32(item + CloneItem::kPosition + Vec4::kX, ld32(pt + PointEntry::kX));
    st32(item + CloneItem::kPosition + Vec4::kY, ld32(pt + PointEntry::kY));
    st32(item + CloneItem::kPosition + Vec4::kZ, ld32(pt + PointEntry::kZ));
    st32(item + CloneItem::kPosition + Vec4::kW, 0);
    st8(item + CloneItem::kTransformValid, 0);
    c.icall_this(site(13), guest_addr::PointClone_Init, array + j * PointClone::kSize, item, ref,
                 static_cast<uint32_t>(i));
    ++j;
  }
  block.release();
  if (!group_attach_list(c, site(14), site(15), site(16), guest_data::PointCloneListItem_vtable, scene, array, n))
    return kGroupFailed;
  return 2;
}

}  // namespace

// EAX = 2 ready, -1 refused (what was built stays for the destructor).
GUEST_FUNCTION(0x172370, ScatterCloneGroup_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::ScatterCloneGroupSetup_Unwind);
  // The result waits in a local until the exception link is undone, and EAX is set last so that
  // nothing in between can overwrite it.
  uint32_t result = scatter_setup(c, site, self);
  guest_eh_unlink(c, eh);
  c.g_eax = result;
  c.ret(0);
}

// EAX is 2 or -1 as for the scatter group. The link must be undone on each way out, so point_setup
// returns a value and the guest return stays here.
GUEST_FUNCTION(0x1728B0, PointCloneGroup_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::PointCloneGroupSetup_Unwind);
  uint32_t result = point_setup(c, site, self);
  guest_eh_unlink(c, eh);
  c.g_eax = result;
  c.ret(0);
}

// One flight step of every element. EAX = 2.
GUEST_FUNCTION(0x172C90, PointCloneGroup_Update) {
  uint32_t self = c.g_ecx;
  uint32_t array = ld32(self + PointCloneGroup::kElements);
  // The count and the path reference are read again for each element but the array address only
  // once, so a step must not move the array.
  for (uint32_t j = 0; j < ld32(self + PointCloneGroup::kCount); ++j)
    c.icall_this(site(1), guest_addr::PointClone_Step, array + j * PointClone::kSize,
                 ld32(self + PointCloneGroup::kPathRef));
  c.g_eax = 2;
  c.ret(0);
}
