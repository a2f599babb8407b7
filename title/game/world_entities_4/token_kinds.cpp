// The split of a group's value into pieces worth 1, 5, 25 and 100, and the dealing of the piece
// indices into the record's kind masks.
#include "runtime/core/guest.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

struct KindRow {
  uint32_t id;
  uint32_t row;
};
// The ids do not rise with the rows, as 0x51000011 is row 0 and 0x51000010 is row 2, so the row
// has to be searched for and cannot be computed from the id.
constexpr KindRow kKindRows[] = {{0x51000011, 0}, {0x51000014, 1}, {0x51000010, 2}, {0x5100000F, 3}, {0x51000017, 4},
                                 {0x51000018, 5}, {0x5100001B, 6}, {0x5100001C, 7}, {0x5100001D, 8}};

uint32_t kind_row_of(uint32_t id) {
  for (const KindRow& r : kKindRows)
    if (r.id == id) return r.row;
  return PieceCountRow::kNone;
}

uint32_t count_row(uint32_t row) { return guest_data::PieceCountTable + row * PieceCountRow::kSize; }

// The counts are single bytes and wrap, which lets the merging subtract by adding a negative
// number: 7 plus static_cast<uint32_t>(-5) keeps the low byte 2.
void add_count(uint32_t counts, uint32_t which, uint32_t n) { st8(counts + which, static_cast<uint8_t>(ld8(counts + which) + n)); }

// The total is built afresh from the four counts, so it must be called after they change, unless
// the total is adjusted by hand as the merging does.
void sum_counts(uint32_t counts) {
  st8(counts + PieceSplitCounts::kTotal,
      static_cast<uint8_t>(ld8(counts + PieceSplitCounts::kOnes) + ld8(counts + PieceSplitCounts::kFives) +
                           ld8(counts + PieceSplitCounts::kTwentyFives) + ld8(counts + PieceSplitCounts::kHundreds)));
}

// The steps of the mixed split, in the order of their bodies.
enum MixedStep { kStepRow, kStepOnes, kStepFives, kStepTwentyFives, kStepHundreds, kStepUnknown };

// A step is known by its distance from the start of the routine, so the order of steps comes from
// the table in guest memory and not from this code.
MixedStep mixed_step_of(uint32_t target) {
  const uint32_t base = guest_addr::RecordPool_SplitValueMixed;
  if (target == base + 0x2B) return kStepRow;
  if (target == base + 0x8C) return kStepOnes;
  if (target == base + 0x99) return kStepFives;
  if (target == base + 0xA6) return kStepTwentyFives;
  if (target == base + 0xB3) return kStepHundreds;
  return kStepUnknown;
}

// The result serves both as the index of the count byte and as the index of the kind mask, so the
// two must keep the same order.
int deal_kind_of(uint32_t target) {
  const uint32_t base = guest_addr::RecordPool_AssignPieceKinds;
  if (target == base + 0xD6) return 0;
  if (target == base + 0xF3) return 1;
  if (target == base + 0x110) return 2;
  if (target == base + 0x125) return 3;
  return -1;
}

}  // namespace

GUEST_FUNCTION(0x176DB0, PieceKindRowFromId) {
  c.g_eax = kind_row_of(c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x176E50, PieceRowTotalFromId) {
  uint32_t row = kind_row_of(c.arg(0));
  // An unknown id gives 0 and must not reach count_row, since kNone is not a row of the table.
  c.g_eax = row == PieceCountRow::kNone ? 0 : ld32(count_row(row) + PieceCountRow::kTotal);
  c.ret(4);
}

GUEST_FUNCTION(0x176FE0, RecordPool_SplitValueGreedy) {
  uint32_t counts = c.arg(0);
  uint32_t value = c.arg(1);
  // Largest pieces first: 193 gives 1 hundred, then 3 twenty-fives from 93, 3 fives from 18 and 3
  // ones, which is 10 pieces. The numbers are added to what counts already holds, so the caller
  // has to clear it.
  if (value >= 100) {
    add_count(counts, PieceSplitCounts::kHundreds, value / 100);
    value %= 100;
  }
  if (value >= 25) {
    add_count(counts, PieceSplitCounts::kTwentyFives, value / 25);
    value %= 25;
  }
  if (value >= 5) {
    add_count(counts, PieceSplitCounts::kFives, value / 5);
    value %= 5;
  }
  add_count(counts, PieceSplitCounts::kOnes, value);
  sum_counts(counts);
  c.ret(8);
}

// The rotation of steps that the title's jump table orders, then the merging of small pieces into
// larger ones while more than 16 pieces remain. The rotation ends when a full turn of the table
// takes nothing off the value (a table without a step that can take the rest would otherwise
// spin for ever).
GUEST_FUNCTION(0x176E70, RecordPool_SplitValueMixed) {
  uint32_t pool = c.g_ecx;
  uint32_t counts = c.arg(0);
  uint32_t value = c.arg(1);
  uint32_t idle_steps = 0;
  for (uint32_t k = 0; value != 0 && idle_steps < 4; ++k) {
    uint32_t target = ld32(guest_data::RecordPool_SplitValueMixed_JumpTable + 4 * (k & 3));
    uint32_t before = value;
    bool done = false;
    switch (mixed_step_of(target)) {
      case kStepRow:
        if (value >= 25) {
          // The cursor lives in the pool and moves on before use, so successive row steps, even in
          // different calls, take rows in turn; after row 3 comes row 0.
          uint32_t cursor = (ld32(pool + PieceRecordPool::kRowCursor) + 1) & 3;
          st32(pool + PieceRecordPool::kRowCursor, cursor);
          uint32_t row = count_row(cursor);
          for (uint32_t j = 0; j < 4; ++j) add_count(counts, j, ld8(row + PieceCountRow::kCounts + j));
          // The value is unsigned and may be as low as 25 here, so each of the first four rows
          // must total 25 or less, or it would wrap.
          value -= ld32(row + PieceCountRow::kTotal);
        }
        break;
      case kStepOnes:
        // Fewer than five left can only be paid in ones, which finishes the split; otherwise five
        // ones are paid and the rotation goes on.
        if (value < 5) {
          add_count(counts, PieceSplitCounts::kOnes, value);
          value = 0;
          done = true;
        } else {
          add_count(counts, PieceSplitCounts::kOnes, 5);
          value -= 5;
        }
        break;
      case kStepFives:
        if (value >= 5) {
          add_count(counts, PieceSplitCounts::kFives, 1);
          value -= 5;
        }
        break;
      case kStepTwentyFives:
        if (value >= 25) {
          add_count(counts, PieceSplitCounts::kTwentyFives, 1);
          value -= 25;
        }
        break;
      case kStepHundreds:
        if (value >= 100) {
          add_count(counts, PieceSplitCounts::kHundreds, 1);
          value -= 100;
        }
        break;
      case kStepUnknown:
        c.ijump(target, 8);
        return;
    }
    if (done) break;
    // Any step that takes something off starts the count again, so four means that each table
    // entry was tried on the same value.
    idle_steps = value == before ? idle_steps + 1 : 0;
  }
  sum_counts(counts);
  uint32_t failed = 0;
  // Each merge keeps the value and lowers the total. With 12 ones, 4 fives and 2 twenty-fives
  // there are 18 pieces worth 82; one merge leaves 7, 5 and 2, which is 14 pieces still worth 82.
  for (uint32_t m = 0; ld8(counts + PieceSplitCounts::kTotal) > 16 && failed < 3; ++m) {
    bool merged = false;
    switch (m % 3) {
      case 0:
        if (ld8(counts + PieceSplitCounts::kOnes) > 4) {
          add_count(counts, PieceSplitCounts::kOnes, static_cast<uint32_t>(-5));
          add_count(counts, PieceSplitCounts::kFives, 1);
          add_count(counts, PieceSplitCounts::kTotal, static_cast<uint32_t>(-4));
          merged = true;
        }
        break;
      case 1:
        if (ld8(counts + PieceSplitCounts::kFives) > 4) {
          add_count(counts, PieceSplitCounts::kFives, static_cast<uint32_t>(-5));
          add_count(counts, PieceSplitCounts::kTwentyFives, 1);
          add_count(counts, PieceSplitCounts::kTotal, static_cast<uint32_t>(-4));
          merged = true;
        }
        break;
      default:
        // Four twenty-fives make a hundred, so this merge needs one piece fewer than the others
        // and lowers the total by 3 instead of 4.
        if (ld8(counts + PieceSplitCounts::kTwentyFives) > 3) {
          add_count(counts, PieceSplitCounts::kTwentyFives, static_cast<uint32_t>(-4));
          add_count(counts, PieceSplitCounts::kHundreds, 1);
          add_count(counts, PieceSplitCounts::kTotal, static_cast<uint32_t>(-3));
          merged = true;
        }
        break;
    }
    // Three failures in a row mean that no kind has enough pieces to merge. The total can then
    // stay above 16, for instance when most pieces are hundreds.
    failed = merged ? 0 : failed + 1;
  }
  c.ret(8);
}

// Deals the piece indices into the four kind masks, one kind per pass in the order of the title's
// jump table. The dealing ends when four passes in a row deal nothing (a table that leaves out a
// kind with pieces would otherwise loop for ever).
GUEST_FUNCTION(0x1777A0, RecordPool_AssignPieceKinds) {
  uint32_t pool = c.g_ecx;
  uint32_t rec = c.arg(0);
  uint32_t desc = c.arg(1);
  uint32_t value = ld16(desc + PoolRecordDesc::kValue);
  uint32_t total = 0;
  {
    GuestLocal counts(c, 8, 4);
    // Both split routines add to the counts, so these have to start at zero.
    guest_fill(counts.addr(), 0, PieceSplitCounts::kSize);
    c.call_std(site(1), PieceKindRowFromId, ld32(desc + PoolRecordDesc::kKindId));
    uint32_t row = c.g_eax;
    // The fixed row is used only when its total matches the value exactly; a known kind with a
    // different value is split like an unknown one.
    if (row != PieceCountRow::kNone && ld32(count_row(row) + PieceCountRow::kTotal) == value) {
      for (uint32_t j = 0; j < 4; ++j) st8(counts + j, ld8(count_row(row) + PieceCountRow::kCounts + j));
      sum_counts(counts.addr());
    } else if (ld32(pool + PieceRecordPool::kLivePieces) <= 64) {
      c.call_this(site(2), RecordPool_SplitValueMixed, pool, counts.addr(), value);
    } else {
      c.call_this(site(3), RecordPool_SplitValueGreedy, pool, counts.addr(), value);
    }
    total = ld8(counts + PieceSplitCounts::kTotal);
    uint32_t i = 0;
    uint32_t idle = 0;
    // With 2 ones and 1 five and a table in the order 0 to 3, piece 0 goes to the ones, 1 to the
    // fives and 2 to the ones on the next turn, so the masks are 0b101 and 0b010.
    for (uint32_t k = 0; total != 0 && idle < 4; ++k) {
      uint32_t target = ld32(guest_data::RecordPool_AssignPieceKinds_JumpTable + 4 * (k & 3));
      int j = deal_kind_of(target);
      if (j < 0) {
        // The local is released by hand because control leaves through the jump before its scope
        // ends.
        counts.release();
        c.ijump(target, 8);
        return;
      }
      uint32_t n = ld8(counts + static_cast<uint32_t>(j));
      if (n != 0) {
        st8(counts + static_cast<uint32_t>(j), static_cast<uint8_t>(n - 1));
        uint32_t mask = rec + PiecePoolRecord::kKindMasks + 2 * static_cast<uint32_t>(j);
        // The masks are 16 bits wide and i & 15 keeps the shift inside them. Indices 0 to 15 each
        // get their own bit, set in one mask only.
        st16(mask, static_cast<uint16_t>(ld16(mask) | (1u << (i & 15))));
        ++i;
        idle = 0;
      } else {
        ++idle;
      }
      if (i >= total) break;
    }
  }
  // The number returned is the total from the split, read before the dealing used the counts up.
  c.g_eax = total;
  c.ret(8);
}
