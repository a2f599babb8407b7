// Loading a blend track's keys from a key-list block of a data package: the timed keys, then the
// frame keys, each resolved to its package (items whose package is not loaded are left out), the
// current key and its frame span.
#include <bit>

#include "runtime/core/guest.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"

namespace {

// The package of an item's key: the root's own package for -1, else the registered package.
uint32_t key_item_package(GuestContext& c, uint32_t ret, uint32_t root, uint32_t key) {
  // The own-package key is answered from the root without a lookup call. For another key the
  // result of the lookup is handed back as it is, and the callers take 0 to mean that the item
  // must be skipped.
  if (key == KeyListDef::kOwnPackageKey) return ld32(root + TrackRoot::kOwnPackage);
  c.icall_cdecl(ret, guest_addr::SortedKeyTable_Find, key);
  return c.g_eax;
}

// A key naming its clip; the cached entry keeps its old value.
void put_track_key(uint32_t key, uint32_t package, uint32_t id, uint32_t position, uint16_t first, uint16_t last) {
  st32(key + TrackKey::kClipRef + PackageRef::kPackage, package);
  st32(key + TrackKey::kClipRef + PackageRef::kId, id);
  // A key entry may be written over an older one, so the generation is reset together with the
  // package and ID; otherwise the new pair would stand beside the generation of the old reference.
  st32(key + TrackKey::kClipRef + PackageRef::kGeneration, PackageRef::kUnresolved);
  st32(key + TrackKey::kLookupId, TrackKey::kNoLookup);
  st32(key + TrackKey::kPosition, position);
  st16(key + TrackKey::kFirstFrame, first);
  st16(key + TrackKey::kLastFrame, last);
}

}  // namespace

GUEST_FUNCTION(0x214630, BlendTrack_LoadKeys) {
  uint32_t self = c.g_ecx;
  uint32_t root = c.arg(0);
  uint32_t def = c.arg(1);
  uint32_t old_keys = ld32(self + BlendTrack::kKeys);
  // Only an array from MemAlloc may be freed. The inline key lies inside the track and is marked
  // as not owned, so the flag has to be tested as well as the pointer, before both are overwritten
  // below.
  if (ld8(self + BlendTrack::kKeysOwned) != 0 && old_keys != 0)
    c.icall_cdecl(site(1), guest_addr::MemFree, old_keys);
  uint32_t n_timed = ld8(def + KeyListDef::kTimedCount);
  uint32_t n_frame = ld8(def + KeyListDef::kFrameCount);
  uint32_t total = n_timed + n_frame;
  // The room is sized by the listed items, before any package is looked up. Three timed and two
  // frame items get five entries even if only three are stored; with none or one the inline key is
  // enough.
  if (total < 2) {
    st32(self + BlendTrack::kKeys, self + BlendTrack::kInlineKey);
    st8(self + BlendTrack::kKeysOwned, 0);
  } else {
    c.icall_cdecl(site(2), guest_addr::MemAlloc, total * TrackKey::kSize, 0u);
    if (c.g_eax == 0) title_precondition_stop("BlendTrack_LoadKeys: no memory for the key array", site.entry);
    st32(self + BlendTrack::kKeys, c.g_eax);
    st8(self + BlendTrack::kKeysOwned, 1);
  }
  uint32_t keys = ld32(self + BlendTrack::kKeys);
  st8(self + BlendTrack::kTimedKeyCount, 0);
  // The target index runs behind the item index once an item is skipped: if item 1 of three has no
  // package, item 2 goes to entry 1 and the array has no gap.
  uint32_t stored = 0;
  for (uint32_t i = 0; i < n_timed; ++i) {
    uint32_t item = def + KeyListDef::kItems + i * TimedKeyItem::kSize;
    uint32_t package = key_item_package(c, site(3), root, ld32(item + TimedKeyItem::kPackageKey));
    if (package == 0) continue;
    put_track_key(keys + stored * TrackKey::kSize, package, ld32(item + TimedKeyItem::kId),
                  ld32(item + TimedKeyItem::kPosition), ld16(item + TimedKeyItem::kFirstFrame),
                  ld16(item + TimedKeyItem::kLastFrame));
    ++stored;
    st8(self + BlendTrack::kTimedKeyCount, static_cast<uint8_t>(stored));
  }
  st8(self + BlendTrack::kFrameKeyCount, 0);
  // Skipped timed items still take up room in the block, so the frame items are found by the
  // listed count and not by the stored one.
  uint32_t frames = def + KeyListDef::kItems + n_timed * TimedKeyItem::kSize;
  uint32_t stored_frames = 0;
  for (uint32_t i = 0; i < n_frame; ++i) {
    uint32_t item = frames + i * FrameKeyItem::kSize;
    uint32_t package = key_item_package(c, site(4), root, ld32(item + FrameKeyItem::kPackageKey));
    if (package == 0) continue;
    // The signed frame number becomes a float position, so -5 gives -5.0f. It is passed on as its
    // bit pattern because put_track_key stores the position as a raw word.
    float position = static_cast<float>(lds16(item + FrameKeyItem::kFrame));
    put_track_key(keys + (stored + stored_frames) * TrackKey::kSize, package, ld32(item + FrameKeyItem::kId),
                  std::bit_cast<uint32_t>(position), ld16(item + FrameKeyItem::kFirstFrame), 0);
    ++stored_frames;
    st8(self + BlendTrack::kFrameKeyCount, static_cast<uint8_t>(stored_frames));
  }
  uint32_t current = ld8(def + KeyListDef::kInitialKey);
  if (stored < current) current = stored;
  st16(self + BlendTrack::kKeyIndex, static_cast<uint16_t>(current));
  uint32_t key = keys + current * TrackKey::kSize;
  // Both frames are read as signed values. Frames 10 and 40 give 30 without a clip; a frame key
  // has last frame 0, so first frame 4 gives -4 and the clip is asked.
  int32_t span = lds16(key + TrackKey::kLastFrame) - lds16(key + TrackKey::kFirstFrame);
  if (span >= 1) {
    st16(self + BlendTrack::kFrameSpan, static_cast<uint16_t>(span));
  } else {
    c.icall_this(site(5), guest_addr::TrackKey_GetClip, key, root);
    uint32_t clip = c.g_eax;
    st16(self + BlendTrack::kFrameSpan, clip != 0 ? ld16(clip + AnimClip::kFrameCount) : static_cast<uint16_t>(span));
  }
  c.ret(8);
}
