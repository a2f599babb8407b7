// The pieces of a pool entity: built on a ring round the group's point from its record, and
// released again when the group is parked, reset or destroyed.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/random_step.h"
#include "title/common/x87_steps.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/token.h"
#include "title/game/world_entities_4/token_entities.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

inline constexpr uint32_t kPieceItemKey = 0x0100000D;
inline constexpr uint32_t kSmallObjectMode = 172;  // small object at the character: mode word
// In this mode the small object makes BuildPieces set the entity's skip-distance byte, just as
// record flag 0x10 does.
inline constexpr uint32_t kSmallObjectNoDistance = 2;

// Record flags (+92) and the piece flags they give.
inline constexpr uint16_t kBuildFlagKeepHeight = 0x04;
inline constexpr uint16_t kBuildFlagNoProbe = 0x08;
inline constexpr uint16_t kBuildFlagNear = 0x10;
inline constexpr uint16_t kBuildFlagLaunched = 0x20;
inline constexpr uint16_t kPieceFlagsKeepHeight = 0x0002;
inline constexpr uint16_t kPieceFlagsNoProbe = 0x0004;
// Contains the launched bit 0x0400 as well as 0x0080, so a near piece also counts as launched
// wherever that bit is tested.
inline constexpr uint16_t kPieceFlagsNear = 0x0480;
inline constexpr uint16_t kPieceFlagsLaunched = 0x0400;
inline constexpr uint16_t kPieceFlagsSecondPoint = 0x0800;

// One draw of the inline generator on RandomSeed, scaled into [0, 1).
double build_draw(GuestContext& c) {
  // The new seed is stored before use, so each draw moves the shared generator on by one step.
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, seed);
  // Dropping the low bit leaves 31 bits: with a scale of 2^-31, seed 0x80000000 becomes 0x40000000
  // and the draw is 0.5.
  return c.fprec_mul(static_cast<double>(seed >> 1), ldf32(guest_data::RandomFloatScale));
}

}  // namespace

// Empties the entity's list from the head, deleting the two items a piece may own before freeing
// the piece itself. An empty list makes no calls. The renderer from BuildPieces is not touched
// here.
GUEST_FUNCTION(0x1775D0, PoolEntity_ReleasePieces) {
  uint32_t self = c.g_ecx;
  uint32_t list = self + PoolPieceEntity::kListHead;
  uint32_t item = ld32(list);
  while (item != 0) {
    // Must be read first, because the piece is unlinked and freed before the loop moves on.
    uint32_t next = ld32(item + Piece::kNext);
    c.icall_this(site(1), guest_addr::List_Remove, list, item);
    uint32_t owned = ld32(item + Piece::kMainItem);
    if (owned != 0) {
      // The argument 1 tells the deleting destructor to free the item's memory too.
      c.vcall(site(2), owned, Piece::kSlotDeletingDtor, 1u);
      st32(item + Piece::kMainItem, 0);
    }
    owned = ld32(item + Piece::kMarkerItem);
    if (owned != 0) {
      c.vcall(site(3), owned, Piece::kSlotDeletingDtor, 1u);
      st32(item + Piece::kMarkerItem, 0);
    }
    c.icall_cdecl(site(4), guest_addr::MemFree, item);
    item = next;
  }
  c.ret(0);
}

// Takes the record as its one argument and returns 1, or 0 with nothing changed when the item key
// is not found. A failed allocation skips that piece or the renderer and still returns 1.
GUEST_FUNCTION(0x178FA0, PoolEntity_BuildPieces) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, kPieceItemKey);
  if (c.g_eax == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t n = ld8(rec + PiecePoolRecord::kPieceCount);
  // The range is divided by the count, not by count - 1, so the end angle stays empty: pi over 2
  // pieces gives 0 and pi/2. With a count of 0 the loop never uses the step.
  float step = static_cast<float>(c.fprec_div(ldf32(rec + PiecePoolRecord::kAngleRange), static_cast<double>(n)));
  float a = ldf32(rec + PiecePoolRecord::kStartAngle);
  const uint32_t point = rec + PiecePoolRecord::kPoint;
  // The start position is taken before the second point may overwrite the record's point. Pieces
  // then start over the old point and settle round the new one; the overwrite stays in the record.
  float sx = ldf32(point + Vec4::kX);
  float sy = static_cast<float>(
      c.fprec_add(ldf32(point + Vec4::kY), ldf32(rec + PiecePoolRecord::kHeight)));
  float sz = ldf32(point + Vec4::kZ);
  uint32_t sw = ld32(point + Vec4::kW);
  uint16_t flags = ld16(rec + PiecePoolRecord::kFlags);
  if ((flags & PiecePoolRecord::kUseSecondPoint) != 0)
    GuestVec4{point}.copy_from(GuestVec4{rec + PiecePoolRecord::kSecondPoint});
  float r_max = ldf32(rec + PiecePoolRecord::kRingScatter);
  float r_min = static_cast<float>(c.fprec_mul(r_max, ldf32(guest_data::Float_2F61A0)));
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    c.icall_this(site(2), guest_addr::Character_IsInState17Or18, character);
    if (c.al() != 0) st8(self + PoolPieceEntity::kMode, 1);
  }
  uint16_t piece_flags = 0;
  if ((flags & kBuildFlagKeepHeight) != 0) piece_flags = kPieceFlagsKeepHeight;
  if ((flags & kBuildFlagNoProbe) != 0) piece_flags |= kPieceFlagsNoProbe;
  // Near wins over launched when both are set. Record flags 0x14 give piece flags 0x0002 | 0x0480
  // = 0x0482.
  if ((flags & kBuildFlagNear) != 0) {
    piece_flags |= kPieceFlagsNear;
    st8(self + PoolPieceEntity::kSkipDistance, 1);
  } else if ((flags & kBuildFlagLaunched) != 0) {
    piece_flags |= kPieceFlagsLaunched;
  }
  if ((flags & PiecePoolRecord::kUseSecondPoint) != 0) piece_flags |= kPieceFlagsSecondPoint;
  c.icall_cdecl(site(3), guest_addr::FindSmallObjectAtCharacter, 0u);
  if (c.g_eax != 0 && ld32(c.g_eax + kSmallObjectMode) == kSmallObjectNoDistance)
    st8(self + PoolPieceEntity::kSkipDistance, 1);
  {
    GuestLocal saved(c, 4, 4);
    // Work on GameRandomSeed inside this block starts from the record's own seed, and the game's
    // sequence is put back at the end. An early return added in between would have to restore it
    // too. build_draw uses RandomSeed, which is not saved.
    c.icall_this(site(4), guest_addr::Random_SaveState, guest_data::GameRandomSeed, saved.addr());
    c.icall_this(site(5), guest_addr::Random_LoadState, guest_data::GameRandomSeed, rec + PiecePoolRecord::kSavedSeed);
    // A caller recreating a parked group must leave the parked bit set until this is read, or
    // every piece would get a start point.
    bool fresh = (ld8(rec + PiecePoolRecord::kState) & PoolSlotState::kParked) == 0;
    for (uint32_t i = 0; i < n; ++i) {
      // The two draws are used at once, as the x87 holds them; the radius and the start offset
      // live on across the calls below, as floats.
      double u1 = build_draw(c);
      // Both draws are made before the removed test, so a missing piece does not shift the draws
      // of those after it.
      double u2 = build_draw(c);
      double r = c.fprec_add(r_min, c.fprec_mul(u1, c.fprec_sub(r_max, r_min)));
      // Odd pieces go inside the base radius, even ones outside: base 3, scatter 2, inner factor
      // 0.5 and a draw of 0 give radii 4 and 2.
      if ((i & 1) != 0) r = c.fprec_mul(r, ldf32(guest_data::FloatMinusOne));
      float radius = static_cast<float>(c.fprec_add(r, ldf32(rec + PiecePoolRecord::kRingBase)));
      float h = static_cast<float>(c.fprec_mul(u2, ldf32(rec + PiecePoolRecord::kStartScatter)));
      // The record's masks are read as 16 bits, so indices 16 to 31 match none of them, and index
      // 32 wraps round to bit 0.
      uint32_t bit = 1u << (i & 31);
      if ((ld16(rec + PiecePoolRecord::kRemovedMask) & bit) == 0) {
        c.icall_cdecl(site(6), guest_addr::MemAlloc, Piece::kSize, 0u);
        uint32_t piece = c.g_eax;
        if (piece != 0) {
          c.icall_this(site(7), guest_addr::Piece_Construct, piece);
          piece = c.g_eax;
        }
        if (piece != 0) {
          uint8_t kind = 0;
          // The lowest mask holding the bit wins; a piece in no mask gets kind 0.
          for (uint32_t k = 0; k < PiecePoolRecord::kKinds; ++k) {
            if ((ld16(rec + PiecePoolRecord::kKindMasks + 2 * k) & bit) != 0) {
              kind = static_cast<uint8_t>(k);
              break;
            }
          }
          st8(piece + Piece::kValueClass, kind);
          GuestVec4{piece + Piece::kGoal}.copy_from(GuestVec4{point});
          st16(piece + Piece::kFlagsA, ld16(piece + Piece::kFlagsA) | piece_flags);
          st8(piece + Piece::kIndex, static_cast<uint8_t>(i));
          st8(piece + Piece::kState, PieceState::kWaiting);
          st16(piece + Piece::kSpawnDelay, static_cast<uint16_t>(i & 3));
          // The sine and cosine stay unrounded on the x87 stack for both offsets.
          double sn = x87_step::fsin(c, a);
          double cs = x87_step::fcos(c, a);
          uint32_t goal = piece + Piece::kGoal;
          // Angle 0 points towards negative z: centre (10, 20) in x and z with radius 4 gives (10,
          // 16). The height stays that of the centre.
          stf32(goal + Vec4::kX,
                static_cast<float>(c.fprec_sub(ldf32(goal + Vec4::kX), c.fprec_mul(radius, sn))));
          stf32(goal + Vec4::kZ,
                static_cast<float>(c.fprec_sub(ldf32(goal + Vec4::kZ), c.fprec_mul(radius, cs))));
          // In a group recreated from parked, only pieces in the start mask get a start point; the
          // rest are flagged as having none.
          if (fresh || (ld16(rec + PiecePoolRecord::kStartMask) & bit) != 0) {
            // Replaces the 0 to 3 stagger set above: piece 3 with a step of 5 waits 15. The
            // product is cut to 16 bits.
            if ((flags & PiecePoolRecord::kDelayByIndex) != 0)
              st16(piece + Piece::kSpawnDelay, static_cast<uint16_t>(i * ld16(rec + PiecePoolRecord::kDelayStep)));
            float x = sx, z = sz;
            if (h != ldf32(guest_data::FloatZero)) {
              x = static_cast<float>(c.fprec_sub(x, c.fprec_mul(h, sn)));
              z = static_cast<float>(c.fprec_sub(z, c.fprec_mul(h, cs)));
            }
            uint32_t start = piece + Piece::kLaunch;
            stf32(start + Vec4::kX, x);
            stf32(start + Vec4::kY, sy);
            stf32(start + Vec4::kZ, z);
            st32(start + Vec4::kW, sw);
          } else {
            st16(piece + Piece::kFlagsA, ld16(piece + Piece::kFlagsA) | PieceWordFlags::kNoStartPoint);
          }
          c.icall_this(site(8), guest_addr::List_Append, self + PoolPieceEntity::kListHead, piece);
        }
      }
      // Advances for removed and failed pieces too, so the others keep their places and gaps stay
      // open.
      a = static_cast<float>(c.fprec_add(a, step));
    }
    c.icall_cdecl(site(9), guest_addr::MemAlloc, PieceRenderer::kSize, 0u);
    uint32_t renderer = c.g_eax;
    if (renderer != 0) {
      c.icall_this(site(10), guest_addr::MeshItem_ctor, renderer);
      // Stored after the base constructor has run, so that this table is the one left in place.
      st32(renderer, guest_data::PieceRenderer_vtable);
      // The list stays null while the renderer is being attached. Afterwards it points at the head
      // inside the entity, so it sees later changes to the list and is valid only as long as the
      // entity exists.
      st32(renderer + PieceRenderer::kPieceList, 0);
      c.icall_this(site(11), guest_addr::SceneObject_Attach, ld32(self + RegisteredObject::kSceneObject), renderer);
      st32(renderer + PieceRenderer::kPieceList, self + PoolPieceEntity::kListHead);
      // A fade band of 100 in squared units ends at the record's near limit: 400 gives 300 and
      // 400.
      float near_sq = static_cast<float>(
          c.fprec_sub(ldf32(rec + PiecePoolRecord::kNearSq), ldf32(guest_data::FloatHundred)));
      stf32(renderer + PieceRenderer::kNearSq, near_sq);
      stf32(renderer + PieceRenderer::kFarSq,
            static_cast<float>(c.fprec_add(near_sq, ldf32(guest_data::FloatHundred))));
    }
    c.icall_this(site(12), guest_addr::Random_LoadState, guest_data::GameRandomSeed, saved.addr());
  }
  c.g_eax = 1;
  c.ret(4);
}
