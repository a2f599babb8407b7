// The record pool: construction, destruction and reset of its 100 records, and the adding of a
// group of pieces.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/world_entities_4/token_entities.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"

namespace {

// Keeps up to 100 groups of pieces in a fixed array of 96-byte records that starts at the pool's
// own address. Construction runs the record constructor over the array and then resets the pool;
// an add takes a free record, or failing that the oldest parked one, fills it from the caller's
// description and has a new entity build the pieces. The state byte alone tells whether a record
// can be reused, because the entity pointer stays behind after a release.
inline constexpr uint32_t kPoolEntityKeyA = 0x41000097;
inline constexpr uint32_t kPoolEntityKeyB = 0x4200000F;
inline constexpr uint32_t kPoolAddSound = 0x1AF00024;
inline constexpr float kPoolDefaultFarSq = 2500.0f;
inline constexpr float kPoolDefaultNearSq = 2025.0f;
inline constexpr uint32_t kPoolRowCursorMask = 31;
inline constexpr uint32_t kSmallObjectSlotFlags = 52;

// Records lie back to back, so record 2 is at pool + 192, and the array ends at 9600, where the
// pool's own words begin.
uint32_t pool_record(uint32_t pool, uint32_t i) { return pool + PieceRecordPool::kRecords + i * PiecePoolRecord::kSize; }

// The empty state of a record's stamp, masks and count (the fill's first stores).
void pool_clear_record(uint32_t rec) {
  st32(rec + PiecePoolRecord::kStamp, PiecePoolRecord::kEmptyStamp);
  st32(rec + PiecePoolRecord::kDelayStep, 0);
  // Twelve bytes cover the masks at 80 and 82 and the four kind masks at 84 to 90; the flags at 92
  // lie just past the fill and keep their value.
  guest_fill(rec + PiecePoolRecord::kStartMask, 0, 12);
  st8(rec + PiecePoolRecord::kPieceCount, 0);
}

}  // namespace

// Leaves the record free and without an entity, so a reset has nothing to release. The points,
// distances and flags are not set here; they get their values when RecordPool_Add takes the
// record.
GUEST_FUNCTION(0x177740, PoolRecord_Construct) {
  uint32_t rec = c.g_ecx;
  st32(rec + PiecePoolRecord::kSavedSeed, PiecePoolRecord::kInitialSeed);
  st32(rec + PiecePoolRecord::kEntity, 0);
  st32(rec + PiecePoolRecord::kDelayStep, 0);
  st32(rec + PiecePoolRecord::kStamp, PiecePoolRecord::kEmptyStamp);
  guest_fill(rec + PiecePoolRecord::kStartMask, 0, 12);
  st8(rec + PiecePoolRecord::kPieceCount, 0);
  st8(rec + PiecePoolRecord::kState, PoolSlotState::kFree);
  c.g_eax = rec;
  c.ret(0);
}

// Releases the pieces through the entity if there is one. The pointer itself is kept; just the
// state byte changes.
GUEST_FUNCTION(0x177780, PoolRecord_Destruct) {
  uint32_t rec = c.g_ecx;
  uint32_t entity = ld32(rec + PiecePoolRecord::kEntity);
  if (entity != 0) c.icall_this(site(1), guest_addr::PoolEntity_ReleasePieces, entity);
  st8(rec + PiecePoolRecord::kState, PoolSlotState::kFree);
  c.ret(0);
}

GUEST_FUNCTION(0x1794A0, RecordPool_Construct) {
  uint32_t pool = c.g_ecx;
  c.icall_std(site(1), guest_addr::Crt_ArrayConstructDestructible, pool, PiecePoolRecord::kSize,
              PieceRecordPool::kRecordCount, guest_addr::PoolRecord_Construct, guest_addr::PoolRecord_Destruct);
  // The reset reads each record's entity pointer and calls through those that are not zero, so the
  // array has to be constructed first.
  c.icall_this(site(2), guest_addr::RecordPool_Reset, pool);
  c.g_eax = pool;
  c.ret(0);
}

GUEST_FUNCTION(0x1788B0, RecordPool_Destruct) {
  uint32_t pool = c.g_ecx;
  c.icall_std(site(1), guest_addr::Crt_ArrayDestruct, pool, PiecePoolRecord::kSize, PieceRecordPool::kRecordCount,
              guest_addr::PoolRecord_Destruct);
  c.ret(0);
}

// Frees every record; the entity pointers, stamps and masks stay as they are.
GUEST_FUNCTION(0x1779E0, RecordPool_Reset) {
  uint32_t pool = c.g_ecx;
  // Both trails are emptied by their count; the old points stay in memory.
  st32(guest_data::CharacterTrail + TrailPointList::kCount, 0);
  st32(guest_data::LinkedObjectTrail + TrailPointList::kCount, 0);
  st32(guest_data::PieceStepStamp, 0);
  st32(pool + PieceRecordPool::kLivePieces, 0);
  st32(pool + PieceRecordPool::kWord9604, 0);
  c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
  // Keeps the low five bits, so the cursor starts between 0 and 31.
  st32(pool + PieceRecordPool::kRowCursor, c.g_eax & kPoolRowCursorMask);
  for (uint32_t i = 0; i < PieceRecordPool::kRecordCount; ++i) {
    uint32_t rec = pool_record(pool, i);
    uint32_t entity = ld32(rec + PiecePoolRecord::kEntity);
    if (entity != 0) c.icall_this(site(2), guest_addr::PoolEntity_ReleasePieces, entity);
    st8(rec + PiecePoolRecord::kState, PoolSlotState::kFree);
  }
  c.ret(0);
}

// Adds a group: a new pool entity, a free record (or the parked one with the oldest stamp), the
// split of the value into pieces, the distances and the pieces themselves.
GUEST_FUNCTION(0x179500, RecordPool_Add) {
  uint32_t pool = c.g_ecx;
  uint32_t desc = c.arg(0);
  // The description doubles as the point argument, since its first 16 bytes are the spawn point.
  c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kPoolEntityKeyA, kPoolEntityKeyB,
               desc, 0u, 0u);
  uint32_t entity = c.g_eax;
  // A value of 0 gives no pieces to deal out, so it is refused like a failed creation, before a
  // record is touched.
  if (entity == 0 || ld16(desc + PoolRecordDesc::kValue) == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t rec = 0;
  // The rec == 0 condition stops the loop at the first free record, so low indices are filled
  // first.
  for (uint32_t i = 0; i < PieceRecordPool::kRecordCount && rec == 0; ++i)
    if ((ld8(pool_record(pool, i) + PiecePoolRecord::kState) & PoolSlotState::kFree) != 0) rec = pool_record(pool, i);
  if (rec == 0) {
    // The stamp is the frame of the add, so the smallest is the oldest. The comparison is unsigned
    // and strict: of equal stamps the lower index wins, and a stamp of 0x7FFFFFFF or more is not
    // chosen.
    uint32_t best = PiecePoolRecord::kEmptyStamp;
    for (uint32_t i = 0; i < PieceRecordPool::kRecordCount; ++i) {
      uint32_t r = pool_record(pool, i);
      if ((ld8(r + PiecePoolRecord::kState) & PoolSlotState::kParked) == 0) continue;
      uint32_t stamp = ld32(r + PiecePoolRecord::kStamp);
      if (stamp < best) {
        best = stamp;
        rec = r;
      }
    }
    if (rec == 0) {
      c.g_eax = 0;
      c.ret(4);
      return;
    }
  }
  // A record taken over from a parked group still carries that group's masks, so they are cleared
  // before new kinds are dealt.
  pool_clear_record(rec);
  st32(rec + PiecePoolRecord::kEntity, entity);
  st8(rec + PiecePoolRecord::kState, PoolSlotState::kLive);
  st32(rec + PiecePoolRecord::kStamp, ld32(guest_data::GameStateFrameCounter));
  GuestVec4{rec + PiecePoolRecord::kPoint}.copy_from(GuestVec4{desc + PoolRecordDesc::kPoint});
  uint32_t second = (ld8(desc + PoolRecordDesc::kFlags) & PiecePoolRecord::kUseSecondPoint) != 0
                        ? desc + PoolRecordDesc::kSecondPoint
                        : guest_data::DefaultOrientation;
  GuestVec4{rec + PiecePoolRecord::kSecondPoint}.copy_from(GuestVec4{second});
  // These fields are copied one by one because the two layouts order them differently: the height
  // is at 32 in the description and at 56 in the record.
  st32(rec + PiecePoolRecord::kHeight, ld32(desc + PoolRecordDesc::kHeight));
  st32(rec + PiecePoolRecord::kStartScatter, ld32(desc + PoolRecordDesc::kStartScatter));
  st32(rec + PiecePoolRecord::kRingBase, ld32(desc + PoolRecordDesc::kRingBase));
  st32(rec + PiecePoolRecord::kRingScatter, ld32(desc + PoolRecordDesc::kRingScatter));
  st32(rec + PiecePoolRecord::kStartAngle, ld32(desc + PoolRecordDesc::kStartAngle));
  st32(rec + PiecePoolRecord::kAngleRange, ld32(desc + PoolRecordDesc::kAngleRange));
  st16(rec + PiecePoolRecord::kFlags, ld16(desc + PoolRecordDesc::kFlags));
  st32(rec + PiecePoolRecord::kDelayStep, ld32(desc + PoolRecordDesc::kDelayStep));
  c.icall_this(site(2), guest_addr::RecordPool_AssignPieceKinds, pool, rec, desc);
  st8(rec + PiecePoolRecord::kPieceCount, c.al());
  // Saved after the kinds are assigned and before the pieces are built; this order fixes which
  // point of the random sequence the record remembers.
  c.icall_this(site(3), guest_addr::Random_SaveState, guest_data::GameRandomSeed, rec + PiecePoolRecord::kSavedSeed);
  st32(entity + PoolPieceEntity::kRecord, rec);
  c.icall_cdecl(site(4), guest_addr::FindSmallObjectAtCharacter, 0u);
  uint32_t small = c.g_eax;
  if (small != 0) {
    // The returned bits join the group's own flags. This has to precede the distance doubling
    // below, which tests the merged value.
    c.vcall(site(5), small, kSmallObjectSlotFlags);
    st16(rec + PiecePoolRecord::kFlags, ld16(rec + PiecePoolRecord::kFlags) | c.ax());
  }
  // Distances are held as squares: 2500 and 2025 stand for 50 and 45 units.
  float far_sq = kPoolDefaultFarSq;
  float near_sq = kPoolDefaultNearSq;
  double cam_d2 = 0.0;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (owner != 0) {
    uint32_t camera = ld32(owner + PieceCamera::kOwnerCamera);
    if (camera != 0) {
      uint32_t v = camera + PieceCamera::kViewPoint;
      // c.fprec rounds each step to the precision in the x87 control word; leaving one out can
      // change the last bit of the stored distances.
      double dx = c.fprec(static_cast<double>(ldf32(desc + Vec4::kX)) - ldf32(v + Vec4::kX));
      double dy = c.fprec(static_cast<double>(ldf32(desc + Vec4::kY)) - ldf32(v + Vec4::kY));
      double dz = c.fprec(static_cast<double>(ldf32(desc + Vec4::kZ)) - ldf32(v + Vec4::kZ));
      cam_d2 = c.fprec(c.fprec(c.fprec(dx * dx) + c.fprec(dy * dy)) + c.fprec(dz * dz));
    }
  }
  double char_d2;
  if (ld32(guest_data::ActiveCharacter) != 0) {
    c.icall_cdecl(site(6), guest_addr::DistanceSquaredFromActiveCharacter, desc, 0.0f);
    char_d2 = c.fpop();
  } else {
    char_d2 = ldf32(guest_data::FloatZero);
  }
  // The larger distance is used, with its own constant added; equal distances take the character's
  // branch.
  double v = cam_d2 > char_d2 ? c.fprec(cam_d2 + ldf32(guest_data::PanLeftSectorStart))
                              : c.fprec_add(char_d2, ldf32(guest_data::Float_31BA1C));
  // At or below the threshold the defaults stay. Far is formed from v and not from near_sq, which
  // is already rounded to a float.
  if (v > ldf32(guest_data::Float_32ABE0)) {
    near_sq = static_cast<float>(v);
    far_sq = static_cast<float>(c.fprec(v + ldf32(guest_data::FloatHundred)));
  }
  stf32(rec + PiecePoolRecord::kFarSq, far_sq);
  stf32(rec + PiecePoolRecord::kNearSq, near_sq);
  // Doubling the squares turns the defaults into 5000 and 4050, about 1.41 times the plain
  // distance.
  if ((ld8(rec + PiecePoolRecord::kFlags) & PiecePoolRecord::kDoubleDistances) != 0) {
    stf32(rec + PiecePoolRecord::kFarSq, static_cast<float>(c.fprec(static_cast<double>(far_sq) + far_sq)));
    stf32(rec + PiecePoolRecord::kNearSq, static_cast<float>(c.fprec(static_cast<double>(near_sq) + near_sq)));
  }
  c.icall_this(site(7), guest_addr::PoolEntity_BuildPieces, entity, rec);
  // A failed build returns 0 without a sound; the record stays live and linked to the entity.
  if (c.al() == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  c.icall_cdecl(site(8), guest_addr::Sound_StartAtPoint, kPoolAddSound, desc);
  c.g_eax = 1;
  c.ret(4);
}
