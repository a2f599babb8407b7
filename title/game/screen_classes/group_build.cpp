// Building a screen group's elements from its current layout, switching layouts now or once the
// old elements have left, loading the layout set and the group's per-frame step.
#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/game/screen_classes/screen_group.h"
#include "title/game/screen_classes/screen_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

struct BuildCase {
  uint32_t size;
  uint32_t ctor;
};

// The creation cases in the order of their bodies in the build routine.
constexpr BuildCase kBuildCases[ScreenGroupBuild::kCases] = {
    {912, guest_addr::HudElement_Construct},         {940, guest_addr::ShopScreen_Construct},
    {820, guest_addr::MapPage_Construct},            {896, guest_addr::ProgressPanelItem_Construct},
    {816, guest_addr::SimpleScreenItem_Construct},   {816, guest_addr::PausingScreenItem_Construct},
    {1000, guest_addr::ModelScreenItem_Construct},   {980, guest_addr::ProgressListScreen_Construct},
    {824, guest_addr::KindSelectorItem_Construct},   {848, guest_addr::ScrollTextItem_Construct},
    {848, guest_addr::ViewerBrowseItem16_Construct}, {844, guest_addr::ViewerBrowseItem12_Construct},
    {832, guest_addr::ModelViewerItem_Construct},    {820, guest_addr::RecordTableItem_Construct},
    {816, guest_addr::ScreenItemA_Construct},
};

std::atomic<bool> build_case_reported{false};

// The creation case of an element type: the jump table's entry ranked among the routine's case
// bodies; a type past the table, or a word that names no case, takes the plain item.
const BuildCase& build_case_for(uint32_t type) {
  uint32_t index = type - ScreenGroupBuild::kFirstType;
  if (index >= ScreenGroupBuild::kTableEntries) return kBuildCases[ScreenGroupBuild::kCases - 1];
  int32_t rank = routine_case_or_none(guest_data::ScreenItemB_BuildElements_JumpTable,
                                      ScreenGroupBuild::kTableEntries, guest_addr::ScreenItemB_BuildElements,
                                      guest_data::ScreenItemB_BuildElements_JumpTable, index,
                                      ScreenGroupBuild::kCases, "ScreenItemB_BuildElements",
                                      build_case_reported);
  return kBuildCases[rank < 0 ? ScreenGroupBuild::kCases - 1 : rank];
}

bool build_all_ready(GuestContext& c, uint32_t ret, uint32_t self, uint32_t kick) {
  c.icall_this(ret, guest_addr::ScreenItemB_AllElementsReady, self, kick);
  return (c.g_eax & 0xFFu) != 0;
}

}  // namespace

// EAX = 1 when the current layout's elements were built, 0 without layout or array.
GUEST_FUNCTION(0x1B3C30, ScreenItemB_BuildElements) {
  uint32_t self = c.g_ecx;
  st8(self + ScreenItemB::kBuilding, 1);
  c.icall_this(site(1), guest_addr::ScreenItemB_FindLayout, self, ld32(self + ScreenItemB::kLayoutId));
  uint32_t layout = c.g_eax;
  if (layout == 0) {
    st8(self + ScreenItemB::kBuilding, 0);
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  int32_t n = lds32(layout + ScreenGroupLayout::kElementCount);
  st32(self + ScreenItemB::kElementCount, static_cast<uint32_t>(n));
  c.icall_cdecl(site(2), guest_addr::MemAlloc, 4 * static_cast<uint32_t>(n), 0u);
  uint32_t array = c.g_eax;
  st32(self + ScreenItemB::kElements, array);
  if (array == 0) {
    st8(self + ScreenItemB::kBuilding, 0);
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t slot = array + 4 * static_cast<uint32_t>(i);
    c.icall_this(site(3), guest_addr::ScreenItemB_GetElementRecord, self, layout, static_cast<uint32_t>(i));
    uint32_t record = c.g_eax;
    // An entry without a record is left 0, so that every later walk skips it.
    if (record == 0) {
      st32(slot, 0);
      continue;
    }
    const BuildCase& kind = build_case_for(ld32(record + ScreenElementRecord::kType));
    c.icall_cdecl(site(4), guest_addr::MemAlloc, kind.size, 0u);
    uint32_t item = c.g_eax;
    if (item != 0) {
      c.icall_this(site(5), kind.ctor, item);
      item = c.g_eax;
    }
    st32(slot, item);
    if (item == 0) continue;
    st32(item + ScreenItemA::kGroup, self);
    c.icall_this(site(6), guest_addr::ScreenItemA_BindRecord, item, record);
    uint32_t parent = (ld8(record + ScreenElementRecord::kBuildFlags) & ScreenGroupBuild::kAttachToExtra) != 0
                          ? ld32(self + ScreenItemB::kExtraChild)
                          : self;
    if (lds32(self + ScreenItemB::kTaskState) == ScreenItemB::kStateActive) {
      c.icall_this(site(7), guest_addr::TaskNode_AddChildAndList, parent, item, 0u);
    } else {
      c.icall_this(site(8), guest_addr::TaskNode_AddChildNotifyingAndList, parent, item, 0u);
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    c.icall_this(site(9), guest_addr::ScreenItemB_GetElementRecord, self, layout, static_cast<uint32_t>(i));
    uint32_t record = c.g_eax;
    if (record == 0) continue;
    uint32_t parent_index = ld8(record + ScreenElementRecord::kParentIndex);
    uint32_t child = ld32(array + 4 * static_cast<uint32_t>(i));
    if (parent_index == ScreenGroupBuild::kParentNone || child == 0) continue;
    // A parent index past the layout or naming an empty entry leaves the child at the top.
    if (static_cast<int32_t>(parent_index) >= n) continue;
    uint32_t parent = ld32(array + 4 * parent_index);
    if (parent == 0) continue;
    c.icall_this(site(10), guest_addr::ScreenObject_LinkLayoutToParent, child, parent, 0u);
    st32(child + ScreenItemA::kParent, parent);
    st32(parent + ScreenItemA::kChildCount, ld32(parent + ScreenItemA::kChildCount) + 1);
    uint32_t last = ld32(parent + ScreenItemA::kLastChild);
    if (ld32(parent + ScreenItemA::kFirstChild) != 0) {
      st32(child + ScreenItemA::kPrevSibling, last);
      st32(last + ScreenItemA::kNextSibling, child);
    } else {
      st32(parent + ScreenItemA::kFirstChild, child);
    }
    st32(parent + ScreenItemA::kLastChild, child);
  }
  st8(self + ScreenItemB::kBuilding, 0);
  c.g_eax = 1;
  c.ret(0);
}

// id: switches to that layout now when every element is idle, or lets the busy ones leave and
// builds the new layout beside them.
GUEST_FUNCTION(0x1B4100, ScreenItemB_ChangeLayout) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  if (ld32(self + ScreenItemB::kLayoutSet) == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  if (id == ld32(self + ScreenItemB::kLayoutId) && !build_all_ready(c, site(1), self, 0u)) {
    c.g_eax = 1;
    c.ret(4);
    return;
  }
  if (ld32(self + ScreenItemB::kPendingLayoutId) != 0xFFFFFFFFu) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  if (build_all_ready(c, site(2), self, 1u)) {
    c.icall_this(site(3), guest_addr::ScreenItemB_DeleteElements, self);
  } else {
    uint32_t elements = ld32(self + ScreenItemB::kElements);
    if (elements != 0) {
      c.icall_cdecl(site(4), guest_addr::MemFree, elements);
      st32(self + ScreenItemB::kElements, 0);
      st32(self + ScreenItemB::kElementCount, 0);
    }
  }
  st32(self + ScreenItemB::kLayoutId, id);
  c.call_this(site(5), ScreenItemB_BuildElements, self);
  c.ret(4);
}

// Resolves the layout set from the package key and builds; the node is then loaded.
GUEST_FUNCTION(0x1B41B0, ScreenItemB_Load) {
  uint32_t self = c.g_ecx;
  uint32_t key = ld32(self + ScreenItemB::kPackageKey);
  if (key != 0) {
    c.icall_this(site(1), guest_addr::AssetRefManager_GetFileData, guest_data::AssetRefManager, key);
    st32(self + ScreenItemB::kLayoutSet, c.g_eax);
    if (c.g_eax != 0) c.call_this(site(2), ScreenItemB_BuildElements, self);
  }
  st32(self + ScreenItemB::kTaskReady, ScreenGroupBuild::kLoadedReady);
  c.g_eax = 1;
  c.ret(0);
}

// A pending layout is built once every element is idle; then the base ramp step.
GUEST_FUNCTION(0x1B41F0, ScreenItemB_Step) {
  uint32_t self = c.g_ecx;
  uint32_t pending = ld32(self + ScreenItemB::kPendingLayoutId);
  if (pending != 0xFFFFFFFFu && build_all_ready(c, site(1), self, 0u)) {
    c.icall_this(site(2), guest_addr::ScreenItemB_DeleteElements, self);
    st32(self + ScreenItemB::kLayoutId, ld32(self + ScreenItemB::kPendingLayoutId));
    st32(self + ScreenItemB::kPendingLayoutId, 0xFFFFFFFFu);
    c.call_this(site(3), ScreenItemB_BuildElements, self);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_AdvanceRamp);
}
