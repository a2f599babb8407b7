// The sequence object's creation for a requester, its set-up (the item from the record, the
// screen take-over, the count), the sound cues of its animation and their announcement ahead of
// time.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/typed_id.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/class_factories/package_entry_refs.h"
#include "title/game/class_factories/sequence_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace {

namespace SequenceSetup {
inline constexpr uint32_t kFactoryKey = 0x410000E8u;
inline constexpr uint32_t kFactoryVariant = 0x42000001u;
// Ored into the scene word of a new object when its requester's scene has the bit or the
// requester's resource owner carries kOwnerLinked.
inline constexpr uint32_t kLinkedBit = 0x1;        // scene object word +352
inline constexpr uint32_t kOwnerFlags = 148;       // u8 of the resource owner
inline constexpr uint8_t kOwnerLinked = 0x20;
inline constexpr uint32_t kGroupBit = 0x4;
inline constexpr uint32_t kSceneGroupMask = 248;
inline constexpr uint8_t kItemTransformFlags = 5;
inline constexpr uint32_t kItemExtraMatrix = 132;
inline constexpr uint32_t kItemEntryTable = 284;
inline constexpr uint32_t kAllElements = 0xFFFFFFFFu;
// A sound is kept as a cue only when this byte of its bank entry is not 0.
inline constexpr uint32_t kBankEntryKept = 10;     // u8 of a sound's bank entry
inline constexpr int32_t kLeadFrames = 60;
// Both ends of the window are inclusive: 5 and 60 are announced, 4 and 61 are not.
inline constexpr int32_t kAnnounceFirst = 5;
inline constexpr int32_t kAnnounceLast = 60;
inline constexpr float kAnnounceValue = 60.0f;
}  // namespace SequenceSetup

}  // namespace

// Walks the animation entry's event records and keeps the cues whose sounds are loaded; a cue
// before frame 60 makes the object wait 60 - frame frames before the animation starts.
GUEST_FUNCTION(0xADD70, SequenceObject_CollectSoundCues) {
  uint32_t self = c.g_ecx;
  // Both counts are cleared before the lookups, so each early return leaves an empty cue list. The
  // lead-in is not reset here; the caller must have zeroed it.
  st32(self + SequenceObject::kLastCue, 0);
  st32(self + SequenceObject::kCueCount, 0);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, ld32(self + SequenceObject::kRecordId));
  uint32_t package = c.g_eax;
  uint32_t root = package != 0 ? ld32(package + PackageEntryTable::kRoot) : 0;
  if (root == 0) return c.ret(0);
  uint32_t table = root + PackageEntryTable::kTable;
  c.icall_cdecl(site(2), guest_addr::IdTable_Find, ld32(self + SequenceObject::kAnimationId), table,
                PackageEntryTable::kEntrySize);
  // The index is taken as signed because a negative value means the animation is not in the table.
  int32_t index = static_cast<int32_t>(c.g_eax);
  if (index < 0) return c.ret(0);
  uint32_t entries = guest_self_relative(table + IdTable::kEntries);
  if (entries == 0) return c.ret(0);
  uint32_t block = ld32(entries + static_cast<uint32_t>(index) * PackageEntryTable::kEntrySize + PackageEntryTable::kEntryBlock);
  if (block == 0) return c.ret(0);

  // A byte offset, not a record number: records vary in size and each gives its own length.
  uint32_t offset = 0;
  uint32_t count = 0;
  for (;;) {
    uint32_t record = block + PackageEntryTable::kRecords + offset;
    uint8_t kind = ld8(record + EntryRecord::kKind);
    bool kept = false;
    if (kind == EntryRecord::kSoundCue) {
      uint32_t sound = ld32(record + EntryRecord::kSoundId);
      // The frame is signed. A negative one lengthens the wait, so -10 gives a lead of 70 frames.
      int32_t frame = lds16(record + EntryRecord::kFrame);
      c.icall_std(site(3), guest_addr::SoundQueue_FindBankEntry, sound);
      kept = ld8(c.g_eax + SequenceSetup::kBankEntryKept) != 0;
      if (kept) {
        uint32_t cue = self + SequenceObject::kCues + count * SequenceCue::kSize;
        st32(cue + SequenceCue::kSoundId, sound);
        st32(cue + SequenceCue::kFrame, static_cast<uint32_t>(frame));
        ++count;
        if (frame < SequenceSetup::kLeadFrames) {
          double lead = static_cast<double>(SequenceSetup::kLeadFrames - frame);
          // Keeps the longest lead: cues at frames 40 and 20 give 20 and 40, and 40 stays. The
          // flag below is set for any kept cue before frame 60, whether or not its lead is the
          // longest.
          c.fcom(lead, ldf32(self + SequenceObject::kLeadIn));
          if (c.g_fpu_cmp == 1) stf32(self + SequenceObject::kLeadIn, static_cast<float>(lead));
          st32(self + SequenceObject::kFlags, ld32(self + SequenceObject::kFlags) | SequenceObject::kLeadInRunning);
        }
      }
    }
    uint8_t length = ld8(record + EntryRecord::kLength);
    offset += length;
    // The end test comes after the record has been handled, so a last record that is a cue still
    // counts. Stopping at 20 keeps the writes inside the cue array, which ends where kTakenEntry
    // begins: 1120 + 20 * 8 = 1280.
    if (kind == EntryRecord::kLast || count == SequenceObject::kMaxCues) break;
    // A record of length 0 is read again: a kept cue is counted again until the table is full,
    // but any other record would be read for ever, so the walk stops there.
    if (length == 0 && !kept) break;
  }
  // The count is stored once the walk has ended, so the field reads 0 while cues are being
  // collected.
  st32(self + SequenceObject::kCueCount, count);
  c.ret(0);
}

// Announces every cue that lies 5 to 60 frames ahead of the animation time.
GUEST_FUNCTION(0xAD3C0, SequenceObject_PostSoundCues) {
  uint32_t self = c.g_ecx;
  if (ld32(self + SequenceObject::kCueCount) == 0) return c.ret(0);
  // The conversion takes its operand from the x87 stack and returns an integer in EAX, dropping
  // the fraction.
  c.fpush(ldf32(self + SequenceObject::kElapsed));
  c.icall(site(1), guest_addr::Crt_ftol);
  int32_t elapsed = static_cast<int32_t>(c.g_eax);
  // Counting from 1 fits kLastCue, where 0 means that no cue has been announced.
  for (uint32_t i = 1; i <= ld32(self + SequenceObject::kCueCount); ++i) {
    uint32_t cue = self + SequenceObject::kCues + (i - 1) * SequenceCue::kSize;
    c.fpush(ldf32(self + SequenceObject::kLeadIn));
    c.icall(site(2), guest_addr::Crt_ftol);
    // The lead-in delays the animation and so adds to the distance. With frame 20, lead-in 40 and
    // elapsed 0, t is 60 and the cue is announced; at elapsed 56, t is 4 and it no longer is.
    int32_t t = lds32(cue + SequenceCue::kFrame) - elapsed + static_cast<int32_t>(c.g_eax);
    uint32_t queue = ld32(guest_data::SoundQueueObject);
    if (t >= SequenceSetup::kAnnounceFirst && t <= SequenceSetup::kAnnounceLast && queue != 0) {
      c.icall_this(site(3), guest_addr::SoundQueue_PostCmd17, queue, ld32(cue + SequenceCue::kSoundId),
                   SequenceSetup::kAnnounceValue);
      // Holds the last match in table order. The loop does not consult it, so a cue is posted on
      // each call made while it lies in the window.
      st32(self + SequenceObject::kLastCue, i);
    }
  }
  c.ret(0);
}

// (record ID, animation ID, counted, take-over): AL = 1 when the item was made and attached.
GUEST_FUNCTION(0xAE6E0, SequenceObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t record_id = c.arg(0);
  uint32_t anim_id = c.arg(1);
  // Only the low byte of each flag argument is tested.
  bool counted = (c.arg(2) & 0xFF) != 0;
  bool take_over = (c.arg(3) & 0xFF) != 0;
  // The flags are read from guest memory each time, since CollectSoundCues changes the same word
  // and a cached copy would miss its lead-in bit.
  auto flags = [&]() { return ld32(self + SequenceObject::kFlags); };
  auto set_flags = [&](uint32_t bits) { st32(self + SequenceObject::kFlags, flags() | bits); };
  // The IDs must be stored before the cues are collected, because CollectSoundCues reads them from
  // the object.
  st32(self + SequenceObject::kRecordId, record_id);
  st32(self + SequenceObject::kAnimationId, anim_id);
  if (counted) set_flags(SequenceObject::kCounted);
  if (take_over) set_flags(SequenceObject::kTakeOver);

  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, record_id);
  uint32_t package = c.g_eax;
  if (package == 0 || ld32(package + PackageEntryTable::kRoot) == 0) {
    // Only AL carries the result, so a caller must not test the whole of EAX. On this path the
    // object has no item, yet kNoItem is not set; that happens only when creating the item fails.
    c.set_al(0);
    return c.ret(16);
  }
  c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, package, anim_id);
  uint32_t item = c.g_eax;
  st32(self + SequenceObject::kItem, item);
  if (item == 0) {
    set_flags(SequenceObject::kNoItem);
    c.set_al(0);
    return c.ret(16);
  }
  // The placement starts as the identity matrix, before its address is given to the item.
  GuestMat4 m{self + SequenceObject::kPlacement};
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t col = 0; col < 4; ++col) m.set(row, col, row == col ? 1.0f : 0.0f);
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_this(site(3), guest_addr::SceneObject_Attach, scene, item);
  // Taken back by SequenceObject_ReleaseItem. Both failure exits come earlier, so a failed set-up
  // leaves the keys and the screen alone.
  if ((flags() & SequenceObject::kTakeOver) != 0) {
    st32(guest_data::GameStateInGameKeysEnabled, 0);
    uint32_t screen = ld32(guest_data::GameStateInGameScreen);
    if (screen != 0) {
      c.icall_this(site(4), guest_addr::ScreenGroup_ApplyOp1, screen, SequenceSetup::kAllElements);
      c.icall_this(site(5), guest_addr::ScreenGroup_SetHeldBack, screen, SequenceSetup::kAllElements, 1u);
    }
  }
  // The group bit is added to the scene's present mask, so 0x3 becomes 0x7.
  c.icall_this(site(6), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               ld32(scene + SequenceSetup::kSceneGroupMask) | SequenceSetup::kGroupBit);
  st8(item + SceneFields::kTransformFlags, SequenceSetup::kItemTransformFlags);
  // The item gets the address of the matrix, not a copy, so the object must stay in memory while
  // the item can still use it.
  st32(item + SequenceSetup::kItemExtraMatrix, self + SequenceObject::kPlacement);
  st32(item + SequenceSetup::kItemEntryTable, guest_data::SpawnedObject_ItemEntryTable);
  // Must precede the two cue calls: the collector only ever raises the lead-in, and the
  // announcement reads both times. A value left from before would shift the cues.
  stf32(self + SequenceObject::kElapsed, 0.0f);
  stf32(self + SequenceObject::kLeadIn, 0.0f);
  st32(self + SequenceObject::kLastCue, 0);
  st32(self + SequenceObject::kCueCount, 0);
  c.call_this(site(7), SequenceObject_CollectSoundCues, self);
  if ((flags() & SequenceObject::kLeadInRunning) != 0) c.icall_this(site(8), guest_addr::ModelItem_SetMode, item, 1u);
  // Announces the first cues straight away. A cue at frame 12 sets a lead-in of 48, so it is 12 +
  // 48 = 60 frames ahead and falls in the window, while one at frame 30 is 78 ahead and has to
  // wait.
  c.call_this(site(9), SequenceObject_PostSoundCues, self);
  // The counter is raised only once the item exists, and bit 28 records it so that
  // SequenceObject_Stop lowers it exactly once.
  if ((flags() & SequenceObject::kCounted) != 0) {
    st32(guest_data::SequenceObjectActiveCount, ld32(guest_data::SequenceObjectActiveCount) + 1);
    set_flags(SequenceObject::kCounterRaised);
  }
  uint32_t queue = ld32(guest_data::SoundQueueObject);
  // The sound queue may be absent; the take-over then goes ahead without it.
  if ((flags() & SequenceObject::kTakeOver) != 0 && queue != 0) {
    c.icall_this(site(10), guest_addr::SoundQueue_SetModeFlags, queue, 0u, 1u);
  }
  c.set_al(1);
  c.ret(16);
}

// (request): the object from the factory, linked like its requester, set up from the request.
GUEST_FUNCTION(0xAE890, GameObject_CreateSequenceObject) {
  uint32_t requester = c.g_ecx;
  uint32_t request = c.arg(0);
  uint32_t obj;
  {
    // The factory receives the address of a zeroed four-word vector. It lives in guest memory for
    // this block only, so the result is saved to obj before the braces close.
    GuestLocal zeros(c, Vec4::kSize);
    guest_fill32(zeros.addr(), 0, 4);
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, SequenceSetup::kFactoryKey,
                 SequenceSetup::kFactoryVariant, zeros.addr(), 0u, 0u);
    obj = c.g_eax;
  }
  if (obj == 0) {
    c.g_eax = 0;
    return c.ret(4);
  }
  // Setting the bit twice does no harm, so both the requester's scene and its resource owner may
  // trigger it. An object without a scene is left unchanged.
  auto link = [&]() {
    uint32_t scene = ld32(obj + RegisteredObject::kSceneObject);
    if (scene != 0) st32(scene + SceneFields::kPersistentFlags, ld32(scene + SceneFields::kPersistentFlags) | SequenceSetup::kLinkedBit);
  };
  uint32_t req_scene = ld32(requester + RegisteredObject::kSceneObject);
  if (req_scene != 0 && (ld32(req_scene + SceneFields::kPersistentFlags) & SequenceSetup::kLinkedBit) != 0) link();
  // Keeps the serial ID and not a pointer, so SequenceObject_Stop can look the requester up again
  // and cope with its absence.
  st32(obj + SequenceObject::kRequesterId, ld32(request + SequenceObjectRequest::kRequesterId));
  c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceOwner, requester);
  uint32_t owner = c.g_eax;
  if (owner != 0 && (ld8(owner + SequenceSetup::kOwnerFlags) & SequenceSetup::kOwnerLinked) != 0) link();
  c.call_this(site(3), SequenceObject_Setup, obj, ld32(request + SequenceObjectRequest::kRecordId),
               ld32(request + SequenceObjectRequest::kAnimationId),
               static_cast<uint32_t>(ld8(request + SequenceObjectRequest::kCounted)),
               static_cast<uint32_t>(ld8(request + SequenceObjectRequest::kTakeOver)));
  // Replaces what Setup left in AL. A result other than 0 therefore means that the object exists,
  // not that its item was made.
  c.g_eax = obj;
  c.ret(4);
}
