// The light pool and its records. Colours and picking distances are single precision.
#include "title/engine/engine_classes/light_pool.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/engine_classes/aabb.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace {

// Byte b of the packed colour goes to lane b, so the lowest byte lands in X and the highest in W.
constexpr uint32_t kLightLanes[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

// Record 17 is the second record of chunk 1: pointer slot 17 / 16 = 1, offset 1 * 68. The chunk
// must already be allocated, which holds for numbers below the record count.
uint32_t light_record(uint32_t pool, uint32_t i) {
  return ld32(pool + LightPool::kChunks + 4 * (i / LightPool::kRecordsPerChunk)) +
         (i % LightPool::kRecordsPerChunk) * LightRecord::kSize;
}

// There is no range check here, so callers must keep leaf below 256. Leaf 5 gives pool + 0x28 +
// 80.
uint32_t light_row(uint32_t pool, uint32_t leaf) {
  return pool + LightPool::kLeafRows + leaf * LightPool::kRowSize;
}

// Each row is four 32-bit words. Record 37 is bit 5 of word 1.
bool light_bit(uint32_t row, uint32_t i) { return (ld32(row + 4 * (i >> 5)) >> (i & 31u)) & 1u; }

// Reads the packed word back from the record, so that word has to be stored before this is called.
void light_colour(uint32_t rec) {
  uint32_t packed = ld32(rec + LightRecord::kPacked);
  float k = ldf32(guest_data::PadPressureScale);
  for (uint32_t b = 0; b < 4; ++b) {
    stf32(rec + LightRecord::kColour + kLightLanes[b],
          static_cast<float>((packed >> (8 * b)) & 0xFFu) * k);
  }
}

// Leaves without a row (256 or more) are not marked: they would reach past the table.
void light_mark(uint32_t pool, uint32_t leaf, uint32_t i) {
  if (leaf >= LightPool::kLeafRowCount) return;
  uint32_t word = light_row(pool, leaf) + 4 * (i >> 5);
  st32(word, ld32(word) | (1u << (i & 31u)));
  // The highest row bounds the clearing loop in LightPool_AssignToLeaves. If it lagged behind a
  // marked row, old bits in that row would survive.
  if (leaf > ld32(pool + LightPool::kHighestRow)) st32(pool + LightPool::kHighestRow, leaf);
}

}  // namespace

// Takes the packed colour, the parameter and the range. The in-use and point-mode bytes are not
// written; LightPool_AllocRecord sets those.
GUEST_FUNCTION(0x23D760, LightRecord_Init) {
  uint32_t self = c.g_ecx;
  st32(self + LightRecord::kPacked, c.arg(0));
  light_colour(self);
  // Eight words cover both the point and the position that follows it.
  guest_fill32(self + LightRecord::kPoint, 0, 8);
  st32(self + LightRecord::kParam, c.arg(1));
  st32(self + LightRecord::kRange, c.arg(2));
  st8(self + LightRecord::kHasPosition, 0);
  // Marks the record for the next LightPool_AssignToLeaves, which skips records without this flag.
  st8(self + LightRecord::kChanged, 1);
  c.ret(12);
}

// Like LightRecord_Init, but argument 1 is the address of a four-float position, which moves the
// parameter and range along by one.
GUEST_FUNCTION(0x23D810, LightRecord_InitAt) {
  uint32_t self = c.g_ecx;
  st32(self + LightRecord::kPacked, c.arg(0));
  light_colour(self);
  // Only the point is cleared, because the next step fills the position.
  guest_fill32(self + LightRecord::kPoint, 0, 4);
  guest_copy(self + LightRecord::kPosition, c.arg(1), Vec4::kSize);
  st32(self + LightRecord::kParam, c.arg(2));
  st32(self + LightRecord::kRange, c.arg(3));
  st8(self + LightRecord::kHasPosition, 1);
  st8(self + LightRecord::kChanged, 1);
  c.ret(16);
}

// For use after the packed word has been altered. The changed flag stays as it was, since leaf
// assignment does not read the colour.
GUEST_FUNCTION(0x23D8C0, LightRecord_UpdateColour) {
  light_colour(c.g_ecx);
  c.ret(0);
}

GUEST_FUNCTION(0x23D910, LightPool_Construct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::LightPool_vtable);
  guest_fill32(self + LightPool::kChunks, 0, LightPool::kChunkCount);
  st32(self + LightPool::kRecordCount, 0);
  // 256 rows of 4 words, 1024 words in all, ending exactly where the highest-row field starts.
  guest_fill32(self + LightPool::kLeafRows, 0, LightPool::kLeafRowCount * LightPool::kRowWords);
  st32(self + LightPool::kHighestRow, 0);
  st32(self + LightPool::kCurrentLeaf, LightPool::kNoLeaf);
  c.g_eax = self;
  c.ret(0);
}

// Releases the chunks and resets the counters, but does not touch the leaf rows. Record addresses
// handed out earlier are no longer valid afterwards.
GUEST_FUNCTION(0x23DA80, LightPool_Clear) {
  uint32_t self = c.g_ecx;
  for (uint32_t k = 0; k < LightPool::kChunkCount; ++k) {
    uint32_t chunk = ld32(self + LightPool::kChunks + 4 * k);
    if (chunk == 0) continue;
    c.icall_cdecl(site(1), guest_addr::MemFree, chunk);
    // The zero lets LightPool_AllocRecord see that the slot needs a new chunk, and keeps a second
    // clear from freeing the same one again.
    st32(self + LightPool::kChunks + 4 * k, 0);
  }
  st32(self + LightPool::kRecordCount, 0);
  st32(self + LightPool::kHighestRow, 0);
  st32(self + LightPool::kLeafListLength, 0);
  st32(self + LightPool::kCurrentLeaf, LightPool::kNoLeaf);
  c.ret(0);
}

GUEST_FUNCTION(0x23DEE0, LightPool_Destroy) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    // The pool's own table is stored before the chunks are released, whatever table the object
    // carried on entry.
    st32(self, guest_data::LightPool_vtable);
    c.call_this(site(1), LightPool_Clear, self);
  });
}

// The highest-numbered free record, else a new one. At 128 records, or when a chunk cannot be
// had, the answer is 0 (the owner's wrappers treat 0 as failure).
GUEST_FUNCTION(0x23D960, LightPool_AllocRecord) {
  uint32_t self = c.g_ecx;
  uint32_t n = ld32(self + LightPool::kRecordCount);
  uint32_t rec = 0;
  // Runs from n - 1 down to 0, and not at all for an empty pool. With records 3 and 7 free, 7 is
  // handed out first.
  for (uint32_t i = n; i-- > 0;) {
    uint32_t r = light_record(self, i);
    if (ld8(r + LightRecord::kInUse) == 0) {
      rec = r;
      break;
    }
  }
  if (rec == 0) {
    // The limit is tested only after the search, so a pool with 128 records can still reuse one
    // that was released.
    if (n >= LightPool::kMaxRecords) {
      c.g_eax = 0;
      c.ret(0);
      return;
    }
    // Record 16 is the first to need slot 1. Later records of a chunk find the slot filled and
    // skip the allocation.
    uint32_t slot = self + LightPool::kChunks + 4 * (n / LightPool::kRecordsPerChunk);
    if (ld32(slot) == 0) {
      c.icall_cdecl(site(1), guest_addr::MemAlloc, LightPool::kChunkBytes, 0u);
      uint32_t chunk = c.g_eax;
      if (chunk == 0) {
        // eax still holds the 0 from the failed allocation, so it is the answer. The record count
        // has not moved, and a later call can try again.
        c.ret(0);
        return;
      }
      st32(slot, chunk);
      // The search above reads the in-use byte, so each record of a new chunk gets a definite
      // value before it can be numbered.
      for (uint32_t k = 0; k < LightPool::kRecordsPerChunk; ++k) {
        st8(chunk + k * LightRecord::kSize + LightRecord::kInUse, 0);
        st8(chunk + k * LightRecord::kSize + LightRecord::kChanged, 1);
      }
    }
    rec = light_record(self, n);
    // The count grows only for new records. Releasing one clears its in-use byte and leaves the
    // count alone, so record numbers stay stable.
    st32(self + LightPool::kRecordCount, n + 1);
  }
  // A reused record keeps its old colour, point and range until an initialiser or the caller
  // overwrites them; only these three bytes are reset.
  st8(rec + LightRecord::kPointMode, 0);
  st8(rec + LightRecord::kInUse, 1);
  st8(rec + LightRecord::kChanged, 1);
  c.g_eax = rec;
  c.ret(0);
}

// Every changed record: its bit cleared from the marked rows, then set in the leaves it reaches
// (the leaf holding its point, or every leaf its sphere reaches).
GUEST_FUNCTION(0x23DAE0, LightPool_AssignToLeaves) {
  uint32_t self = c.g_ecx;
  uint32_t world = c.arg(0);
  // One block holds the 16-byte centre followed by room for 256 leaf numbers.
  GuestLocal local(c, Vec4::kSize + 4 * LightPool::kSphereLeafRoom, 16);
  const uint32_t centre = local.addr();
  const uint32_t leaves = centre + Vec4::kSize;
  for (uint32_t i = 0; i < ld32(self + LightPool::kRecordCount); ++i) {
    uint32_t rec = light_record(self, i);
    if (ld8(rec + LightRecord::kChanged) == 0) continue;
    // Read again for each record, because marking an earlier record may have raised it. The loop
    // includes this row, so row 0 is always covered.
    uint32_t highest = ld32(self + LightPool::kHighestRow);
    for (uint32_t row = 0; row <= highest; ++row) {
      uint32_t word = light_row(self, row) + 4 * (i >> 5);
      st32(word, ld32(word) & ~(1u << (i & 31u)));
    }
    // A released record has lost its bits by now and gets no new ones. Its changed flag must
    // therefore be set on release, or it would stay in the rows.
    if (ld8(rec + LightRecord::kInUse) != 0) {
      if (ld8(rec + LightRecord::kPointMode) != 0) {
        c.icall_this(site(1), guest_addr::PlaneTree_FindLeaf,
                     guest_self_relative(world + LightWorld::kPlaneTree), ld32(rec + Vec4::kX),
                     ld32(rec + Vec4::kY), ld32(rec + Vec4::kZ), ld32(rec + Vec4::kW));
        // A negative answer means no leaf, and the record then stays unmarked.
        if (static_cast<int32_t>(c.g_eax) >= 0) light_mark(self, c.g_eax, i);
      } else {
        guest_copy(centre, rec + LightRecord::kPoint, Vec4::kSize);
        c.icall_this(site(2), guest_addr::Section_CollectCellsInSphere, world, centre,
                     ldf32(rec + LightRecord::kRange), leaves);
        uint32_t count = c.g_eax;
        // The reported count is capped at the room in the buffer, so no read goes past the 256
        // numbers.
        for (uint32_t k = 0; k < count && k < LightPool::kSphereLeafRoom; ++k)
          light_mark(self, ld32(leaves + 4 * k), i);
      }
    }
    st8(rec + LightRecord::kChanged, 0);
    // The selected list may now be out of date. Forgetting the current leaf makes the next
    // LightPool_SelectLeaf rebuild it, even for the same leaf.
    st32(self + LightPool::kCurrentLeaf, LightPool::kNoLeaf);
  }
  local.release();
  c.ret(4);
}

// Rebuilds the record list only when the leaf differs from the current one, so repeated selections
// cost one comparison.
GUEST_FUNCTION(0x23DCB0, LightPool_SelectLeaf) {
  uint32_t self = c.g_ecx;
  uint32_t leaf = c.arg(0);
  if (leaf != ld32(self + LightPool::kCurrentLeaf)) {
    st32(self + LightPool::kCurrentLeaf, leaf);
    // A leaf of 256 or more becomes current but has no row, and the previous list stays in place.
    if (leaf < LightPool::kLeafRowCount) {
      // Emptied before the row is examined, so a row without bits yields an empty list.
      st32(self + LightPool::kLeafListLength, 0);
      uint32_t row = light_row(self, leaf);
      bool any = false;
      for (uint32_t w = 0; w < LightPool::kRowWords; ++w) any = any || ld32(row + 4 * w) != 0;
      if (any) {
        for (uint32_t i = 0; i < ld32(self + LightPool::kRecordCount); ++i) {
          if (!light_bit(row, i)) continue;
          uint32_t len = ld32(self + LightPool::kLeafListLength);
          // Record numbers are at most 127, so a byte holds them. They are added in ascending
          // order, and the list area has room for all 128.
          st8(self + LightPool::kLeafList + len, static_cast<uint8_t>(i));
          st32(self + LightPool::kLeafListLength, len + 1);
        }
      }
    }
  }
  c.ret(4);
}

// The first four records of the current leaf whose range reaches the box's comparison point.
GUEST_FUNCTION(0x23DD40, LightPool_PickForBox) {
  uint32_t self = c.g_ecx;
  uint32_t box = c.arg(0);
  // Without candidates only the count is written; the picked array keeps its old contents.
  if (ld32(self + LightPool::kLeafListLength) == 0) {
    st32(guest_data::PickedLightCount, 0);
    c.ret(4);
    return;
  }
  GuestLocal local(c, 2 * Vec4::kSize + Matrix4::kSize, 16);
  const uint32_t centre = local.addr();
  const uint32_t point = centre + Vec4::kSize;
  const uint32_t matrix = point + Vec4::kSize;
  c.icall_this(site(1), guest_addr::BoundingBox_CentreAndDiagonalSq, box, centre);
  // The routine leaves its result on the floating-point stack, and it has to be popped here to
  // keep that stack balanced.
  float q = static_cast<float>(c.fpop());
  // Overwrites whatever the box routine left in W, so the matrix's translation applies in full to
  // the centre.
  st32(centre + Vec4::kW, ld32(guest_data::FloatOne));
  guest_copy(matrix, guest_data::WorldMatrix, Matrix4::kSize);
  c.icall_std(site(2), guest_addr::Xgx_VectorTransform, point, centre, matrix);
  const float px = ldf32(point + Vec4::kX), py = ldf32(point + Vec4::kY),
              pz = ldf32(point + Vec4::kZ);
  uint32_t picked = 0;
  for (uint32_t j = 0; j < ld32(self + LightPool::kLeafListLength); ++j) {
    uint32_t rec = light_record(self, ld8(self + LightPool::kLeafList + j));
    float dx = ldf32(rec + Vec4::kX) - px, dy = ldf32(rec + Vec4::kY) - py,
          dz = ldf32(rec + Vec4::kZ) - pz;
    float range = ldf32(rec + LightRecord::kRange);
    // Squared distance less squared range, which avoids a square root. At distance 2, range 1
    // gives s = 3 and is picked for q = 4; range 0 gives s = 4 and is not, as the comparison is
    // strict. The order of the additions affects single-precision rounding.
    float s = ((dy * dy + dz * dz) + dx * dx) - range * range;
    if (s < q) {
      st32(guest_data::PickedLights + 4 * picked, rec);
      // The search ends at the fourth hit, so the picks are the lowest-numbered matches rather
      // than the nearest.
      if (++picked == LightPool::kMaxPicked) break;
    }
  }
  st32(guest_data::PickedLightCount, picked);
  local.release();
  c.ret(4);
}
