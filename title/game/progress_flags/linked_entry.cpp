// The channel animation record: binding to a channel and a package vector, starting, stopping and
// fading one extra animation on a model channel, and the per-frame weight update.
#include "title/game/progress_flags/linked_entry.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Entries lie 32 bytes apart from +284 of the model item, so channel 1 is at item + 316. The
// channel number is used as it stands in the record; Start, Stop and Update test the flags before
// they come here.
uint32_t linked_channel(uint32_t self, uint32_t item) {
  return item + LinkedChannel::kEntries + LinkedChannel::kSize * ld32(self + LinkedEntry::kChannel);
}

// The item playing on the channel (its list head's item), 0 when none.
uint32_t linked_playing(uint32_t entry) {
  // The head points 4 bytes into the playing item, so that much is taken off. Zero is kept apart,
  // or an empty list would give a nonzero address.
  uint32_t head = ld32(entry + LinkedChannel::kHead);
  return head == 0 ? 0 : head - LinkedChannel::kNodeInItem;
}

// The shared body of Start and Restart.
void linked_start(GuestContext& c, GuestSite site) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t id = c.arg(1);
  // Flags of 0 mean the record is unbound and its channel and vector are not to be used. The six
  // argument words, 24 bytes, are removed on every path.
  if (ld32(self + LinkedEntry::kFlags) == 0 || item == 0) {
    c.set_al(0);
    c.ret(24);
    return;
  }
  uint32_t entry = linked_channel(self, item);
  // Read before the track starts, since starting one may change the list head, and the weight
  // below depends on whether the channel was empty beforehand.
  uint32_t prev = linked_playing(entry);
  // A repeated request for the playing animation succeeds without applying the new weight, target
  // or rate.
  if (prev != 0 && ld32(self + LinkedEntry::kId) == id) {
    c.set_al(1);
    c.ret(24);
    return;
  }
  // Bit 4 is dropped and bit 1 forced on: 0x15 becomes 0x05 and then 0x07.
  uint32_t flags = (c.arg(5) & ~LinkedEntry::kPlayFlagsClear) | LinkedEntry::kPlayFlagsSet;
  c.icall_this(site(1), guest_addr::AnimatedModel_StartTrack, item, ld32(self + LinkedEntry::kChannel), id, flags,
               LinkedEntry::kPlayWord);
  guest_copy(entry + LinkedChannel::kVector, self + LinkedEntry::kVector, Vec4::kSize);
  // Only an empty channel takes the caller's starting weight. When something was already playing,
  // the current weight is kept, so the blend goes on without a jump.
  if (prev == 0) st32(entry + LinkedChannel::kBlend, c.arg(2));
  st32(self + LinkedEntry::kTarget, c.arg(3));
  st32(self + LinkedEntry::kRate, c.arg(4));
  // Masking down to the bound bit cancels a fade in progress; otherwise Update would empty the
  // channel once the weight became small.
  st32(self + LinkedEntry::kFlags, ld32(self + LinkedEntry::kFlags) & LinkedEntry::kBound);
  st32(self + LinkedEntry::kId, id);
  c.set_al(1);
  c.ret(24);
}

}  // namespace

// Zeroes all nine words, which leaves the record unbound, and answers its address in EAX.
GUEST_FUNCTION(0x0C87B0, LinkedEntry_Clear) {
  guest_fill32(c.g_ecx, 0, LinkedEntry::kWordCount);
  c.g_eax = c.g_ecx;
  c.ret(0);
}

// Binds the record to a channel and to the tagged vector of a package object. AL = 1 when bound.
GUEST_FUNCTION(0x0C9A00, LinkedEntry_Init) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t channel = c.arg(2);
  // Cleared before the lookups so that a failure in either one leaves the record unbound, even if
  // it was bound earlier.
  st32(self + LinkedEntry::kFlags, 0);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, key);
  uint32_t package = c.g_eax;
  // A package that is not found and one whose root is 0 both give 0 here and take the same failing
  // path.
  uint32_t root = package != 0 ? ld32(package + LinkedEntry::kPackageRoot) : 0;
  uint32_t object = 0;
  if (root != 0) {
    c.icall_this(site(2), guest_addr::DataPackage_FindObject32, root, id);
    object = c.g_eax;
  }
  if (object == 0) {
    c.set_al(0);
    c.ret(12);
    return;
  }
  {
    // The callee writes through a guest address, so the vector needs room in guest memory before
    // it is copied into the record.
    GuestLocal v(c, Vec4::kSize, 4);
    c.icall_this(site(3), guest_addr::AnimClip_GetTag3Vector, object, v.addr());
    guest_copy(self + LinkedEntry::kVector, v.addr(), Vec4::kSize);
  }
  st32(self + LinkedEntry::kChannel, channel);
  st32(self + LinkedEntry::kId, 0);
  stf32(self + LinkedEntry::kTarget, 1.0f);
  st32(self + LinkedEntry::kRate, 0);
  st32(self + LinkedEntry::kFlags, LinkedEntry::kBound);
  c.set_al(1);
  c.ret(12);
}

GUEST_FUNCTION(0x0C8850, LinkedEntry_Start) { linked_start(c, site); }

GUEST_FUNCTION(0x0C9AC0, LinkedEntry_Restart) {
  // With the stored ID at 0, the test for the same animation in linked_start fails for a nonzero
  // ID, so a playing animation is started again.
  st32(c.g_ecx + LinkedEntry::kId, 0);
  linked_start(c, site);
}

GUEST_FUNCTION(0x0C8920, LinkedEntry_Stop) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t id = c.arg(3);
  if (ld32(self + LinkedEntry::kFlags) == 0 || item == 0) {
    c.ret(16);
    return;
  }
  uint32_t entry = linked_channel(self, item);
  // An ID of 0 stops whatever plays; another value must match the record's, so a late stop cannot
  // end a different animation.
  if (ld32(entry + LinkedChannel::kHead) == 0 || (id != 0 && id != ld32(self + LinkedEntry::kId))) {
    c.ret(16);
    return;
  }
  // Only the low byte decides: 0x101 empties the channel at once, 0x100 fades.
  if ((c.arg(2) & 0xFFu) != 0) {
    c.icall_this(site(1), guest_addr::ItemList_DeleteAll, entry, 0u);
    st32(self + LinkedEntry::kFlags, ld32(self + LinkedEntry::kFlags) & LinkedEntry::kBound);
  } else {
    st32(self + LinkedEntry::kRate, c.arg(1));
    st32(self + LinkedEntry::kTarget, 0);
    // Forgetting the ID makes CurrentId answer 0 during the fade and lets Start play the same
    // animation afresh.
    st32(self + LinkedEntry::kId, 0);
    st32(self + LinkedEntry::kFlags, ld32(self + LinkedEntry::kFlags) | LinkedEntry::kFading);
  }
  c.ret(16);
}

// Once per frame: a finished animation starts fading; the blend float moves towards the target and
// the channel is emptied when a fade reaches the lower limit.
GUEST_FUNCTION(0x0C89A0, LinkedEntry_Update) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  if (ld32(self + LinkedEntry::kFlags) == 0 || item == 0) {
    c.ret(4);
    return;
  }
  uint32_t entry = linked_channel(self, item);
  uint32_t playing = linked_playing(entry);
  if (playing == 0) {
    st32(self + LinkedEntry::kId, 0);
    c.ret(4);
    return;
  }
  bool fading = (ld32(self + LinkedEntry::kFlags) & LinkedEntry::kFading) != 0;
  uint32_t state = ld32(ld32(entry + LinkedChannel::kHead) + LinkedChannel::kNodeState);
  // The animation counts as over only with the finished bit set and the running bit clear.
  if (!fading && (state & LinkedChannel::kStateFinished) != 0 && (state & LinkedChannel::kStateRunning) == 0) {
    st32(self + LinkedEntry::kFlags, ld32(self + LinkedEntry::kFlags) | LinkedEntry::kFading);
    // The rate is stored as the raw bits of -0.1. The weight itself first moves on the next
    // update.
    st32(self + LinkedEntry::kRate, LinkedEntry::kFadeRateBits);
    st32(self + LinkedEntry::kTarget, 0);
    st32(self + LinkedEntry::kId, 0);
    c.ret(4);
    return;
  }
  float step = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + LinkedEntry::kRate)) *
                                          static_cast<double>(ldf32(guest_data::BaseOverFrameRate))));
  // The new weight is tested as the call leaves it on the x87 stack and rounded where it is stored.
  double w;
  {
    // The step works on a copy, so the channel's weight stays unchanged until the limits have been
    // tested.
    GuestLocal copy(c, 4, 4);
    st32(copy.addr(), ld32(entry + LinkedChannel::kBlend));
    c.icall_cdecl(site(1), guest_addr::MoveFloatTowards, copy.addr(), ldf32(self + LinkedEntry::kTarget), step);
    w = c.fpop();
  }
  if (w >= static_cast<double>(ldf32(guest_data::FloatOne))) w = 1.0;
  // The comparison is strict. At or below the limit the weight is not stored, so the channel keeps
  // its last larger value.
  if (w > static_cast<double>(ldf32(guest_data::FloatThousandth))) {
    stf32(entry + LinkedChannel::kBlend, static_cast<float>(w));
  } else if (fading) {
    c.icall_this(site(2), guest_addr::ItemList_DeleteAll, entry, 0u);
    st32(self + LinkedEntry::kFlags, ld32(self + LinkedEntry::kFlags) & LinkedEntry::kBound);
  } else {
    // Reached without a fade. Since no weight is stored, the call repeats in each later update
    // that gives the same result.
    c.icall_this(site(3), guest_addr::Character_SetFlag1504OrController, ld32(guest_data::ActiveCharacter), 0u, 1u);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x0C8AE0, LinkedEntry_CurrentId) {
  uint32_t entry = linked_channel(c.g_ecx, c.arg(0));
  // The list head decides, because a stop at once empties the channel but leaves the ID in the
  // record.
  c.g_eax = ld32(entry + LinkedChannel::kHead) != 0 ? ld32(c.g_ecx + LinkedEntry::kId) : 0;
  c.ret(4);
}
