// Element services of a screen group: walking the packed layout data, readiness of the
// elements, deleting them, releasing the group's content and gating its asset request.
#include "runtime/core/guest.h"
#include "title/game/screen_classes/screen_group.h"
#include "title/game/screen_classes/screen_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"

namespace {

// The address just past an element record: its head, then each track's head and keyframes.
uint32_t group_record_end(uint32_t record) {
  uint32_t tracks = ld32(record + ScreenElementRecord::kTrackCount);
  uint32_t p = record + ScreenElementRecord::kTracks;
  for (uint32_t k = 0; k < tracks; ++k) {
    p += ScreenTrack::kKeyframes + ld8(p + ScreenTrack::kKeyframeCount) * ScreenKeyframe::kSize;
  }
  return p;
}

// A screen object is ready when its TaskNode state is idle and the word beside it is set.
bool group_object_ready(uint32_t obj) {
  return lds32(obj + ScreenItemB::kTaskState) == ScreenItemB::kStateIdle &&
         ld32(obj + ScreenItemB::kTaskReady) != 0;
}

}  // namespace

// layout, index: EAX = the address of element record [index], 0 outside the range.
GUEST_FUNCTION(0x1B2770, ScreenItemB_GetElementRecord) {
  uint32_t self = c.g_ecx;
  uint32_t layout = c.arg(0);
  int32_t index = static_cast<int32_t>(c.arg(1));
  uint32_t result = 0;
  if (layout != 0) {
    int32_t count = lds32(layout + ScreenGroupLayout::kElementCount);
    bool building = ld8(self + ScreenItemB::kBuilding) != 0;
    if (count != 0 && index >= 0 && (index < count || (building && index == count))) {
      result = layout + ScreenGroupLayout::kRecords;
      for (int32_t i = 0; i < index; ++i) result = group_record_end(result);
    }
  }
  c.g_eax = result;
  c.ret(8);
}

// layout ID: EAX = the layout of the loaded set with that ID, or 0.
GUEST_FUNCTION(0x1B2F90, ScreenItemB_FindLayout) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t set = ld32(self + ScreenItemB::kLayoutSet);
  uint32_t result = 0;
  if (set != 0) {
    uint32_t count = ld16(set + ScreenLayoutSet::kLayoutCount);
    uint32_t layout = set + ScreenLayoutSet::kLayouts;
    for (uint32_t i = 0; i < count && layout != 0; ++i) {
      if (ld32(layout + ScreenGroupLayout::kId) == id) {
        result = layout;
        break;
      }
      c.call_this(site(1), ScreenItemB_GetElementRecord, self, layout,
                  ld32(layout + ScreenGroupLayout::kElementCount));
      layout = c.g_eax;
    }
  }
  c.g_eax = result;
  c.ret(4);
}

// Destroys every element object, then frees the element array.
GUEST_FUNCTION(0x1B2710, ScreenItemB_DeleteElements) {
  uint32_t self = c.g_ecx;
  for (int32_t i = 0; i < lds32(self + ScreenItemB::kElementCount); ++i) {
    uint32_t element = ld32(ld32(self + ScreenItemB::kElements) + 4 * static_cast<uint32_t>(i));
    if (element != 0) c.vcall(site(1), element, ScreenItemB::kSlotDelete, 1u);
  }
  uint32_t elements = ld32(self + ScreenItemB::kElements);
  if (elements != 0) {
    c.icall_cdecl(site(2), guest_addr::MemFree, elements);
    st32(self + ScreenItemB::kElements, 0);
    st32(self + ScreenItemB::kElementCount, 0);
  }
  c.ret(0);
}

// kick: AL = 1 when every element is ready; with kick set the others are closed and flagged.
GUEST_FUNCTION(0x1B2EA0, ScreenItemB_AllElementsReady) {
  uint32_t self = c.g_ecx;
  bool kick = (c.arg(0) & 0xFFu) != 0;
  uint32_t all_ready = 1;
  for (int32_t i = 0; i < lds32(self + ScreenItemB::kElementCount); ++i) {
    uint32_t element = ld32(ld32(self + ScreenItemB::kElements) + 4 * static_cast<uint32_t>(i));
    if (element == 0 || group_object_ready(element)) continue;
    all_ready = 0;
    if (kick) {
      c.vcall(site(1), element, ScreenItemB::kSlotClose, 0u);
      st32(element + ScreenItemB::kTaskFlags,
           ld32(element + ScreenItemB::kTaskFlags) | ScreenItemB::kKickFlags);
    }
  }
  c.set_al(static_cast<uint8_t>(all_ready));
  c.ret(4);
}

// Forgets the layout set, deletes the elements, frees the owned block, drops the package
// reference and destroys (or, when busy, closes) the extra child object.
GUEST_FUNCTION(0x1B2F00, ScreenItemB_FreeContent) {
  uint32_t self = c.g_ecx;
  st32(self + ScreenItemB::kLayoutSet, 0);
  c.call_this(site(1), ScreenItemB_DeleteElements, self);
  uint32_t block = ld32(self + ScreenItemB::kOwnedBlock);
  if (block != 0) {
    c.icall_cdecl(site(2), guest_addr::MemFree, block);
    st32(self + ScreenItemB::kOwnedBlock, 0);
  }
  uint32_t key = ld32(self + ScreenItemB::kPackageKey);
  if (key != 0 && ld8(self + ScreenItemB::kHoldsPackage) != 0) {
    c.icall_this(site(3), guest_addr::AssetRefManager_ReleaseFileByKey, guest_data::AssetRefManager,
                 key);
    st8(self + ScreenItemB::kHoldsPackage, 0);
  }
  uint32_t extra = ld32(self + ScreenItemB::kExtraChild);
  if (extra != 0) {
    if (group_object_ready(extra)) {
      c.vcall(site(4), extra, ScreenItemB::kSlotDelete, 1u);
      st32(self + ScreenItemB::kExtraChild, 0);
    } else {
      st32(extra + ScreenItemB::kTaskFlags,
           ld32(extra + ScreenItemB::kTaskFlags) | ScreenItemB::kClosingFlag);
      c.vcall(site(5), extra, ScreenItemB::kSlotClose, 0u);
    }
  }
  c.ret(0);
}

// EAX = 0 while the group's package is not loaded, else the TaskNode asset request's result.
GUEST_FUNCTION(0x1B2800, ScreenItemB_RequestAsset) {
  uint32_t self = c.g_ecx;
  uint32_t key = ld32(self + ScreenItemB::kPackageKey);
  if (key != 0) {
    c.icall_this(site(1), guest_addr::AssetRefManager_IsFileLoadedByKey, guest_data::AssetRefManager,
                 key);
    if (c.g_eax == 0) {
      c.ret(0);
      return;
    }
  }
  c.icall_this(site(2), guest_addr::TaskNode_AssetsReady, self);
  c.ret(0);
}
