// The choice of the taker of a piece: the active character's point or the linked object.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/token.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_4.h"

// Measures how far the piece lies inside each taker's reach and stores the taker with the larger
// margin in kTaker, which is also the return value. A piece that is not resting is measured only
// when forced; if it is eager and above its goal, it goes to the character unmeasured.
GUEST_FUNCTION(0x178580, Piece_ChooseTaker) {
  uint32_t self = c.g_ecx;
  uint32_t force = c.arg(0) & 0xFF;
  uint8_t fa = ld8(self + Piece::kFlagsA);
  bool immediate = (fa & Piece::kEager) != 0 && (ld8(self + Piece::kFlagsB) & Piece::kAboveGoal) != 0;
  bool forced = !immediate && force != 0 && (fa & Piece::kLaunched) != 0;
  const uint32_t pool = guest_data::RecordPool;
  if (ld8(self + Piece::kState) != PieceState::kResting && !forced) {
    if (immediate) st8(self + Piece::kTaker, PieceTaker::kCharacter);
  } else {
    double reach = ldf32(pool + (forced ? PieceRecordPool::kForcedRadius : PieceRecordPool::kRadius));
    uint32_t p = self + Piece::kPosition;
    uint32_t cp = pool + PieceRecordPool::kCharacterPoint;
    double dx = c.fprec(static_cast<double>(ldf32(p + Vec4::kX)) - ldf32(cp + Vec4::kX));
    double dy = c.fprec(static_cast<double>(ldf32(p + Vec4::kY)) - ldf32(cp + Vec4::kY));
    double dz = c.fprec(static_cast<double>(ldf32(p + Vec4::kZ)) - ldf32(cp + Vec4::kZ));
    double d2 = c.fprec(c.fprec(c.fprec(dx * dx) + c.fprec(dy * dy)) + c.fprec(dz * dz));
    double zero = ldf32(guest_data::FloatZero);
    double dist = d2 < zero ? zero : x87_step::fsqrt(c, d2);
    double mc = c.fprec_sub(reach, dist);
    double ml;
    uint32_t linked = ld32(guest_data::CurrentThirteenModeObject);
    if (linked != 0 && lds32(linked + PieceLinkedObject::kMode) != PieceLinkedObject::kAbsentMode) {
      double lreach = ldf32(pool + (forced ? PieceRecordPool::kForcedLinkedReach : PieceRecordPool::kLinkedReach));
      uint32_t scene = ld32(linked + RegisteredObject::kSceneObject);
      c.icall_cdecl(site(1), guest_addr::Distance3D, p, scene + SceneNode::kPosition);
      ml = c.fprec_sub(lreach, c.fpop());
    } else {
      // Stands in for the margin when there is no linked object; it must not be above zero, or a
      // missing object could win below.
      ml = ldf32(guest_data::FloatMinusOne);
    }
    if (mc > zero) {
      // The larger margin wins, not the shorter distance: reach 5 at distance 3 leaves 2, linked
      // reach 6 at 3.5 leaves 2.5, so the linked object takes it. Equal margins also go to the
      // linked object.
      if (ml > zero) st8(self + Piece::kTaker, mc < ml ? PieceTaker::kCharacter : PieceTaker::kLinkedObject);
      else st8(self + Piece::kTaker, PieceTaker::kCharacter);
    } else if (ml > zero) {
      st8(self + Piece::kTaker, PieceTaker::kLinkedObject);
    }
  }
  uint8_t taker = ld8(self + Piece::kTaker);
  // Reads the stored taker, so a choice kept from an earlier call also brings a forced piece to
  // rest.
  if (taker != 0 && (forced || immediate)) st8(self + Piece::kState, PieceState::kResting);
  c.g_eax = taker;
  c.ret(4);
}
