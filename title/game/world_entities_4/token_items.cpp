// Updates of a piece's two items, and the credit of a taken piece's value.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/world_entities_4/token.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

inline constexpr uint32_t kCreditCounterA = 8;   // GameProgressRecord counters
inline constexpr uint32_t kCreditCounterB = 12;
inline constexpr uint32_t kCreditDoubleBit = 0x200;

// Only the scale bit goes; the other transform flags of the item stay as they are.
void items_clear_scale_flag(uint32_t item) {
  st8(item + SceneNode::kTransformFlags, ld8(item + SceneNode::kTransformFlags) & ~TransformFlags::kScale);
}

}  // namespace

GUEST_FUNCTION(0x1784A0, Piece_FinishGrow) {
  uint32_t self = c.g_ecx;
  // The main item is required, while the marker is optional and tested for 0 before use.
  uint32_t main = ld32(self + Piece::kMainItem);
  uint32_t scale = main + SceneNode::kScale;
  stf32(scale + Vec4::kX, 1.0f);
  stf32(scale + Vec4::kY, 1.0f);
  stf32(scale + Vec4::kZ, 1.0f);
  stf32(scale + Vec4::kW, 0.0f);
  // The scale has just changed, so the item's world state is marked as out of date; the other
  // methods do the same after writing a scale or a position.
  st8(main + SceneNode::kWorldValid, 0);
  items_clear_scale_flag(main);
  uint32_t marker = ld32(self + Piece::kMarkerItem);
  if (marker != 0) items_clear_scale_flag(marker);
  c.ret(0);
}

GUEST_FUNCTION(0x1784E0, Piece_ShrinkAndMoveMarker) {
  uint32_t self = c.g_ecx;
  double distance = c.arg_f32(0);
  uint32_t pos = c.arg(1);
  // The kind of taker decides how near the piece must be before it starts to shrink.
  double limit = ld8(self + Piece::kTaker) == PieceTaker::kCharacter ? ldf32(guest_data::RecordPoolShrinkDistance)
                                                                     : ldf32(guest_data::Float_308ED0);
  // Below the limit the scale is the share of it still left: a distance of 1 with a limit of 4
  // gives 0.25. At the limit or beyond, the scale is not touched, so no value above 1 is written.
  if (distance < limit) {
    float s = static_cast<float>(c.fprec(distance / limit));
    uint32_t main = ld32(self + Piece::kMainItem);
    uint32_t scale = main + SceneNode::kScale;
    stf32(scale + Vec4::kW, 0.0f);
    stf32(scale + Vec4::kX, s);
    stf32(scale + Vec4::kY, s);
    stf32(scale + Vec4::kZ, s);
    st8(main + SceneNode::kWorldValid, 0);
  }
  uint32_t marker = ld32(self + Piece::kMarkerItem);
  // The marker follows at every distance, not just while the piece shrinks.
  if (marker != 0) {
    uint32_t mp = marker + SceneNode::kPosition;
    st32(mp + Vec4::kW, ld32(pos + Vec4::kW));
    st32(mp + Vec4::kX, ld32(pos + Vec4::kX));
    // Height comes from the piece instead of pos, so the marker stays at the level given to
    // Piece_SetMarkerHeight while the piece moves up or down.
    st32(mp + Vec4::kY, ld32(self + Piece::kMarkerHeight));
    st32(mp + Vec4::kZ, ld32(pos + Vec4::kZ));
    st8(marker + SceneNode::kWorldValid, 0);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x178750, Piece_SetMarkerHeight) {
  uint32_t self = c.g_ecx;
  uint32_t height = c.arg(0);
  uint32_t marker = ld32(self + Piece::kMarkerItem);
  // Without a marker the height is not even stored, so a call made before the marker exists has no
  // effect later.
  if (marker != 0) {
    st32(self + Piece::kMarkerHeight, height);
    uint32_t mp = marker + SceneNode::kPosition;
    uint32_t p = self + Piece::kPosition;
    st32(mp + Vec4::kX, ld32(p + Vec4::kX));
    st32(mp + Vec4::kY, height);
    st32(mp + Vec4::kZ, ld32(p + Vec4::kZ));
    st32(mp + Vec4::kW, ld32(p + Vec4::kW));
    st8(marker + SceneNode::kWorldValid, 0);
  }
  c.ret(4);
}

// The value of the piece's kind through the title's jump table, doubled by a progress bit, added
// to both counters of the progress record.
GUEST_FUNCTION(0x1787A0, Piece_CreditValue) {
  uint32_t self = c.g_ecx;
  // The subtraction is unsigned: an id below kFirst wraps to a huge index, fails the range test
  // and is worth 0.
  uint32_t index = ld32(ld32(self + Piece::kMainItem) + PieceKind::kItemTypeId) - PieceKind::kFirst;
  uint32_t value = 0;
  if (index < PieceKind::kCount) {
    // The table entry is compared with known places in the routine to find the value. An entry at
    // + 0x28 gives 25, and with the double bit set both counters grow by 50.
    uint32_t target = ld32(guest_data::Piece_CreditValue_JumpTable + 4 * index);
    if (target == guest_addr::Piece_CreditValue + 0x1A) value = 1;
    else if (target == guest_addr::Piece_CreditValue + 0x21) value = 5;
    else if (target == guest_addr::Piece_CreditValue + 0x28) value = 25;
    else if (target == guest_addr::Piece_CreditValue + 0x2F) value = 100;
    else {
      // An entry that matches none of them is jumped to as it stands, and nothing is credited on
      // this path.
      c.ijump(target);
      return;
    }
  }
  if ((ld32(guest_data::ProgressDerivedBits) & kCreditDoubleBit) != 0) value *= 2;
  uint32_t rec = guest_data::GameProgressRecord;
  st32(rec + kCreditCounterA, ld32(rec + kCreditCounterA) + value);
  st32(rec + kCreditCounterB, ld32(rec + kCreditCounterB) + value);
  // The caller gets the amount after doubling, the same number that went into the counters.
  c.g_eax = value;
  c.ret(0);
}
