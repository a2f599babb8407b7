// The screen group class: construction and destruction, element queries and fan-out, showing a
// single element, activation and release with their flag-driven side effects, drawing with an
// optional black backdrop, and attaching an idle screen under a parent.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/screen_classes/screen_group.h"
#include "title/game/screen_classes/screen_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// Reads entry i of the guest array of element addresses. There is no range check, so i must be
// below group_count, and the result can be 0.
uint32_t group_element(uint32_t self, int32_t i) {
  return ld32(ld32(self + ScreenItemB::kElements) + 4 * static_cast<uint32_t>(i));
}

// The count is signed, so the walks do nothing for zero or a negative value.
int32_t group_count(uint32_t self) { return lds32(self + ScreenItemB::kElementCount); }

// An element matches the filter when the filter is -1 or its current track has that key. Array
// entries left 0 by a failed build are skipped by every walk.
bool group_matches(uint32_t self, uint32_t element) {
  // With the filter at -1 the element's track is not read at all. With any other filter the
  // element must have a current track, because its key is read without a null check.
  uint32_t filter = ld32(self + ScreenItemB::kTrackFilter);
  return filter == 0xFFFFFFFFu || ld32(ld32(element + ScreenItemA::kTrack) + ScreenTrack::kKey) == filter;
}

void group_set_camera_vector(float x) {
  // The camera owner must exist by now, as its pointer is used unchecked. Only x varies:
  // activation passes 0.4 or 0.3 and release passes 0.
  uint32_t v = ld32(guest_data::CameraOwnerPtr) + ScreenItemB::kCameraVector;
  stf32(v + Vec4::kX, x);
  stf32(v + Vec4::kY, 0.0f);
  stf32(v + Vec4::kZ, 0.0f);
}

void group_set_display_byte(uint32_t value) {
  // Without a display object there is nothing to mark, and the call does nothing.
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  if (display != 0) st8(display + ScreenItemB::kDisplayByte, value);
}

// Gives 0 when the quiet flag is set, else 1. Activation and release both use it, so pause and
// resume get the same argument as long as the flags stay the same.
uint32_t group_pause_argument(uint32_t flags) {
  return (flags & ScreenItemB::kFlagPauseQuiet) == 0 ? 1u : 0u;
}

}  // namespace

GUEST_FUNCTION(0x1B3850, ScreenItemB_Construct) {
  uint32_t self = c.g_ecx;
  // The base constructor goes first, since the fields and the vtable pointer set below belong to
  // the derived class and must be what remains.
  c.icall_this(site(1), guest_addr::ScreenObject_ctor, self);
  for (uint32_t field : {ScreenItemB::kOwnedBlock, ScreenItemB::kLayoutSet, ScreenItemB::kPackageKey,
                         ScreenItemB::kElements, ScreenItemB::kElementCount, ScreenItemB::kSequenceSource,
                         ScreenItemB::kExtraChild}) {
    st32(self + field, 0);
  }
  st8(self + ScreenItemB::kHoldsPackage, 0);
  st32(self, guest_data::ScreenItemB_vtable);
  st32(self + ScreenItemB::kLayoutId, 0xFFFFFFFFu);
  st32(self + ScreenItemB::kPendingLayoutId, 0xFFFFFFFFu);
  // -1 lets every element match. A 0 here would be taken as a track key and filter elements out.
  st32(self + ScreenItemB::kTrackFilter, 0xFFFFFFFFu);
  // The value 3 is pause plus hold display, so a group whose flags are left alone pauses the game
  // and draws the backdrop while active.
  st32(self + ScreenItemB::kFlags, ScreenItemB::kInitialFlags);
  c.g_eax = self;
  c.ret(0);
}

// Puts this class's vtable back first, so virtual calls made during teardown resolve to this
// class. The content is freed while the base part is still intact, and the base is destroyed last.
GUEST_FUNCTION(0x1B35D0, ScreenItemB_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::ScreenItemB_vtable);
  c.icall_this(site(1), guest_addr::ScreenItemB_FreeContent, self);
  c.icall_this(site(2), guest_addr::ScreenBase_Destruct, self);
  c.ret(0);
}

// Hands ScreenItemB_Destruct to the shared helper, which also deals with the delete argument.
GUEST_FUNCTION(0x1B38C0, ScreenItemB_DeletingDtor) { deleting_dtor(c, site, ScreenItemB_Destruct); }

// Allocates and constructs a group of kSize (396) bytes. When the allocation fails, the
// constructor is skipped and the caller gets 0.
GUEST_FUNCTION(0x1B3BD0, ScreenItemB_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ScreenItemB::kSize, 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) c.call_this(site(2), ScreenItemB_Construct, obj);
  c.g_eax = obj;
  c.ret(0);
}

// key: the first element whose record has that key, else 0.
GUEST_FUNCTION(0x1B2FD0, ScreenItemB_FindElementByKey) {
  // A plain walk in array order that ignores the track filter. Elements without a record are
  // passed over, and the loop condition stops the walk at the first hit, so a duplicate key
  // further on is not reached.
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t found = 0;
  for (int32_t i = 0; i < group_count(self) && found == 0; ++i) {
    uint32_t e = group_element(self, i);
    if (e == 0) continue;
    uint32_t record = ld32(e + ScreenItemA::kRecord);
    if (record != 0 && ld32(record + ScreenElementRecord::kKey) == key) found = e;
  }
  c.g_eax = found;
  c.ret(4);
}

// id, index (byte), type (-1: any): the first element whose record's ID word [index] is id.
GUEST_FUNCTION(0x1B3020, ScreenItemB_FindElement) {
  // Only the low byte of index counts, and it is not checked against the number of ID words, so
  // the caller must pass one the record really has. For example, index 2 compares the word 8 bytes
  // past kElementId.
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t index = c.arg(1) & 0xFFu;
  uint32_t type = c.arg(2);
  uint32_t found = 0;
  for (int32_t i = 0; i < group_count(self) && found == 0; ++i) {
    uint32_t e = group_element(self, i);
    if (e == 0) continue;
    uint32_t record = ld32(e + ScreenItemA::kRecord);
    if (record == 0) continue;
    if ((type == 0xFFFFFFFFu || ld32(record + ScreenElementRecord::kType) == type) &&
        ld32(record + ScreenElementRecord::kElementId + 4 * index) == id) {
      found = e;
    }
  }
  c.g_eax = found;
  c.ret(12);
}

// Stops at the first matching element that is playing. An empty group, or one where nothing
// matches the filter, gives 0.
GUEST_FUNCTION(0x1B3290, ScreenItemB_AnyElementPlaying) {
  uint32_t self = c.g_ecx;
  uint32_t any = 0;
  for (int32_t i = 0; i < group_count(self); ++i) {
    uint32_t e = group_element(self, i);
    if (e != 0 && group_matches(self, e) && lds32(e + ScreenItemA::kPlayState) == ScreenItemA::kPlaying) {
      any = 1;
      break;
    }
  }
  c.g_eax = any;
  c.ret(0);
}

// Looks for a matching element that is not finished, so an empty group or a filter without matches
// gives 1. This is not the opposite of ScreenItemB_AnyElementPlaying: an element that is neither
// playing nor finished makes both return 0.
GUEST_FUNCTION(0x1B32E0, ScreenItemB_AllElementsFinished) {
  uint32_t self = c.g_ecx;
  uint32_t all = 1;
  for (int32_t i = 0; i < group_count(self); ++i) {
    uint32_t e = group_element(self, i);
    if (e != 0 && group_matches(self, e) && lds32(e + ScreenItemA::kPlayState) != ScreenItemA::kFinished) {
      all = 0;
      break;
    }
  }
  c.g_eax = all;
  c.ret(0);
}

// loop, restart: plays every matching element.
GUEST_FUNCTION(0x1B31E0, ScreenItemB_PlayElements) {
  // The walk depends on the filter last set by ScreenItemB_SelectTrack. The count is read again on
  // each pass, so a change made by a play call is noticed.
  uint32_t self = c.g_ecx;
  uint32_t loop = c.arg(0) & 0xFFu;
  uint32_t restart = c.arg(1) & 0xFFu;
  for (int32_t i = 0; i < group_count(self); ++i) {
    uint32_t e = group_element(self, i);
    if (e != 0 && group_matches(self, e)) {
      c.icall_this(site(1), guest_addr::ScreenItemA_Play, e, loop, restart);
    }
  }
  c.ret(8);
}

// Clears only the loop byte of the matching elements. Their play state is left as it is.
GUEST_FUNCTION(0x1B3240, ScreenItemB_ClearElementLoop) {
  uint32_t self = c.g_ecx;
  for (int32_t i = 0; i < group_count(self); ++i) {
    uint32_t e = group_element(self, i);
    if (e != 0 && group_matches(self, e)) st8(e + ScreenItemA::kLoop, 0);
  }
  c.ret(0);
}

// key: the new filter, and the track on every element; EAX = 1 when any element had it.
GUEST_FUNCTION(0x1B3650, ScreenItemB_SelectTrack) {
  // The filter is stored first and stays even when no element has the track. Elements that did not
  // match the old filter are switched as well. After this the play and query walks see just the
  // elements whose current track has the key.
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  st32(self + ScreenItemB::kTrackFilter, key);
  uint32_t any = 0;
  for (int32_t i = 0; i < group_count(self); ++i) {
    uint32_t e = group_element(self, i);
    if (e == 0) continue;
    c.icall_this(site(1), guest_addr::ScreenItemA_SelectTrack, e, key);
    // Only the low byte of EAX is the answer of the call, so the upper bits are masked off.
    if ((c.g_eax & 0xFFu) != 0) any = 1;
  }
  c.g_eax = any;
  c.ret(4);
}

namespace {

// Sets the hidden bit on the element itself, then has ScreenItemA_HideTree deal with each direct
// child. The at argument is the call site number, which keeps the two callers' sites distinct. The
// next sibling is read after the call, so the child must still be linked then.
void group_hide_element(GuestContext& c, GuestSite site, int at, uint32_t e) {
  st32(e + ScreenItemA::kTaskFlags, ld32(e + ScreenItemA::kTaskFlags) | ScreenItemA::kTaskHidden);
  for (uint32_t child = ld32(e + ScreenItemA::kFirstChild); child != 0;
       child = ld32(child + ScreenItemA::kNextSibling)) {
    c.icall_this(site(at), guest_addr::ScreenItemA_HideTree, child, 0xFFFFFFFFu, 1u);
  }
}

}  // namespace

// key, show, hide: brings one element in on its shown track, out on its hidden track, or hides
// it at once.
GUEST_FUNCTION(0x1B36A0, ScreenItemB_ShowElement) {
  // Show wins when both arguments are set. The current track and the hidden bit are read before
  // anything is switched, because the choices below rest on the state at entry. An unknown key
  // does nothing.
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  bool show = (c.arg(1) & 0xFFu) != 0;
  bool hide = (c.arg(2) & 0xFFu) != 0;
  c.call_this(site(1), ScreenItemB_FindElementByKey, self, key);
  uint32_t e = c.g_eax;
  if (e != 0) {
    uint32_t track_key = ld32(ld32(e + ScreenItemA::kTrack) + ScreenTrack::kKey);
    bool hidden = (ld32(e + ScreenItemA::kTaskFlags) & ScreenItemA::kTaskHidden) != 0;
    if (show) {
      // An element already on view is left alone, so repeated show calls do not restart its track.
      if (track_key == ScreenItemB::kTrackHidden || ld32(e + ScreenItemB::kHoldCount) != 0 || hidden) {
        // The track has to be chosen before it is played, here without looping and from the start.
        // The hidden bit is cleared on the element, and the children are shown one by one.
        c.icall_this(site(2), guest_addr::ScreenItemA_SelectTrack, e, ScreenItemB::kTrackShown);
        c.icall_this(site(3), guest_addr::ScreenItemA_Play, e, 0u, 1u);
        st32(e + ScreenItemA::kTaskFlags, ld32(e + ScreenItemA::kTaskFlags) & ~ScreenItemA::kTaskHidden);
        for (uint32_t child = ld32(e + ScreenItemA::kFirstChild); child != 0;
             child = ld32(child + ScreenItemA::kNextSibling)) {
          c.icall_this(site(4), guest_addr::ScreenItemA_ShowTree, child, 0xFFFFFFFFu, 1u);
        }
      }
    } else if (hide) {
      // Hiding takes at least two calls. The first starts the hidden track, calls made while it
      // plays do nothing, and one made after it has finished sets the hidden bits. The caller
      // therefore has to keep asking.
      if (track_key != ScreenItemB::kTrackHidden) {
        c.icall_this(site(5), guest_addr::ScreenItemA_SelectTrack, e, ScreenItemB::kTrackHidden);
        c.icall_this(site(6), guest_addr::ScreenItemA_Play, e, 0u, 1u);
      } else if (lds32(e + ScreenItemA::kPlayState) == ScreenItemA::kFinished) {
        group_hide_element(c, site, 7, e);
      }
    } else {
      group_hide_element(c, site, 8, e);
    }
  }
  c.ret(12);
}

// Pauses, holds the display, moves the camera, mutes, registers for drawing, builds the extra
// object and takes the package, as the group flags say.
GUEST_FUNCTION(0x1B39D0, ScreenItemB_Activate) {
  // The flags are read once, so the calls below cannot change which effects take place. With the
  // initial flags of 3 the game is paused with argument 1, the display is held, and the camera
  // stays put.
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(self + ScreenItemB::kFlags);
  if (flags & ScreenItemB::kFlagPause) {
    c.icall_this(site(1), guest_addr::GameState_Pause, guest_data::GameState, group_pause_argument(flags));
  }
  // One of three at most: holding the display rules out a camera move, and near wins over far when
  // both are set.
  if (flags & ScreenItemB::kFlagHoldDisplay) {
    c.icall_this(site(2), guest_addr::GameState_ClearFlag2, guest_data::GameState, 1u);
  } else if (flags & ScreenItemB::kFlagCameraNear) {
    group_set_camera_vector(0.4f);
  } else if (flags & ScreenItemB::kFlagCameraFar) {
    group_set_camera_vector(0.3f);
  }
  if (flags & ScreenItemB::kFlagDisplayByte) group_set_display_byte(1);
  if (flags & ScreenItemB::kFlagSound) {
    c.icall_cdecl(site(3), guest_addr::Sound_PostCmd11, ScreenItemB::kSoundCategory, 1u);
  }
  uint32_t source = ld32(self + ScreenItemB::kSequenceSource);
  // Without a source of its own the group attaches to the camera owner's draw target.
  if (source == 0) source = ld32(ld32(guest_data::CameraOwnerPtr) + ScreenItemB::kCameraDrawTarget);
  c.icall_this(site(4), guest_addr::TaskNode_AttachToOwner, self, source);
  if (flags & ScreenItemB::kFlagExtraObject) {
    c.icall_cdecl(site(5), guest_addr::MemAlloc, ScreenItemB::kPlainScreenSize, 0u);
    uint32_t extra = c.g_eax;
    // Without memory the group goes on without its extra object.
    if (extra != 0) {
      c.icall_this(site(6), guest_addr::ScreenObject_ctor, extra);
      // Goes on with the address the constructor returned in EAX.
      extra = c.g_eax;
      st32(self + ScreenItemB::kExtraChild, extra);
      c.icall_this(site(7), guest_addr::TaskNode_AddChild, self, extra, ScreenItemB::kExtraChildFlags);
      c.icall_this(site(8), guest_addr::ListInsert, self + ScreenItemB::kChildList,
                   extra + ScreenItemB::kSiblingLink, ScreenItemB::kExtraChildFlags);
      c.icall_this(site(9), guest_addr::ScreenObject_AttachSurface, extra, 0u);
      // Read only after the attach call, and it may still be 0, in which case there are no bits to
      // set.
      uint32_t surface = ld32(extra + ScreenItemB::kOwnSurface);
      if (surface != 0) {
        // The bits are added with OR, so the others in the word are kept.
        st32(surface + ScreenItemB::kSurfaceWord,
             ld32(surface + ScreenItemB::kSurfaceWord) | ScreenItemB::kSurfaceBits);
      }
    }
  }
  uint32_t key = ld32(self + ScreenItemB::kPackageKey);
  if (key != 0) {
    c.icall_this(site(10), guest_addr::AssetRefManager_AcquireFileByKey, guest_data::AssetRefManager, key);
    // Records that the group took the package, which happens only for a non-zero key.
    st8(self + ScreenItemB::kHoldsPackage, 1);
  }
  uint32_t asset = ld32(self + ScreenItemB::kOwnedBlock);
  if (asset != 0) c.icall_this(site(11), guest_addr::SetField76, self, asset);
  // Any earlier track choice is dropped here, so ScreenItemB_SelectTrack must be called after
  // activation for its filter to last.
  st32(self + ScreenItemB::kTrackFilter, 0xFFFFFFFFu);
  c.icall_this(site(12), guest_addr::ClearField112, self);
  c.ret(0);
}

// Undoes the activation's flag effects, releases the content and continues in the base release.
GUEST_FUNCTION(0x1B3140, ScreenItemB_Release) {
  // The flags are read afresh, so they must not change between activation and release, or an
  // effect would be left in place or undone without having been applied.
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(self + ScreenItemB::kFlags);
  if (flags & ScreenItemB::kFlagPause) {
    c.icall_this(site(1), guest_addr::GameState_Resume, guest_data::GameState, group_pause_argument(flags));
  }
  if (flags & ScreenItemB::kFlagHoldDisplay) {
    // Same precedence as in activation: the camera vector is reset only if the display was not
    // held, since otherwise it was not moved.
    c.icall_this(site(2), guest_addr::GameState_SetFlag2, guest_data::GameState, 1u);
  } else if (flags & (ScreenItemB::kFlagCameraNear | ScreenItemB::kFlagCameraFar)) {
    group_set_camera_vector(0.0f);
  }
  if (flags & ScreenItemB::kFlagDisplayByte) group_set_display_byte(0);
  if (flags & ScreenItemB::kFlagSound) {
    c.icall_cdecl(site(3), guest_addr::Sound_PostCmd10, ScreenItemB::kSoundCategory);
  }
  c.icall_this(site(4), guest_addr::ScreenItemB_FreeContent, self);
  // The calls above may have changed ECX, so it is set again before the jump. The base release
  // then returns straight to the caller, which is why there is no ret here.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_Release);
}

// With the play-on-draw flag, each call plays the matching elements from the start, without
// looping, before the base function takes over by a jump.
GUEST_FUNCTION(0x1B3630, ScreenItemB_EnsureDrawTarget) {
  uint32_t self = c.g_ecx;
  if (ld32(self + ScreenItemB::kFlags) & ScreenItemB::kFlagPlayOnDraw) {
    c.call_this(site(1), ScreenItemB_PlayElements, self, 0u, 1u);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_EnsureDrawTarget);
}

// target: an opaque black backdrop over the camera owner's target while active and holding the
// display; then the base drawing.
GUEST_FUNCTION(0x1B30D0, ScreenItemB_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  // Both conditions are needed. The fill must come before the refresh below, or it would cover
  // what the group draws.
  if (lds32(self + ScreenItemB::kTaskState) == ScreenItemB::kStateActive &&
      (ld32(self + ScreenItemB::kFlags) & ScreenItemB::kFlagHoldDisplay) != 0) {
    uint32_t owner_target = ld32(ld32(guest_data::CameraOwnerPtr) + ScreenItemB::kCameraDrawTarget);
    // The fill call takes a guest address, so the rectangle is copied into a temporary on the
    // guest stack.
    GuestLocal rect(c, ViewRect::kSize, 4);
    guest_copy(rect.addr(), owner_target + ScreenItemB::kTargetRect, ViewRect::kSize);
    c.icall_this(site(1), guest_addr::ScreenObject_FillRect, target, rect.addr(),
                 ScreenItemB::kBackdropColour);
  }
  c.icall_this(site(2), guest_addr::ScreenObject_Refresh, self, target);
  c.ret(4);
}

// The track is chosen first, so that the filter is in place if ScreenItemB_EnsureDrawTarget plays
// the elements: only those with the open track then start. That function also does the return for
// this one.
GUEST_FUNCTION(0x1B4260, ScreenItemB_SelectTrack2DAndEnsureDrawTarget) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), ScreenItemB_SelectTrack, self, ScreenItemB::kTrackOpen);
  c.g_ecx = self;
  ScreenItemB_EnsureDrawTarget();
}

// Passes ECX and the stack on untouched. ScreenItemB_Draw pops the argument and returns, so a ret
// here would unwind twice.
GUEST_FUNCTION(0x1B4280, ScreenItemB_DrawStub) { ScreenItemB_Draw(); }

// parent: attaches an idle screen at the head of parent's children, or under the game state.
GUEST_FUNCTION(0x1B3090, ScreenObject_Attach) {
  uint32_t self = c.g_ecx;
  uint32_t parent = c.arg(0);
  // A screen that is not idle, or not marked ready, is left where it is, and the caller is not
  // told.
  if (lds32(self + ScreenItemB::kTaskState) == ScreenItemB::kStateIdle &&
      ld32(self + ScreenItemB::kTaskReady) != 0) {
    if (parent != 0) {
      c.icall_this(site(1), guest_addr::TaskNode_AddChild, parent, self, ScreenItemB::kAttachAtHead);
    } else {
      c.icall_this(site(2), guest_addr::TaskNode_AddChildResetting, guest_data::GameState, self, 0u);
    }
  }
  c.ret(4);
}
