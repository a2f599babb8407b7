// Small queries of character A: the surface-probe test and offset, the two surface-attribute bits,
// the state-group test over the state history, and a flag toggle reached through a table.
#include "runtime/core/guest.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace {
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;

constexpr uint32_t kCodeFlagOnly = 10;
constexpr uint32_t kHistoryState = 25;
constexpr uint32_t kQueuedForGroup = 49;

// The group tables: a byte per state picks one of the labels of the routine's own switch.
struct GroupTable {
  uint32_t index_table;  // bytes, one per state from `first`
  uint32_t label_table;  // 32-bit labels
  uint32_t first;
  uint32_t last;
};

// Labels of the switch, as offsets into the routine.
constexpr uint32_t kLabelQueued = 0x49;  // true when the queued state is 49
constexpr uint32_t kLabelTrue = 0x77;
constexpr uint32_t kLabelBase = 0x79;

bool surface_bit(uint32_t self, uint32_t bit) {
  if ((ld32(guest_data::ProgressDerivedBits) & S3::kProgressIgnoreSurface) != 0) return false;
  return (ld32(self + CA::kInputFlags) & bit) != 0;
}

uint32_t latest_state(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Character_GetStateHistory, self, 0u);
  return c.g_eax;
}
}  // namespace

// (code); AL; pops 4. Code 10 asks for the probe flag alone.
GUEST_FUNCTION(0xFA160, Character_TestFlag4840Floats) {
  uint32_t self = c.g_ecx;
  bool hit = ld8(self + S3::kProbeHit) != 0;
  bool r;
  if (c.arg(0) == kCodeFlagOnly || !hit) {
    r = hit;
  } else {
    double offset = ldf32(self + S3::kProbeOffset);
    double measure = ldf32(self + S3::kProbeMeasure);
    // Equality passes the first threshold and fails the second; a NaN fails both.
    r = offset >= static_cast<double>(ldf32(guest_data::Float_2F0AF0)) &&
        measure > static_cast<double>(ldf32(guest_data::FloatOne));
  }
  c.set_al(r ? 1 : 0);
  c.ret(4);
}

// (a, out, b); only out is used; AL = 1; pops 12.
GUEST_FUNCTION(0xFA1B0, CharacterA_GetProbeOffsetOrDefault) {
  uint32_t self = c.g_ecx;
  float v = ld8(self + S3::kProbeHit) != 0 ? ldf32(self + S3::kProbeOffset) : ldf32(guest_data::FloatZero);
  stf32(c.arg(1), v);
  c.set_al(1);
  c.ret(12);
}

// (mode); AL; pops 4. Mode 0 and mode 1 look the latest state up in two groups the title's tables
// define; the base answer is whether the latest state is 25 with +2076 at 0.
GUEST_FUNCTION(0xFA1E0, CharacterA_TestStateGroup) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  uint32_t base = 0;
  if (latest_state(c, site(1), self) == kHistoryState && ld32(self + S3::kStateMode) == 0) base = 1;
  const GroupTable mode0{guest_data::CharacterA_TestStateGroup_Mode0CaseIndex,
                         guest_data::CharacterA_TestStateGroup_Mode0JumpTable, 4, 54};
  const GroupTable mode1{guest_data::CharacterA_TestStateGroup_Mode1CaseIndex,
                         guest_data::CharacterA_TestStateGroup_Mode1JumpTable, 33, 54};
  const GroupTable* table = mode == 0 ? &mode0 : mode == 1 ? &mode1 : nullptr;
  if (table == nullptr) {
    c.set_al(static_cast<uint8_t>(base));
    c.ret(4);
    return;
  }
  uint32_t s = latest_state(c, site(mode == 0 ? 2 : 3), self);
  if (s < table->first || s > table->last) {
    c.set_al(static_cast<uint8_t>(base));
    c.ret(4);
    return;
  }
  uint32_t k = ld8(table->index_table + (s - table->first));
  uint32_t label = ld32(table->label_table + 4 * k);
  if (label == site.entry + kLabelTrue) {
    c.set_al(1);
  } else if (label == site.entry + kLabelBase) {
    c.set_al(static_cast<uint8_t>(base));
  } else if (label == site.entry + kLabelQueued) {
    c.set_al(ld32(self + CA::kQueuedState) == kQueuedForGroup ? 1 : 0);
  } else {
    c.ijump(label, 4);  // a label the title's tables do not hold: continue there
    return;
  }
  c.ret(4);
}

// (a, b) not read; EAX = 1; pops 8.
GUEST_FUNCTION(0xFA2C0, Object_ToggleFlag1052Bit0) {
  uint32_t self = c.g_ecx;
  st32(self + ToggledObject::kFlags, ld32(self + ToggledObject::kFlags) ^ 1u);
  c.g_eax = 1;
  c.ret(8);
}

// (ignored); AL = bit 12 of +1356 unless the progress bits say to ignore it; pops 4.
GUEST_FUNCTION(0xFA400, CharacterA_TestFlag1356Bit12Gated) {
  c.set_al(surface_bit(c.g_ecx, S3::kSurfaceBit12) ? 1 : 0);
  c.ret(4);
}

// (ignored); AL = bit 13 of +1356 unless the progress bits say to ignore it; pops 4.
GUEST_FUNCTION(0xFA420, CharacterA_TestFlag1356Bit13Gated) {
  c.set_al(surface_bit(c.g_ecx, S3::kSurfaceBit13) ? 1 : 0);
  c.ret(4);
}
