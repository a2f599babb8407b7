// The game-progress record: its reset and start set-up from the data package, and the small
// methods that read, clamp and cap its fields.
#include "title/game/progress_flags/progress_record.h"

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_object_core.h"

namespace {

// counter = counter + delta (8-bit wrap), then capped from above by the maximum (signed).
void progress_add_capped8(uint32_t group, uint8_t delta) {
  // The sum is taken modulo 256 and only then read as signed, so a delta of 0xFF takes one away.
  // 120 + 10 = 130 reads as -126, which is below a maximum of 0 or more and is stored as it is;
  // there is no lower limit.
  int8_t v = static_cast<int8_t>(static_cast<uint8_t>(ld8(group + CappedCounter8::kCounter) + delta));
  int8_t max = static_cast<int8_t>(ld8(group + CappedCounter8::kMax));
  if (v > max) v = max;
  st8(group + CappedCounter8::kCounter, static_cast<uint8_t>(v));
}

// Leaves the kZero byte alone and does not compare first with second; the cap is applied only at
// the next add.
void progress_set_group(uint32_t group, uint8_t first, uint8_t second, uint8_t third) {
  st8(group + CappedCounter8::kCounter, first);
  st8(group + CappedCounter8::kMax, second);
  st8(group + CappedCounter8::kThird, third);
}

// The maximum goes into both kMax and kThird. The start set-up may later replace all of these
// bytes except kZero.
void progress_reset_group(uint32_t group, uint8_t max) {
  st8(group + CappedCounter8::kCounter, 0);
  st8(group + CappedCounter8::kMax, max);
  st8(group + CappedCounter8::kThird, max);
  st8(group + CappedCounter8::kZero, 0);
}

}  // namespace

GUEST_FUNCTION(0x0CF290, ObjectTableCursor_GetWord40) {
  c.g_eax = ld32(c.g_ecx + ObjectTableCursor::kWord40);
  c.ret(0);
}

// The argument is taken as signed, so 0xFFFFFFFF is -1 and becomes 0. EAX returns the value
// stored, not the one passed in.
GUEST_FUNCTION(0x0CF2A0, GameProgress_SetClampedInt4) {
  int32_t v = static_cast<int32_t>(c.arg(0));
  if (v > GameProgressRecord::kClampedIntMax) {
    v = GameProgressRecord::kClampedIntMax;
  } else if (v < 0) {
    v = 0;
  }
  st32(c.g_ecx + GameProgressRecord::kClampedInt, static_cast<uint32_t>(v));
  c.g_eax = static_cast<uint32_t>(v);
  c.ret(4);
}

// The byte is sign-extended: 0xFF comes back as 0xFFFFFFFF, not 255.
GUEST_FUNCTION(0x0CF2D0, GameProgress_GetByte86) {
  c.g_eax = static_cast<uint32_t>(lds8(c.g_ecx + GameProgressRecord::kTally52));
  c.ret(0);
}

// Sign-extended in the same way as GameProgress_GetByte86.
GUEST_FUNCTION(0x0CF2E0, GameProgress_GetByte87) {
  c.g_eax = static_cast<uint32_t>(lds8(c.g_ecx + GameProgressRecord::kTally48));
  c.ret(0);
}

// +72 = value kept in 0..10 (a NaN stays); ST0 = the stored value.
GUEST_FUNCTION(0x0CF2F0, GameProgress_SetClampedFloat72) {
  uint32_t field = c.g_ecx + GameProgressRecord::kClampedFloat;
  // The argument's bits are stored first and overwritten only if one of the compares succeeds.
  // Both fail for a NaN, which is why it stays.
  st32(field, c.arg(0));
  float value = c.arg_f32(0);
  if (value > ldf32(guest_data::FloatTen)) {
    stf32(field, 10.0f);
  } else if (value < ldf32(guest_data::FloatZero)) {
    stf32(field, 0.0f);
  }
  // Reloaded from the field so that ST0 carries the limited value: an argument of 12.5 returns
  // 10.0.
  c.fpush(x87_load_f32(field));
  c.ret(4);
}

// Only the low byte of the argument counts, here and in the four methods that follow: 0x105 adds
// 5.
GUEST_FUNCTION(0x0CF340, GameProgress_AddCapped8_16) {
  progress_add_capped8(c.g_ecx + GameProgressRecord::kGroupA, static_cast<uint8_t>(c.arg(0)));
  c.ret(4);
}

GUEST_FUNCTION(0x0CF360, GameProgress_AddCapped8_20) {
  progress_add_capped8(c.g_ecx + GameProgressRecord::kGroupB, static_cast<uint8_t>(c.arg(0)));
  c.ret(4);
}

GUEST_FUNCTION(0x0CF380, GameProgress_AddCapped8_24) {
  progress_add_capped8(c.g_ecx + GameProgressRecord::kGroupC, static_cast<uint8_t>(c.arg(0)));
  c.ret(4);
}

GUEST_FUNCTION(0x0CF3A0, GameProgress_AddCapped8_28) {
  progress_add_capped8(c.g_ecx + GameProgressRecord::kGroupD, static_cast<uint8_t>(c.arg(0)));
  c.ret(4);
}

GUEST_FUNCTION(0x0CF3C0, GameProgress_AddCapped8_32) {
  progress_add_capped8(c.g_ecx + GameProgressRecord::kGroupE, static_cast<uint8_t>(c.arg(0)));
  c.ret(4);
}

GUEST_FUNCTION(0x0CF3E0, GameProgress_AddCapped16) {
  uint32_t self = c.g_ecx;
  // The 16-bit counterpart of progress_add_capped8: the sum wraps modulo 65536 before it is read
  // as signed, so 30000 + 10000 becomes -25536 and passes under a maximum of 0 or more.
  int16_t v = static_cast<int16_t>(
      static_cast<uint16_t>(ld16(self + GameProgressRecord::kCounterF) + static_cast<uint16_t>(c.arg(0))));
  int16_t max = lds16(self + GameProgressRecord::kCounterFMax);
  if (v > max) v = max;
  st16(self + GameProgressRecord::kCounterF, static_cast<uint16_t>(v));
  c.ret(4);
}

GUEST_FUNCTION(0x0CF400, GameProgress_SaveLayoutValue) {
  c.g_eax = GameProgressRecord::kSaveLayoutValue;
  c.ret(0);
}

// Loads start values and maximums from package entry 0x14000028: item 0 per registered small
// object (by key), item 1 per counter kind through the title's byte and jump tables.
GUEST_FUNCTION(0x0CF410, GameProgressRecord_ApplyStartSetup) {
  uint32_t self = c.g_ecx;
  uint32_t owner = c.arg(0);
  // Each way out releases ref before its c.ret or c.ijump; a new exit has to keep that order.
  GuestLocal ref(c, ProgressStartSetup::kRefSize, 4);
  st32(ref + ProgressStartSetup::kRefVtable, guest_data::PackageEntryRef_vtable);
  st32(ref + ProgressStartSetup::kRefTable, 0);
  st32(ref + ProgressStartSetup::kRefWord8, 0xFFFFFFFFu);
  c.icall_this(site(1), guest_addr::PackageEntryRef_BindByKey, ref.addr(), ProgressStartSetup::kPackageKey,
               ProgressStartSetup::kEntryId);
  // Without the package entry nothing is written, so after GameProgressRecord_Reset the reset
  // values stand.
  if (c.g_eax == 0) {
    ref.release();
    c.ret(4);
    return;
  }

  c.icall_this(site(2), guest_addr::PackageEntryRef_GetItem, ref.addr(), ProgressStartSetup::kObjectItem);
  uint32_t element = c.g_eax;
  // The step sits in the loop header so that a continue for an unknown object still moves on to
  // the next element.
  for (uint32_t i = 0;; ++i, element += ProgressStartSetup::kObjectSize) {
    // The item count arrives in EAX, which the lookup below also uses for its result, so it is
    // asked for again on each round.
    c.icall_this(site(3), guest_addr::PackageEntryRef_GetItemWord, ref.addr(), ProgressStartSetup::kObjectItem);
    if (i >= c.g_eax) break;
    c.icall_this(site(4), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry,
                 ld32(element + ProgressStartSetup::kObjectKey), 0u);
    uint32_t object = c.g_eax;
    // A key with no registered object is skipped and the rest of the list still applies.
    if (object == 0) continue;
    // Object values go into the owner's record array, indexed by the object's place in the
    // registry, while the counter kinds further down go into self.
    uint32_t record = owner + ProgressSmallObject::kOwnerRecords +
                      ld32(object + ProgressSmallObject::kRegistryIndex) * ProgressSmallObject::kRecordSize;
    // Each start byte is widened without sign to a 32-bit word, so 0xFF is stored as 255.
    st32(record + ProgressSmallObject::kRecordStart1, ld8(element + ProgressStartSetup::kObjectFirst));
    st32(record + ProgressSmallObject::kRecordStart2, ld8(element + ProgressStartSetup::kObjectSecond));
    st32(record + ProgressSmallObject::kRecordStart3, ld8(element + ProgressStartSetup::kObjectThird));
  }

  c.icall_this(site(5), guest_addr::PackageEntryRef_GetItem, ref.addr(), ProgressStartSetup::kKindItem);
  element = c.g_eax;
  for (uint32_t i = 0;; ++i, element += ProgressStartSetup::kKindSize) {
    c.icall_this(site(6), guest_addr::PackageEntryRef_GetItemWord, ref.addr(), ProgressStartSetup::kKindItem);
    if (i >= c.g_eax) break;
    // Kinds count from 1. Kind 0 wraps to 0xFFFFFFFF, so the one unsigned compare below rejects it
    // together with kinds that are too large.
    uint32_t kind_index = static_cast<uint32_t>(ld16(element + ProgressStartSetup::kKindKind)) - 1u;
    if (kind_index > ProgressStartSetup::kKindLast) continue;
    // Two steps: the byte table turns the kind into a case number, and the jump table turns that
    // into the code address the switch compares. Several kinds can therefore share one case.
    uint32_t target = ld32(guest_data::GameProgressRecord_ApplyStartSetup_JumpTable +
                           4 * ld8(guest_data::GameProgressRecord_ApplyStartSetup_CaseIndex + kind_index));
    // All three bytes are read before the case is known; the 16-bit counter uses two of them and
    // the countdown length only the first.
    uint8_t first = ld8(element + ProgressStartSetup::kKindFirst);
    uint8_t second = ld8(element + ProgressStartSetup::kKindSecond);
    uint8_t third = ld8(element + ProgressStartSetup::kKindThird);
    switch (target) {
      case ProgressStartSetupCase::kGroupA:
        progress_set_group(self + GameProgressRecord::kGroupA, first, second, third);
        break;
      case ProgressStartSetupCase::kGroupB:
        progress_set_group(self + GameProgressRecord::kGroupB, first, second, third);
        break;
      case ProgressStartSetupCase::kGroupC:
        progress_set_group(self + GameProgressRecord::kGroupC, first, second, third);
        break;
      case ProgressStartSetupCase::kGroupD:
        progress_set_group(self + GameProgressRecord::kGroupD, first, second, third);
        break;
      case ProgressStartSetupCase::kGroupE:
        progress_set_group(self + GameProgressRecord::kGroupE, first, second, third);
        break;
      case ProgressStartSetupCase::kCounterF:
        // The bytes are widened to 16 bits, so a start value of 200 stays 200 here, while in an
        // 8-bit group it would later read as -56.
        st16(self + GameProgressRecord::kCounterF, first);
        st16(self + GameProgressRecord::kCounterFMax, second);
        break;
      case ProgressStartSetupCase::kCountdownLength: {
        // The x87 product of the byte and the base rate read as unsigned.
        double length = c.fprec_mul(static_cast<double>(first), x87_step::fild_unsigned(c, ld32(guest_data::BaseRate)));
        // Replaces the default length from GameProgressRecord_Reset. With a BaseRate of 60, a
        // first byte of 3 gives 180.
        stf32(self + GameProgressRecord::kCountdownLength, static_cast<float>(length));
        break;
      }
      case ProgressStartSetupCase::kNothing:
        break;
      // An address outside the known cases is jumped to with the one argument still to be popped.
      // Entries applied before this one keep their effect, and the loop does not resume here.
      default:
        ref.release();
        c.ijump(target, 4);
        return;
    }
  }
  ref.release();
  c.ret(4);
}

// The reset values, then the start set-up (which removes the owner argument).
GUEST_FUNCTION(0x0CF630, GameProgressRecord_Reset) {
  uint32_t self = c.g_ecx;
  // Defaults come first because the start set-up at the end overwrites only the fields its package
  // entry names.
  st32(self + GameProgressRecord::kMode, static_cast<uint32_t>(GameProgressRecord::kResetMode));
  st32(self + GameProgressRecord::kClampedInt, static_cast<uint32_t>(GameProgressRecord::kClampedIntMax));
  st32(self + GameProgressRecord::kBalance, 0);
  st32(self + GameProgressRecord::kBalanceCopy, 0);
  progress_reset_group(self + GameProgressRecord::kGroupA, GameProgressRecord::kGroupAResetMax);
  progress_reset_group(self + GameProgressRecord::kGroupB, GameProgressRecord::kGroupResetMax);
  progress_reset_group(self + GameProgressRecord::kGroupC, GameProgressRecord::kGroupResetMax);
  progress_reset_group(self + GameProgressRecord::kGroupD, GameProgressRecord::kGroupResetMax);
  progress_reset_group(self + GameProgressRecord::kGroupE, GameProgressRecord::kGroupResetMax);
  st16(self + GameProgressRecord::kCounterF, 0);
  st16(self + GameProgressRecord::kCounterFMax, GameProgressRecord::kCounterFResetMax);
  st32(self + GameProgressRecord::kDerivedBits, 0);
  st32(self + GameProgressRecord::kMeterADivisor, 0);
  st32(self + GameProgressRecord::kMeterBDivisor, 0);
  // All-zero bits are 0.0f, so a plain integer store also resets this float and kClampedFloat.
  st32(self + GameProgressRecord::kCountdown, 0);
  st32(self + GameProgressRecord::kClampedFloat, 0);
  st16(self + GameProgressRecord::kHalf84, 0);
  st8(self + GameProgressRecord::kTally52, 0);
  st8(self + GameProgressRecord::kTally48, 0);
  st8(self + GameProgressRecord::kTallyKinds, 0);
  st8(self + GameProgressRecord::kMilestones, 0);
  st32(self + GameProgressRecord::kWord280, ld32(guest_data::DisplayCode));
  // The length as an unsigned number: the signed load, plus 2^32 when the top bit is set.
  uint32_t p = GameProgressRecord::kCountdownLengthScale * ld32(guest_data::BaseRate);
  // The product was formed in 32-bit integers and wraps modulo 2^32 before the conversion, whereas
  // the start set-up converts BaseRate first and multiplies afterwards.
  stf32(self + GameProgressRecord::kCountdownLength, static_cast<float>(x87_step::fild_unsigned(c, p)));
  // A tail call: it reads the record from ECX and the owner from this function's own argument, so
  // ECX must still hold self. Its c.ret(4) ends this function too, so no c.ret follows.
  GameProgressRecord_ApplyStartSetup();
}

GUEST_FUNCTION(0x0CF9B0, GameProgressRecord_TickCountdown) {
  uint32_t field = c.g_ecx + GameProgressRecord::kCountdown;
  // The difference is rounded to a float before it is stored and compared. A step that overshoots,
  // such as 0.5 - 1.0, is first stored as -0.5 and then replaced by 0.
  float v = static_cast<float>(c.fprec(static_cast<double>(ldf32(field)) -
                                       static_cast<double>(ldf32(guest_data::BaseOverFrameRate))));
  stf32(field, v);
  if (v < ldf32(guest_data::FloatZero)) stf32(field, 0.0f);
  c.ret(0);
}

// Remembers the object's registry index, not its address, so ObjectTableCursor_GetEntry returns
// whatever the registry holds at that place when it is called. The argument is read without a null
// check.
GUEST_FUNCTION(0x0CF9E0, ObjectTableCursor_SetEntry) {
  st32(c.g_ecx + ObjectTableCursor::kIndex, ld32(c.arg(0) + ProgressSmallObject::kRegistryIndex));
  c.ret(4);
}

// The registry entry at the remembered index, not compared with the registry count.
GUEST_FUNCTION(0x0CF9F0, ObjectTableCursor_GetEntry) {
  // Entries are 4-byte addresses, so index 3 reads 12 bytes past the start of the registry. The
  // index has to be set before this call.
  c.g_eax = ld32(guest_data::SmallObjectRegistry + 4 * ld32(c.g_ecx + ObjectTableCursor::kIndex));
  c.ret(0);
}
