// The key records of a blend track: resolving a key's clip in its package (or in the root the
// caller names) and choosing the key segment and fraction that a blend parameter falls into.
#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"

// The key's ID goes into the lookup cache; an index-form ID is checked against the root's clip
// table, which leaves it as it was when the index is found.
GUEST_FUNCTION(0x214450, TrackKey_PrepareLookupId) {
  uint32_t self = c.g_ecx;
  uint32_t root = c.arg(0);
  uint32_t id = ld32(self + TrackKey::kClipRef + PackageRef::kId);
  st32(self + TrackKey::kLookupId, id);
  if (id != TrackKey::kNoLookup && (id & TypedId::kPlainFlag) != 0) {
    c.icall_cdecl(site(1), guest_addr::IdTable_Find, id, root + TrackRoot::kClips, TrackRoot::kClipEntrySize);
    int32_t index = static_cast<int32_t>(c.g_eax);
    if (index >= 0) {
      uint32_t cache = ld32(self + TrackKey::kLookupId);
      st32(self + TrackKey::kLookupId,
           (cache & ~TypedId::kIndexMask) | static_cast<uint32_t>(index) | TypedId::kPlainFlag);
    }
  }
  c.g_eax = ld32(self + TrackKey::kLookupId);
  c.ret(4);
}

// A key with a package resolves through its reference; one without resolves in the root the
// caller passes, by its prepared lookup ID.
GUEST_FUNCTION(0x2144A0, TrackKey_GetClip) {
  uint32_t self = c.g_ecx;
  uint32_t root = c.arg(0);
  if (ld32(self + TrackKey::kClipRef + PackageRef::kPackage) != 0) {
    c.icall_this(site(1), guest_addr::PackageRef_Get108, self + TrackKey::kClipRef);
    uint32_t entry = c.g_eax;
    c.g_eax = entry == 0 ? 0 : ld32(entry + TrackRoot::kEntryObject);
    c.ret(4);
    return;
  }
  if (root == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  if (ld32(self + TrackKey::kLookupId) == TrackKey::kNoLookup)
    c.call_this(site(2), TrackKey_PrepareLookupId, self, root);
  c.icall_cdecl(site(3), guest_addr::IdTable_Find, ld32(self + TrackKey::kLookupId), root + TrackRoot::kClips,
                TrackRoot::kClipEntrySize);
  int32_t index = static_cast<int32_t>(c.g_eax);
  uint32_t entries = id_table_entry_base(root + TrackRoot::kClips);
  if (index < 0 || entries == 0) {
    c.g_eax = 0;
  } else {
    c.g_eax = ld32(entries + static_cast<uint32_t>(index) * TrackRoot::kClipEntrySize + TrackRoot::kEntryObject);
  }
  c.ret(4);
}

// The first key beyond the parameter closes the segment; the fraction runs over the segment's
// width (never narrower than the title's minimum), clamped to [0, 1] and rolled over to the next
// key near its end. The arithmetic is the x87's, under its precision control.
GUEST_FUNCTION(0x214050, BlendTrack_FindSegment) {
  uint32_t self = c.g_ecx;
  uint32_t param = c.arg(0);
  uint32_t n = ld8(self + BlendTrack::kTimedKeyCount);
  uint32_t keys = ld32(self + BlendTrack::kKeys);
  if (n < 2) {
    stf32(param, 0.0f);
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  double p = static_cast<double>(ldf32(param));
  uint32_t i = 0;
  while (i < n && !(static_cast<double>(ldf32(keys + i * TrackKey::kSize + TrackKey::kPosition)) > p)) ++i;
  if (i == n) {
    stf32(param, 0.0f);
    c.g_eax = n - 1;
    c.ret(4);
    return;
  }
  int32_t s = i == 0 ? 0 : static_cast<int32_t>(i) - 1;
  uint32_t key_s = keys + static_cast<uint32_t>(s) * TrackKey::kSize;
  double pos_s = static_cast<double>(ldf32(key_s + TrackKey::kPosition));
  double width = c.fprec(static_cast<double>(ldf32(key_s + TrackKey::kSize + TrackKey::kPosition)) - pos_s);
  double min_width = static_cast<double>(ldf32(guest_data::Float_33A558));
  double d = min_width >= width ? min_width : width;
  double f = c.fprec(c.fprec(p - pos_s) / d);
  double one = static_cast<double>(ldf32(guest_data::FloatOne));
  if (f >= one)
    f = one;
  else if (!(f > 0.0))
    f = 0.0;
  if (f >= static_cast<double>(ldf32(guest_data::Float_31D7D4))) {
    f = 0.0;
    s += 1;
  }
  if ((ld32(self + AnimTrack::kFlags) & AnimTrack::kFlagNoBlend) != 0) f = 0.0;
  stf32(param, static_cast<float>(f));
  int32_t last = static_cast<int32_t>(n) - 1;
  c.g_eax = static_cast<uint32_t>(s < 0 ? 0 : (s > last ? last : s));
  c.ret(4);
}
