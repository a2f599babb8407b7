// The screen item class: construction, destruction, binding to an element record and the
// selection of a keyed track over the item tree.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/screen_classes/screen_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

// The base constructor runs first, and the item's own vtable and fields go in over what it left.
// Track, time and loop are not written here; BindRecord gives them their values.
GUEST_FUNCTION(0x1B37C0, ScreenItemA_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenObjectA_ctor, self);
  st32(self + ScreenItemA::kRecord, 0);
  for (uint32_t field : {ScreenItemA::kActiveKeys, ScreenItemA::kGroup, ScreenItemA::kParent,
                         ScreenItemA::kLastChild, ScreenItemA::kFirstChild, ScreenItemA::kPrevSibling,
                         ScreenItemA::kNextSibling, ScreenItemA::kChildCount}) {
    st32(self + field, 0);
  }
  st32(self, guest_data::ScreenItemA_vtable);
  // Covers +732 to +752. kTime follows directly at +756 and is not part of the block.
  guest_fill32(self + ScreenItemA::kCurrent, 0u, ScreenItemA::kCurrentWords);
  st8(self + ScreenItemA::kCloseRequested, 0);
  c.g_eax = self;
  c.ret(0);
}

// Frees a private keyframe copy, then the screen-object base destruction.
GUEST_FUNCTION(0x1B3330, ScreenItemA_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::ScreenItemA_vtable);
  // The flag means that kActiveKeys is a heap copy owned by this item. Without it the pointer
  // leads into the record, which the item must not free.
  if (ld8(self + ScreenItemA::kPrivateKeys) != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, ld32(self + ScreenItemA::kActiveKeys));
    // Going back to the shared keys and clearing the flag leaves no pointer to freed memory and
    // keeps a second pass from freeing it again.
    st32(self + ScreenItemA::kActiveKeys, ld32(self + ScreenItemA::kSharedKeys));
    st8(self + ScreenItemA::kPrivateKeys, 0);
  }
  // From here the object counts as its base class, so virtual calls made during base destruction
  // do not reach item code.
  st32(self, guest_data::ScreenObjectA_vtable);
  c.icall_this(site(2), guest_addr::ScreenBase_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1B3830, ScreenItemA_DeletingDtor) { deleting_dtor(c, site, ScreenItemA_Destruct); }

GUEST_FUNCTION(0x1B3B70, ScreenItemA_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ScreenItemA::kSize, 0u);
  // Saved at once because the constructor call overwrites EAX. A failed allocation skips
  // construction and returns 0.
  uint32_t obj = c.g_eax;
  if (obj != 0) c.call_this(site(2), ScreenItemA_Construct, obj);
  c.g_eax = obj;
  c.ret(0);
}

// record (may be 0): binds the item to the record's first track, its resource, tint and modes.
GUEST_FUNCTION(0x1B33B0, ScreenItemA_BindRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  if (record != 0) {
    st32(self + ScreenItemA::kRecord, record);
    st8(self + ScreenItemA::kPrivateKeys, 0);
    uint32_t track = record + ScreenElementRecord::kTracks;
    st32(self + ScreenItemA::kTrack, track);
    uint32_t count = ld8(track + ScreenTrack::kKeyframeCount);
    st32(self + ScreenItemA::kKeyCount, count);
    // A first track without keyframes leaves both pointers at their old values, whereas
    // SelectTrack sets them to 0.
    if (count > 0) {
      st32(self + ScreenItemA::kActiveKeys, track + ScreenTrack::kKeyframes);
      st32(self + ScreenItemA::kSharedKeys, track + ScreenTrack::kKeyframes);
    }
    st32(self + ScreenItemA::kItemMode, 2);
    stf32(self + ScreenItemA::kTime, 0.0f);
    st8(self + ScreenItemA::kLoop, 0);
    // Stays 0 during the first evaluation and becomes 1 right after it, so the evaluation can tell
    // this call from later ones.
    st8(self + ScreenItemA::kBound, 0);
    st32(self + ScreenItemA::kPlayState, ScreenItemA::kStopped);
    c.icall_this(site(1), guest_addr::ScreenItemA_EvaluateKeyframes, self);
    st8(self + ScreenItemA::kBound, 1);

    uint32_t resource = ld32(record + ScreenElementRecord::kResourceId);
    uint32_t alternative = ld32(record + ScreenElementRecord::kAltResourceId);
    // An id of 0xFFFFFFFF means none. The record's own resource wins over the alternative, and the
    // model values and texture range are written with it alone.
    if (resource != 0xFFFFFFFFu) {
      c.icall_this(site(2), guest_addr::ScreenObject_BindResource, self,
                   ld32(record + ScreenElementRecord::kAssetId), resource, 0u);
      stf32(self + ScreenItemA::kModelX, 640.0f);
      stf32(self + ScreenItemA::kModelY, 480.0f);
      stf32(self + ScreenItemA::kModelDepth, 1.0f);
      stf32(self + ScreenItemA::kModelScale, 1.0f);
      guest_copy(self + ScreenItemA::kTexRange, record + ScreenElementRecord::kTexRange, Vec4::kSize);
    } else if (alternative != 0xFFFFFFFFu) {
      c.icall_this(site(3), guest_addr::ScreenObject_BindResource, self, ScreenItemA::kAltPackage,
                   alternative, 0u);
    }

    const uint32_t tint = self + ScreenItemA::kTint;
    stf32(tint + ScreenItemA::kTintValue, 1.0f);
    stf32(tint + ScreenItemA::kTintRate, 0.0f);
    st32(tint + ScreenItemA::kTintCounter, 0);

    uint32_t modes = ld16(record + ScreenElementRecord::kModeFlags);
    // The lowest of the three bits wins: 0x6 gives mode 4 and 0x7 gives mode 2. With none set, the
    // 2 stored earlier stays.
    if (modes & 1u) {
      st32(self + ScreenItemA::kItemMode, 2);
    } else if (modes & 2u) {
      st32(self + ScreenItemA::kItemMode, 4);
    } else if (modes & 4u) {
      st32(self + ScreenItemA::kItemMode, 7);
    }
    if (modes & 0x10u) st8(self + ScreenItemA::kShadowFlag, 1);
    if (ld8(record + ScreenElementRecord::kBuildFlags) & 1u) {
      st32(self + ScreenItemA::kLayoutFlags, ScreenItemA::kBoxFlagsFromRecord);
    }
  }
  c.g_eax = 0;  // false
  c.ret(4);
}

// key: makes the record's track with that key current here and in every child item; AL = 1
// when this item has such a track.
GUEST_FUNCTION(0x1B3510, ScreenItemA_SelectTrack) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  // The item must already be bound, since the record pointer is used as an address straight away.
  uint32_t record = ld32(self + ScreenItemA::kRecord);
  uint32_t tracks = ld32(record + ScreenElementRecord::kTrackCount);
  uint32_t track = record + ScreenElementRecord::kTracks;
  uint32_t found = 0;
  for (uint32_t k = 0; k < tracks; ++k) {
    if (ld32(track + ScreenTrack::kKey) == key) {
      found = track;
      break;
    }
    // Tracks are packed without an index, so the next one is found from this one's length: 8 bytes
    // of head plus 2 keyframes of 24 make 56, which leads from record + 56 to record + 112.
    track += ScreenTrack::kKeyframes + ld8(track + ScreenTrack::kKeyframeCount) * ScreenKeyframe::kSize;
  }
  // Nothing has been written so far, so an item without the key keeps its current track and state,
  // and its children are not visited.
  if (found == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  st32(self + ScreenItemA::kPlayState, ScreenItemA::kStopped);
  stf32(self + ScreenItemA::kTime, 0.0f);
  st8(self + ScreenItemA::kLoop, 0);
  // Must come before kActiveKeys is replaced: with the private flag set that pointer is a heap
  // copy, and overwriting it first would lose its address.
  c.icall_this(site(1), guest_addr::ScreenItemA_SetKeyframesPrivate, self, 0u);
  st32(self + ScreenItemA::kTrack, found);
  uint32_t count = ld8(found + ScreenTrack::kKeyframeCount);
  st32(self + ScreenItemA::kKeyCount, count);
  uint32_t keys = count > 0 ? found + ScreenTrack::kKeyframes : 0;
  st32(self + ScreenItemA::kActiveKeys, keys);
  st32(self + ScreenItemA::kSharedKeys, keys);
  c.icall_this(site(2), guest_addr::ScreenItemA_EvaluateKeyframes, self);
  // Goes down the tree depth first. A child without the key ends the search for its own subtree,
  // while its siblings are still tried.
  for (uint32_t child = ld32(self + ScreenItemA::kFirstChild); child != 0;
       child = ld32(child + ScreenItemA::kNextSibling)) {
    c.call_this(site(3), ScreenItemA_SelectTrack, child, key);
  }
  // Set last because the recursive calls leave their own answers in AL; a child's failure does not
  // change this item's result.
  c.set_al(1);
  c.ret(4);
}
