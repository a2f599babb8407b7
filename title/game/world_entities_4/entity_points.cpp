// Point queries of the world entities: their own point, and the points and takers of their pieces.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/token.h"
#include "title/game/world_entities_4/token_entities.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

void copy_own_point(uint32_t self, uint32_t out) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestVec4{out}.copy_from(GuestVec4{scene + SceneNode::kPosition});
}

// The walk from the cursor (or the head) to the first resting piece without a taker.
void enumerate_resting_pieces(GuestContext& c, uint32_t head_field) {
  uint32_t out = c.arg(0);
  uint32_t out_id = c.arg(1);
  uint32_t node = c.arg(2);
  st32(out_id, 0xFFFFFFFFu);
  if (node == 0) node = ld32(head_field);
  c.g_eax = 0;
  while (node != 0) {
    uint32_t next = ld32(node + Piece::kNext);
    if (ld8(node + Piece::kTaker) == PieceTaker::kNone && ld8(node + Piece::kState) == PieceState::kResting) {
      GuestVec4{out}.copy_from(GuestVec4{node + Piece::kPosition});
      st32(out_id, ld8(node + Piece::kIndex));
      c.g_eax = next;
      break;
    }
    node = next;
  }
  c.ret(12);
}

// The first piece of the list whose index is the key: its position into out, its taker as result.
void piece_taker_by_key(GuestContext& c, uint32_t head_field) {
  uint32_t key = c.arg(0);
  uint32_t out = c.arg(1);
  c.g_eax = 0;
  if (key != 0xFFFFFFFFu) {
    for (uint32_t node = ld32(head_field); node != 0; node = ld32(node + Piece::kNext)) {
      if (ld8(node + Piece::kIndex) == key) {
        GuestVec4{out}.copy_from(GuestVec4{node + Piece::kPosition});
        c.g_eax = ld8(node + Piece::kTaker);
        break;
      }
    }
  }
  c.ret(8);
}

}  // namespace

GUEST_FUNCTION(0x1771B0, WorldEntity_EnumerateOwnPoint) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t out_id = c.arg(1);
  st32(out_id, 0xFFFFFFFFu);
  if (c.arg(2) == 0) {
    copy_own_point(self, out);
    st32(out_id, 1);
  }
  c.g_eax = 0;
  c.ret(12);
}

GUEST_FUNCTION(0x177450, PointListPieceEntity_EnumerateRestingPieces) {
  enumerate_resting_pieces(c, c.g_ecx + PointListPieceEntity::kListHead);
}

GUEST_FUNCTION(0x177630, PoolPieceEntity_EnumerateRestingPieces) {
  enumerate_resting_pieces(c, c.g_ecx + PoolPieceEntity::kListHead);
}

GUEST_FUNCTION(0x177200, WorldEntity_GetOwnPoint) {
  uint32_t out = c.arg(0);
  copy_own_point(c.g_ecx, out);
  c.g_eax = out;
  c.ret(8);
}

GUEST_FUNCTION(0x1774D0, PointListPieceEntity_GetPiecePoint) {
  uint32_t out = c.arg(0);
  uint32_t key = c.arg(1);
  uint32_t node = ld32(c.g_ecx + PointListPieceEntity::kListHead);
  while (node != 0 && ld8(node + Piece::kIndex) != key) node = ld32(node + Piece::kNext);
  if (node != 0) {
    GuestVec4{out}.copy_from(GuestVec4{node + Piece::kPosition});
  } else {
    guest_fill32(out, 0, 4);
  }
  c.g_eax = out;
  c.ret(8);
}

// Answers the point of the entity's pool record. Before the pool binds the entity to a record
// (+1020 still 0) there is no record to read: the answer is then four zero words.
GUEST_FUNCTION(0x1776B0, PoolPieceEntity_GetRecordPoint) {
  uint32_t out = c.arg(0);
  uint32_t record = ld32(c.g_ecx + PoolPieceEntity::kRecord);
  if (record != 0) {
    GuestVec4{out}.copy_from(GuestVec4{record + PiecePoolRecord::kPoint});
  } else {
    guest_fill32(out, 0, 4);
  }
  c.g_eax = out;
  c.ret(8);
}

GUEST_FUNCTION(0x177230, SinglePieceEntity_GetPieceTaker) {
  copy_own_point(c.g_ecx, c.arg(1));
  c.g_eax = ld8(c.g_ecx + SinglePieceEntity::kPieceTaker);
  c.ret(8);
}

GUEST_FUNCTION(0x177530, PointListPieceEntity_GetPieceTaker) {
  piece_taker_by_key(c, c.g_ecx + PointListPieceEntity::kListHead);
}

GUEST_FUNCTION(0x1776E0, PoolPieceEntity_GetPieceTaker) {
  piece_taker_by_key(c, c.g_ecx + PoolPieceEntity::kListHead);
}
