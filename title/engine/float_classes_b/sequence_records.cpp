// The record pass of a sequenced track: the event records whose frames the sequence passed since
// the last step (child events, jumps of the sequence, channel sounds and channel stops), then the
// track's playing sounds brought in line with the channels left active, or the sequence model bound.
#include <atomic>
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_progress_flags.h"
#include "title/common/layouts.h"

namespace {

// The handlers in the order the routine's bodies lie.
enum RecordCase : int32_t { kChildEvent, kJump, kOneShot, kChannelSound, kChannelStop, kEndRecord, kCaseCount };

// Channel numbers are taken modulo this before use, so they fit the four 32-bit words of the
// active mask.
inline constexpr uint32_t kChannels = 128;
inline constexpr uint32_t kChildSlotSustained = 5;
inline constexpr uint32_t kChildSlotOneShot = 6;
inline constexpr uint32_t kTrackSlotJump = 5;
inline constexpr uint32_t kManagerSlotEvent = 2;
inline constexpr uint16_t kDefModelDriven = 0x1;
inline constexpr uint16_t kDefNoSounds = 0x4;
// Equals 0x626FA. The mask both gates the model call and is handed to it whole.
inline constexpr uint32_t kModelKinds = (1u << 1) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) |
                                         (1u << 7) | (1u << 9) | (1u << 10) | (1u << 13) | (1u << 17) | (1u << 18);
inline constexpr uint32_t kSoundModelKinds = 0x20;
inline constexpr uint32_t kClassSound = 0x1A;
inline constexpr uint32_t kClassManagerEvent = 0x1B;
inline constexpr uint32_t kClassField = 0x1C;
inline constexpr uint32_t kHookOffset = 12;       // in the node's +264 object
inline constexpr uint32_t kBankAlways = 8;        // byte: 0 = only when the record was hit
inline constexpr uint32_t kBankRanged = 11;       // byte: run the audibility test
inline constexpr uint32_t kBankDistance = 2;      // s16
inline constexpr uint32_t kItemsPlaying = 1u << 21;

std::atomic<bool> g_reported_case{false};

// The latest record seen for one channel in this pass. Its contents count only while the channel's
// bit in the active mask is set, because a stop record clears the bit and leaves the entry.
struct Channel {
  uint32_t record = 0;
  uint32_t offset = 0;
  bool hit = false;
};

// The frames passed by one step, with the start left out and the end included, so that two
// adjoining steps don't both hit the frame between them. Forward this is (prev, cur], backward
// [cur, prev). When cur lies on the wrong side of prev the sequence has wrapped, and the window is
// its two outer ends: forward from 95 to 5 hits 96, 100, 0 and 5, but not 95 or 50.
struct Window {
  float step, prev, cur, fwd, back;
  bool hits(float p) const {
    if (step > fwd) return cur < prev ? (p > prev || p <= cur) : (prev < p && p <= cur);
    if (step < back) return prev < cur ? (p < prev || p >= cur) : (cur <= p && p < prev);
    // A step between the two thresholds hits nothing, even if prev and cur differ.
    return false;
  }
};

// Works in two passes. The first goes through the track's sound items, releases those that no
// longer match and clears the active bit of each channel that has an item. The second starts what
// is still set, so the caller's mask is used up here.
void reconcile(GuestContext& c, GuestSite site, uint32_t self, uint32_t node, uint32_t def, uint32_t* active,
               const Channel* channels) {
  uint32_t list = self + BlendTrack::kSounds;
  bool any = false;
  for (uint32_t i = 0; i < kChannels / 32; ++i) any = any || active[i] != 0;
  // With no channel active the list must still be walked if it has items, since they have to be
  // released.
  if (!any && ld32(list) == 0) return;
  GuestLocal position(c, Vec4::kSize, 4);
  GuestLocal velocity(c, Vec4::kSize, 4);
  GuestLocal id_word(c, 4, 4);
  guest_copy(position.addr(), node + TrackOwner::kSoundPosition, Vec4::kSize);
  guest_fill32(velocity.addr(), 0, 4);
  for (uint32_t item = ld32(list); item != 0; item = ld32(item + TrackSoundItem::kNext)) {
    uint32_t word = ld32(item + TrackSoundItem::kWord);
    // The low byte holds the channel number plus one, so 0 marks an item not tied to a channel,
    // which is left alone.
    uint32_t low = word & 0xFF;
    if (low == 0) continue;
    uint32_t n = low - 1;
    if ((active[n / 32] & (1u << (n % 32))) != 0) {
      // The same channel now stands at another record, so the old sound is released.
      if (((word >> 8) & TrackSoundItem::kOffsetMask) != channels[n].offset) st16(item + TrackSoundItem::kRelease, 1);
      // Cleared even when the item was just released, so the new record's sound waits for a later
      // pass. A second item on the same channel then finds the bit clear and is released too.
      active[n / 32] &= ~(1u << (n % 32));
    } else {
      st16(item + TrackSoundItem::kRelease, 1);
    }
  }
  uint32_t count = ld8(def + SequenceDef::kSoundChannels);
  for (uint32_t n = 0; n < count && n < kChannels; ++n) {
    if ((active[n / 32] & (1u << (n % 32))) == 0) continue;
    uint32_t rec = channels[n].record;
    uint32_t variants = ld8(rec + SequenceRecord::kVariantCount);
    if (variants == 0) continue;
    uint32_t variant = 0;
    // Without the random flag the first variant is used. The unsigned remainder keeps a random one
    // below the count, which was checked for zero above.
    if ((ld32(rec + SequenceRecord::kSoundFlags) & SequenceRecord::kRandomVariant) != 0) {
      c.icall_this(site(10), guest_addr::Random_Int, guest_data::GameRandomSeed);
      variant = c.g_eax % variants;
    }
    st32(id_word.addr(), ld32(rec + SequenceRecord::kVariants + 4 * variant));
    // The hook receives the address of the copied id, and the id is read back afterwards, so a
    // change it makes there decides both the sound and its class.
    uint32_t hook_owner = ld32(node + TrackOwner::kSequenceObject);
    if (hook_owner != 0 && ld32(hook_owner + kHookOffset) != 0)
      c.icall_cdecl(site(11), ld32(hook_owner + kHookOffset), variant, rec, id_word.addr());
    uint32_t id = ld32(id_word.addr());
    // The class is bits 24 to 30: id 0x1A000002 gives 0x1A, a sound.
    uint32_t kind = (id >> 24) & 0x7F;
    if (kind == kClassSound) {
      c.icall_std(site(12), guest_addr::SoundQueue_FindBankEntry, id);
      uint32_t entry = c.g_eax;
      // With this byte 0 the sound starts only in a pass whose window holds the record; landing
      // past the record is not enough.
      if (ld8(entry + kBankAlways) == 0 && !channels[n].hit) continue;
      if (ld8(entry + kBankRanged) != 0) {
        float distance = ldf32(rec + SequenceRecord::kDistance);
        // A record distance of zero falls back to the bank entry's for this test alone; the start
        // call below still gets the record's own value.
        if (distance == ldf32(guest_data::FloatZero)) distance = static_cast<float>(lds16(entry + kBankDistance));
        c.icall_this(site(13), guest_addr::SoundQueue_IsNearListener, ld32(guest_data::SoundQueueObject),
                     position.addr(), std::bit_cast<uint32_t>(distance));
        if (c.al() == 0) continue;
      }
      c.icall_this(site(14), guest_addr::SoundQueue_StartOnList2, list, id, position.addr(), velocity.addr(),
                   ld32(rec + SequenceRecord::kSoundParam), ld32(rec + SequenceRecord::kDistance),
                   static_cast<uint32_t>(ld8(rec + SequenceRecord::kSoundByte)), 0u);
      uint32_t item = c.g_eax;
      // Tags the item for the next pass's comparison. Channel 3 with its record at offset 0x28 and
      // a started bit of 0x100000 gives 0x10002804. If no item came back, nothing is stored and
      // the channel can be tried again in a later pass.
      if (item != 0)
        st32(item + TrackSoundItem::kWord, (n + 1) | ((channels[n].offset | TrackSoundItem::kStartedBit) << 8));
    } else if (kind == kClassManagerEvent) {
      uint32_t manager = ld32(guest_data::ActiveAssetManager);
      if (manager != 0)
        c.vcall(site(15), manager, kManagerSlotEvent, id, rec, static_cast<uint32_t>(ld8(rec + SequenceRecord::kManagerByteA)),
                static_cast<uint32_t>(ld8(rec + SequenceRecord::kManagerByteB)));
    } else if (kind == kClassField) {
      c.icall_this(site(16), guest_addr::SetField76, ld32(guest_data::SoundQueueObject),
                   static_cast<uint32_t>(ld8(rec + SequenceRecord::kSoundByte)));
    }
  }
  // Items that are only being released also count here.
  if (ld32(list) != 0) {
    st32(self + AnimTrack::kFlags, ld32(self + AnimTrack::kFlags) | kItemsPlaying);
    st8(node + TrackOwner::kHasSequenceNode, 1);
  }
}

// Walks the stream once, firing events on the way and collecting channel state, which is acted on
// only after the walk. On false that state is dropped; the step routine then recomputes prev and
// cur and runs the pass a second time.
bool run_records(GuestContext& c, GuestSite site, uint32_t self, uint32_t node, uint32_t def, float step, float prev,
                 float cur) {
  Window window{step, prev, cur, ldf32(guest_data::FloatThousandth), ldf32(guest_data::Float_318B8C)};
  uint16_t def_flags = ld16(def + SequenceDef::kFlags);
  uint32_t active[kChannels / 32] = {0, 0, 0, 0};
  Channel channels[kChannels];
  bool child_fetched = false;
  uint32_t child = 0;
  // Looks the child up on first need and remembers the answer, zero included, so a pass makes at
  // most one lookup.
  auto get_child = [&]() {
    if (!child_fetched) {
      child_fetched = true;
      c.icall_this(site(1), guest_addr::SceneNode_FindSceneObjectLink, node);
      child = c.g_eax;
    }
    return child;
  };
  uint32_t stream = def + SequenceDef::kRecords;
  for (uint32_t rec = stream;;) {
    uint8_t kind = ld8(rec + SequenceRecord::kKind);
    bool stop = false;
    // Keeps the byte table lookup in range; other kinds are stepped over by their size.
    if (kind >= SequenceRecord::kFirstDispatched && kind <= SequenceRecord::kLastDispatched) {
      uint32_t index = ld8(guest_data::SequencedTrack_RunRecords_CaseIndex + kind - SequenceRecord::kFirstDispatched);
      int32_t which = routine_case_or_none(guest_data::SequencedTrack_RunRecords_JumpTable,
                                           (guest_data::SequencedTrack_RunRecords_CaseIndex -
                                            guest_data::SequencedTrack_RunRecords_JumpTable) / 4,
                                           guest_addr::SequencedTrack_RunRecords,
                                           guest_data::SequencedTrack_RunRecords_JumpTable, index, kCaseCount,
                                           "SequencedTrack_RunRecords", g_reported_case);
      float p = static_cast<float>(lds16(rec + SequenceRecord::kFrame));
      switch (which) {
        case kChildEvent: {
          if ((ld32(self + AnimTrack::kFlags) & AnimTrack::kFlagNoChildEvents) != 0) break;
          bool hit = false;
          // A held event fires in every pass while cur is in its range, whatever the step. Frame
          // 10 with duration 5 covers [10, 14): 13 fires, 14 does not. Outside the range the
          // window test still applies.
          if ((ld8(rec + SequenceRecord::kEventFlags) & 1) != 0 && p <= cur &&
              cur < p + static_cast<float>(ld16(rec + SequenceRecord::kDuration)) - ldf32(guest_data::FloatOne))
            hit = true;
          else
            hit = window.hits(p);
          if (hit && get_child() != 0) c.vcall(site(2), child, kChildSlotSustained, rec, node);
          break;
        }
        case kJump:
          if (window.hits(p)) {
            // The target frame is converted as unsigned, so 0x80000000 becomes 2147483648.0.
            c.vcall(site(3), self, kTrackSlotJump,
                    std::bit_cast<uint32_t>(static_cast<float>(ld32(rec + SequenceRecord::kJumpFrame))));
            // Records after the jump are not run against the old window.
            return false;
          }
          break;
        case kOneShot:
          // The child lookup comes last, so it is made only for a one-shot that is due.
          if (window.hits(p) && (def_flags & (kDefModelDriven | kDefNoSounds)) == 0 && get_child() != 0)
            c.vcall(site(4), child, kChildSlotOneShot, rec, node);
          break;
        case kChannelSound:
          // Tests the position, not the window, so channels come out right after a seek or with a
          // step of zero.
          if ((def_flags & kDefNoSounds) == 0 && p <= cur) {
            uint32_t n = ld8(rec + SequenceRecord::kChannel) % kChannels;
            // A later record in the stream replaces an earlier one: with frames 10 and 30 on one
            // channel, cur 40 leaves the second and cur 15 the first.
            channels[n] = {rec, rec - stream, window.hits(p)};
            active[n / 32] |= 1u << (n % 32);
          }
          break;
        case kChannelStop:
          // Silences only what earlier records in the stream switched on; a sound record further
          // along can set the channel again.
          if (p <= cur) {
            uint32_t count = ld8(rec + SequenceRecord::kStopCount);
            for (uint32_t i = 0; i < count; ++i) {
              uint32_t n = ld8(rec + SequenceRecord::kStopChannels + i) % kChannels;
              active[n / 32] &= ~(1u << (n % 32));
            }
          }
          break;
        case kEndRecord:
          // The break below leaves only the switch, so the flag carries the end out to the loop.
          stop = true;
          break;
        default:
          break;
      }
    }
    uint8_t size = ld8(rec + SequenceRecord::kSize);
    // A record of size 0 would hold the walk on it for ever: the stream ends there.
    if (stop || size == 0) break;
    rec += size;
  }
  uint32_t kinds = ld32(def + SequenceDef::kRecordKinds);
  // The model bit is tested first and wins if both bits are set. In either case the channels
  // gathered above are not used.
  if ((def_flags & kDefModelDriven) != 0) {
    if ((kinds & kModelKinds) != 0)
      c.icall_this(site(5), guest_addr::SequencedTrack_AttachModel, self, node, def, std::bit_cast<uint32_t>(cur),
                   kModelKinds);
  } else if ((def_flags & kDefNoSounds) != 0) {
    if ((kinds & kSoundModelKinds) != 0)
      c.icall_this(site(6), guest_addr::SequencedTrack_AttachModel, self, node, def, std::bit_cast<uint32_t>(cur),
                   kSoundModelKinds);
  } else if (ld32(guest_data::SoundQueueObject) != 0) {
    reconcile(c, site, self, node, def, active, channels);
  }
  return true;
}

}  // namespace

// Answers 1 when the pass completed, 0 when a jump record moved the sequence position.
GUEST_FUNCTION(0x2166F0, SequencedTrack_RunRecords) {
  bool done = run_records(c, site, c.g_ecx, c.arg(0), c.arg(1), c.arg_f32(2), c.arg_f32(3), c.arg_f32(4));
  c.set_al(done ? 1 : 0);
  // Pops the five four-byte stack arguments; the track itself came in ecx.
  c.ret(20);
}
