// A family class's per-object tuning table (package entry 0x14000006) and its choice of the
// second start animation.
#include "runtime/core/guest.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

constexpr uint32_t kTuningEntry = 0x14000006;
// Both the record count and the address of the first record are read from this one item.
constexpr uint32_t kTuningItem = 2;
constexpr uint32_t kNoValue = 0xFFFFFFFFu;
constexpr uint16_t kAlternateStart = 0x1000;  // bit 12 of +1276
constexpr uint32_t kAlternateAnimation = 0x0900013Bu;

// One record of the tuning table.
namespace FamilyTuningRecord {
// Byte offsets of five consecutive 32-bit words, which is why records are 20 bytes apart.
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kValue1408 = 4;
inline constexpr uint32_t kValue1332 = 8;
inline constexpr uint32_t kRadius = 12;
inline constexpr uint32_t kSet = 16;
inline constexpr uint32_t kSize = 20;
}  // namespace FamilyTuningRecord

// A float of the record replaces the field unless it equals the title's zero (NaN replaces).
void tuning_copy_float(uint32_t field, uint32_t value) {
  // The word is copied as bits once the float test has passed. Negative zero equals zero and
  // therefore also leaves the field alone.
  if (!(ldf32(value) == ldf32(guest_data::FloatZero))) st32(field, ld32(value));
}

}  // namespace

// Binds a temporary reference to the package entry and applies the records whose key matches the
// object's. If the bind answers zero, the object is left unchanged.
GUEST_FUNCTION(0x17FCD0, EntityFamilyE_ApplyTuningTable) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  {
    // The inner scope ends before c.ret, so the local is off the guest stack by the time the
    // function returns.
    GuestLocal ref(c, PackageEntryRef::kSize);
    st32(ref + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
    st32(ref + PackageEntryRef::kTable, 0);
    st32(ref + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
    c.icall_this(site(1), guest_addr::PackageEntryRef_Bind, ref.addr(), package, kTuningEntry);
    if (c.g_eax != 0) {
      c.icall_this(site(2), guest_addr::PackageEntryRef_GetItemWord, ref.addr(), kTuningItem);
      uint32_t count = c.g_eax;
      c.icall_this(site(3), guest_addr::PackageEntryRef_GetItem, ref.addr(), kTuningItem);
      uint32_t rec = c.g_eax;
      uint32_t key = ld32(self + EntityFamilyE::kTuningKey);
      // The scan does not stop at a match, so later matching records override earlier ones field
      // by field. The record pointer advances in the loop header, so it also moves past skipped
      // records.
      for (uint32_t i = 0; i < count; ++i, rec += FamilyTuningRecord::kSize) {
        if (ld32(rec + FamilyTuningRecord::kKey) != key) continue;
        tuning_copy_float(self + EntityFamilyE::kMotion1408, rec + FamilyTuningRecord::kValue1408);
        tuning_copy_float(self + EntityFamilyE::kTuning1332, rec + FamilyTuningRecord::kValue1332);
        tuning_copy_float(self + EntityFamilyE::kRadius, rec + FamilyTuningRecord::kRadius);
        uint32_t set = ld32(rec + FamilyTuningRecord::kSet);
        // Here all bits set means no value, so a set of 0 is stored, unlike a zero in the float
        // fields.
        if (set != kNoValue) st32(self + EntityFamilyE::kTuningSet, set);
      }
    }
  }
  c.ret(4);
}

// Replaces the animation when the flag bit is set and otherwise keeps the one already stored. The
// result is 2 in both cases.
GUEST_FUNCTION(0x17FCB0, EntityFamilyE_ChooseAnimation1304) {
  uint32_t self = c.g_ecx;
  if ((ld16(self + EntityFamilyE::kModelFlags) & kAlternateStart) != 0)
    st32(self + EntityFamilyE::kAnimation1304, kAlternateAnimation);
  c.g_eax = 2;
  c.ret(0);
}
