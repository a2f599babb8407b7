// Construction and destruction of the blend and sequenced tracks, the setters of phase, speed and
// sequence position, and the root a key resolves its clip in.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// -1 below 0 (or not a number), 0 at 0, 1 above.
int8_t speed_sign(float s) {
  if (s > 0.0f) return 1;
  if (s == 0.0f) return 0;
  return -1;
}

// The speed setter shared by both classes; answers whether the direction changed.
bool set_track_speed(uint32_t self, float s) {
  int8_t now = speed_sign(s);
  int8_t before = speed_sign(ldf32(self + AnimTrack::kSpeed));
  stf32(self + AnimTrack::kSpeed, s);
  if (now == before) return false;
  st8(self + BlendTrack::kDirection, static_cast<uint8_t>(now));
  st32(self + BlendTrack::kPreviousPhase, ld32(self + AnimTrack::kPhase));
  return true;
}

void set_sequence_position(uint32_t self, float p) {
  stf32(self + SequencedTrack::kPosition, p);
  stf32(self + SequencedTrack::kPreviousPosition, p);
}

// Both positions cleared, then the track's SequenceDef, or 0 when it has none.
uint32_t restart_sequence(GuestContext& c, uint32_t ret, uint32_t self) {
  set_sequence_position(self, 0.0f);
  c.icall_this(ret, guest_addr::PackageRef_Get124, self + AnimTrack::kSequenceRef);
  uint32_t entry = c.g_eax;
  return entry == 0 ? 0 : ld32(entry + TrackRoot::kEntryObject);
}

// The sequence position of `frames` sequence frames: frames / frame count on the x87, the count
// loaded as unsigned.
void set_position_from_frames(const GuestContext& c, uint32_t self, uint32_t def, float frames) {
  double n = x87_step::fild_unsigned(c, ld32(def + SequenceDef::kFrameCount));
  set_sequence_position(self, static_cast<float>(c.fprec_div(static_cast<double>(frames), n)));
}

}  // namespace

GUEST_FUNCTION(0x213DF0, BlendTrack_ctor) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t id = c.arg(1);
  c.icall_this(site(1), guest_addr::PoseLayer_ctor, self, id);
  st32(self, guest_data::BlendTrack_vtable);
  uint32_t key = self + BlendTrack::kInlineKey;
  st32(key + TrackKey::kClipRef + PackageRef::kEntry, 0);
  st32(key + TrackKey::kClipRef + PackageRef::kGeneration, PackageRef::kUnresolved);
  st32(self + BlendTrack::kBlendSource, self + BlendTrack::kOwnBlend);
  st32(self + BlendTrack::kSounds + WordPair::kFirst, 0);
  st32(self + BlendTrack::kSounds + WordPair::kSecond, 0);
  st32(self + AnimTrack::kSequenceRef + PackageRef::kId, id);
  st32(self + AnimTrack::kSequenceRef + PackageRef::kGeneration, PackageRef::kUnresolved);
  st32(self + AnimTrack::kSequenceRef + PackageRef::kPackage, package);
  st32(key + TrackKey::kClipRef + PackageRef::kId, id);
  st32(key + TrackKey::kClipRef + PackageRef::kGeneration, PackageRef::kUnresolved);
  st32(key + TrackKey::kLookupId, TrackKey::kNoLookup);
  stf32(key + TrackKey::kPosition, 0.0f);
  st32(key + TrackKey::kClipRef + PackageRef::kPackage, package);
  st16(key + TrackKey::kFirstFrame, 0);
  st16(key + TrackKey::kLastFrame, 0);
  st32(self + BlendTrack::kKeys, key);
  st8(self + BlendTrack::kTimedKeyCount, 1);
  st8(self + BlendTrack::kKeysOwned, 0);
  st16(self + BlendTrack::kKeyIndex, 0);
  st16(self + BlendTrack::kCleared, 0);
  st16(self + BlendTrack::kFrameSpan, 0);
  st8(self + BlendTrack::kFrameKeyCount, 0);
  stf32(self + BlendTrack::kOwnBlend, 0.0f);
  st8(self + BlendTrack::kDirection, 1);
  st16(self + BlendTrack::kKeyListBits, 0);
  st32(self + BlendTrack::kPreviousPhase, ld32(guest_data::FloatMinusOne));
  c.g_eax = self;
  c.ret(8);
}

// The key array when the track owns it (the pointer keeps its value), then the track's sounds.
GUEST_FUNCTION(0x213E90, BlendTrack_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::BlendTrack_vtable);
  uint32_t keys = ld32(self + BlendTrack::kKeys);
  if (ld8(self + BlendTrack::kKeysOwned) != 0 && keys != 0) c.icall_cdecl(site(1), guest_addr::MemFree, keys);
  c.icall_this(site(2), guest_addr::SoundList_Stop, self + BlendTrack::kSounds, 0u);
  st32(self, guest_data::PoseLayer_vtable);
  c.ret(0);
}

// A sequenced track's inline key names no clip: its keys come from the sequence's segments.
GUEST_FUNCTION(0x214150, SequencedTrack_ctor) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), BlendTrack_ctor, self, c.arg(0), c.arg(1));
  st32(self, guest_data::SequencedTrack_vtable);
  uint32_t key = self + BlendTrack::kInlineKey;
  stf32(self + AnimTrack::kPhase, 0.0f);
  stf32(self + SequencedTrack::kPosition, 0.0f);
  st32(self + SequencedTrack::kPreviousPosition, ld32(guest_data::FloatMinusOne));
  st32(self + SequencedTrack::kLoadedRecord, SequencedTrack::kNoRecord);
  st32(key + TrackKey::kClipRef + PackageRef::kPackage, 0);
  st16(key + TrackKey::kFirstFrame, 0);
  st16(key + TrackKey::kLastFrame, 0);
  st32(key + TrackKey::kClipRef + PackageRef::kId, PackageRef::kUnresolved);
  st32(key + TrackKey::kClipRef + PackageRef::kGeneration, PackageRef::kUnresolved);
  st32(key + TrackKey::kLookupId, TrackKey::kNoLookup);
  stf32(key + TrackKey::kPosition, 0.0f);
  st32(self + SequencedTrack::kRateNode, 0);
  c.g_eax = self;
  c.ret(8);
}

GUEST_FUNCTION(0x2141C0, SequencedTrack_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::SequencedTrack_vtable);
  uint32_t node = ld32(self + SequencedTrack::kRateNode);
  if (node != 0) c.icall_cdecl(site(1), guest_addr::RateNode_Release, node);
  c.call_this(site(2), BlendTrack_dtor, self);
  c.ret(0);
}

// Phase and previous phase together, so the jump fires no clip events.
GUEST_FUNCTION(0x213CE0, BlendTrack_SetPhase) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  st32(self + AnimTrack::kPhase, p);
  st32(self + BlendTrack::kPreviousPhase, p);
  c.ret(4);
}

GUEST_FUNCTION(0x213DD0, SequencedTrack_SetPosition) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  st32(self + SequencedTrack::kPosition, p);
  st32(self + SequencedTrack::kPreviousPosition, p);
  c.ret(4);
}

// A reversal restarts the event window at the current phase.
GUEST_FUNCTION(0x213D00, BlendTrack_SetSpeed) {
  set_track_speed(c.g_ecx, c.arg_f32(0));
  c.ret(4);
}

GUEST_FUNCTION(0x213D60, SequencedTrack_SetSpeed) {
  uint32_t self = c.g_ecx;
  if (set_track_speed(self, c.arg_f32(0)))
    st32(self + SequencedTrack::kPreviousPosition, ld32(self + SequencedTrack::kPosition));
  c.ret(4);
}

// seconds x frame rate (rounded to single precision), over the frame count; the second argument
// is not read.
GUEST_FUNCTION(0x214210, SequencedTrack_SetPositionFromSeconds) {
  uint32_t self = c.g_ecx;
  float seconds = c.arg_f32(0);
  uint32_t def = restart_sequence(c, site(1), self);
  if (def != 0) {
    float frames =
        static_cast<float>(static_cast<double>(seconds) * static_cast<double>(ldf32(def + SequenceDef::kFrameRate)));
    set_position_from_frames(c, self, def, frames);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x214270, SequencedTrack_SetPositionFromFrame) {
  uint32_t self = c.g_ecx;
  uint32_t def = restart_sequence(c, site(1), self);
  if (def != 0) set_position_from_frames(c, self, def, c.arg_f32(0));
  c.ret(4);
}

GUEST_FUNCTION(0x213CC0, TrackKey_GetRoot) {
  uint32_t package = ld32(c.g_ecx + TrackKey::kClipRef + PackageRef::kPackage);
  c.g_eax = package != 0 ? ld32(package + PackageFile::kDataPackage) : c.arg(0);
  c.ret(4);
}
