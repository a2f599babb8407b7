// The set-ups and per-frame updates of the three piece owners, and the pool entity's destructor.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/token.h"
#include "title/game/world_entities_4/token_entities.h"
#include "title/game/world_entities_4/token_group_node.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

// Set-ups and updates hand one of two codes back in EAX: this one keeps the owner running, the
// other ends it. A set-up gives pieces their items, links them into a list and shares that list
// with a renderer. The updates then choose a taker, step the pieces and record the collected ones.
inline constexpr uint32_t kOwnerGoOn = 2;
inline constexpr uint32_t kOwnerFinished = 0xFFFFFFFFu;
// Clears bit 0x02000000, so both 0 and a bare 0x02000000 count as "no type" and select the first
// kind. A value such as 0x02000028 leaves 0x28 and is used as it is.
inline constexpr uint32_t kOwnerNoTypeMask = 0xFDFFFFFFu;
// Squared distances: 2025 is 45 x 45, and the far limit lies 100 above it. The point list owner
// derives its pair from its radius in the same form.
inline constexpr float kSingleNearSq = 2025.0f;
inline constexpr float kSingleFarSq = 2125.0f;
// The taken mask is a 32-bit word with one bit per point, so a higher point index would have no
// bit of its own.
inline constexpr uint32_t kPointListMaxPieces = 32;
// The mask applies to the 16-bit word that starts at kFlagsA, so the bit falls in the high byte.
// The pool update sets it through the word and clears it through kFlagsB.
inline constexpr uint16_t kPieceWordOddPhase = 0x1000;

// Point list points (40 bytes).
inline constexpr uint32_t kPointTypeIndex = 20;  // u16
inline constexpr uint32_t kPointFlags = 28;
// Without this bit the point's type index is ignored and the piece gets the default type of the
// group node.
inline constexpr uint32_t kPointUseType = 0x01;
inline constexpr uint32_t kPointFrozen = 0x02;
inline constexpr uint32_t kPointNoMarker = 0x04;
// Group node flags (+36).
inline constexpr uint32_t kGroupNoMarkers = 0x01;
inline constexpr uint32_t kGroupFrozen = 0x02;
inline constexpr uint32_t kGroupDefaultType = 56;  // node: the default piece type

// The inline constructor of a PieceRenderer and its attachment to the owner's scene object,
// under the exception frame `eh` (state 0 while the renderer is constructed).
void owner_attach_renderer(GuestContext& c, GuestSite site, uint32_t first_site, uint32_t eh, uint32_t self,
                           uint32_t list, float near_sq, float far_sq) {
  // Uses three consecutive call sites from first_site on, so callers must leave those numbers
  // free.
  c.icall_cdecl(site(first_site), guest_addr::MemAlloc, PieceRenderer::kSize, 0u);
  uint32_t renderer = c.g_eax;
  // When the allocation fails the owner simply has no renderer. Nothing is reported back, and the
  // set-up still succeeds.
  if (renderer != 0) {
    guest_eh_set_state(eh, 0);
    c.icall_this(site(first_site + 1), guest_addr::MeshItem_ctor, renderer);
    // The base constructor runs first and the derived vtable is stored after it, the usual C++
    // order. The reverse order would let the base constructor replace the vtable.
    st32(renderer, guest_data::PieceRenderer_vtable);
    st32(renderer + PieceRenderer::kPieceList, 0);
    guest_eh_set_state(eh, -1);
    c.icall_this(site(first_site + 2), guest_addr::SceneObject_Attach, ld32(self + RegisteredObject::kSceneObject), renderer);
    // The list and distances are filled in after the attachment, so during SceneObject_Attach the
    // renderer still has a null list.
    st32(renderer + PieceRenderer::kPieceList, list);
    stf32(renderer + PieceRenderer::kNearSq, near_sq);
    stf32(renderer + PieceRenderer::kFarSq, far_sq);
  }
}

// Unlinks a finished piece and frees it with its items.
void owner_free_piece(GuestContext& c, GuestSite site, uint32_t first_site, uint32_t list, uint32_t piece) {
  // The piece leaves the list while its memory is still valid. Callers that walk the list must
  // have read the next pointer before they call this.
  c.icall_this(site(first_site), guest_addr::List_Remove, list, piece);
  uint32_t item = ld32(piece + Piece::kMainItem);
  if (item != 0) {
    // The argument 1 asks the deleting destructor to release the item's memory as well as destroy
    // it.
    c.vcall(site(first_site + 1), item, Piece::kSlotDeletingDtor, 1u);
    st32(piece + Piece::kMainItem, 0);
  }
  item = ld32(piece + Piece::kMarkerItem);
  if (item != 0) {
    c.vcall(site(first_site + 2), item, Piece::kSlotDeletingDtor, 1u);
    st32(piece + Piece::kMarkerItem, 0);
  }
  // The piece's memory goes back directly, without a call of its own destructor, because both
  // items have already been released above.
  c.icall_cdecl(site(first_site + 3), guest_addr::MemFree, piece);
}

void owner_set_done(uint32_t self) {
  st32(self + PieceEntityBase::kDoneFlags, ld32(self + PieceEntityBase::kDoneFlags) | PieceEntityBase::kDone);
}

// The viewer point: the current camera's, or the default vector.
uint32_t owner_viewer() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (owner != 0) {
    uint32_t camera = ld32(owner + PieceCamera::kOwnerCamera);
    // The result is the address of the live view point, not a copy, so later reads through it see
    // the camera's current values.
    if (camera != 0) return camera + PieceCamera::kViewPoint;
  }
  return guest_data::DefaultOrientation;
}

// The linked object when it counts as a taker, else 0.
uint32_t owner_linked_object() {
  uint32_t linked = ld32(guest_data::CurrentThirteenModeObject);
  if (linked == 0 || lds32(linked + PieceLinkedObject::kMode) == PieceLinkedObject::kAbsentMode) return 0;
  return linked;
}

uint32_t owner_scene_position(uint32_t object) {
  // Also an address into the scene node. The object must have a scene object, since the pointer is
  // followed without a check.
  return ld32(object + RegisteredObject::kSceneObject) + SceneNode::kPosition;
}

}  // namespace

// Fills the piece embedded in the entity itself, so nothing is allocated for it and it must never
// be freed on its own. The result starts as finished and changes to go on after the items exist,
// so a missing node or failed item creation ends the owner.
GUEST_FUNCTION(0x17AB90, SinglePieceEntity_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::PieceRendererSetup_Unwind);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, PieceItem::kItemRecordKey);
  uint32_t record = c.g_eax;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t result = kOwnerFinished;
  if (node != 0) {
    // For a single piece this node field holds the piece type directly. The point list owner looks
    // up the same field as the id of its list.
    uint32_t type = ld32(node + PieceGroupNode::kPointListId);
    if ((type & kOwnerNoTypeMask) == 0) type = PieceKind::kFirst;
    const uint32_t piece = self + SinglePieceEntity::kPiece;
    c.icall_this(site(2), guest_addr::Piece_CreateItems, piece, record, type);
    if (c.g_eax != 0) {
      uint32_t scene_pos = owner_scene_position(self);
      GuestVec4{piece + Piece::kPosition}.copy_from(GuestVec4{scene_pos});
      // The fourth component of the scene position is not relied on; w is forced to 1 after the
      // copy.
      stf32(piece + Piece::kPosition + Vec4::kW, 1.0f);
      st8(piece + Piece::kFlagsA, ld8(piece + Piece::kFlagsA) | Piece::kAtRest);
      st8(piece + Piece::kState, PieceState::kResting);
      st8(piece + Piece::kIndex, 0);
      // The piece position must be complete by now, because Piece_SetMarkerHeight takes the
      // marker's x, z and w from it. The height is passed as raw float bits, with no conversion.
      c.icall_this(site(3), guest_addr::Piece_SetMarkerHeight, piece, ld32(scene_pos + Vec4::kY));
      c.icall_this(site(4), guest_addr::List_Append, self + SinglePieceEntity::kListHead, piece);
      owner_attach_renderer(c, site, 5, eh, self, self + SinglePieceEntity::kListHead, kSingleNearSq, kSingleFarSq);
      result = kOwnerGoOn;
    }
  }
  guest_eh_unlink(c, eh);
  c.g_eax = result;
  c.ret(0);
}

GUEST_FUNCTION(0x17AD10, SinglePieceEntity_Update) {
  uint32_t self = c.g_ecx;
  const uint32_t piece = self + SinglePieceEntity::kPiece;
  // A taker is chosen while the piece has none; once it has one, the choice is not repeated. The
  // step below runs either way, so a piece can be taken and advanced in the same update.
  if (ld8(self + SinglePieceEntity::kPieceTaker) == 0) c.icall_this(site(1), guest_addr::Piece_ChooseTaker, piece, 0u);
  c.icall_this(site(2), guest_addr::Piece_Step, piece);
  if ((c.g_eax & PieceStepResult::kCollected) != 0) {
    // The piece is part of the entity, so collecting it marks the owner done and nothing is
    // unlinked or freed here.
    owner_set_done(self);
    c.g_eax = kOwnerFinished;
  } else {
    c.g_eax = kOwnerGoOn;
  }
  c.ret(0);
}

// Builds one resting piece on each free point of the group's point list (at most 32). A list
// with points but no point array has nothing to read: it builds no piece.
GUEST_FUNCTION(0x17AD50, PointListPieceEntity_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::PieceRendererSetup_Unwind);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, PieceItem::kItemRecordKey);
  uint32_t record = c.g_eax;
  bool markers = true, spin = true;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t list = 0;
  // The list id is looked up when both the item record and the node exist. If either is missing,
  // list stays 0 and the set-up ends as finished.
  if (record != 0 && node != 0) {
    c.icall_cdecl(site(2), guest_addr::LookupIdOrNone, ld32(node + PieceGroupNode::kPointListId));
    list = c.g_eax;
  }
  if (list == 0) {
    // The early return must remove the exception frame too, or the chain would still point into a
    // stack area that is no longer in use.
    guest_eh_unlink(c, eh);
    c.g_eax = kOwnerFinished;
    c.ret(0);
    return;
  }
  uint32_t default_type = ld32(node + kGroupDefaultType);
  uint32_t flags = ld32(node + PieceGroupNode::kFlags);
  int32_t count = lds32(list + PiecePointList::kCount);
  // Keeps the shift by i below 32. The count is signed, so a negative value runs the loop zero
  // times.
  if (count > static_cast<int32_t>(kPointListMaxPieces)) count = kPointListMaxPieces;
  if ((flags & kGroupNoMarkers) != 0) markers = false;
  if ((flags & kGroupFrozen) != 0) spin = false;
  // The margin is copied as raw bits when the node asks for it. Otherwise it becomes 0, which
  // makes the update skip its test of the whole group.
  if ((flags & PieceGroupNode::kUseMargin) != 0) st32(self + PointListPieceEntity::kMargin, ld32(node + PieceGroupNode::kDataMargin));
  else stf32(self + PointListPieceEntity::kMargin, 0.0f);
  st32(self + PointListPieceEntity::kRadius, ld32(node + PieceGroupNode::kRadius));
  uint32_t points = guest_self_relative(list + PiecePointList::kPoints);
  if (points == 0) count = 0;
  for (int32_t n = 0; n < count; ++n) {
    uint32_t i = static_cast<uint32_t>(n);
    // Points collected earlier keep their bit in the entity, so another set-up does not build them
    // again. Point 5, for example, is bit 0x20.
    if ((ld32(self + PointListPieceEntity::kTakenMask) & (1u << i)) != 0) continue;
    c.icall_cdecl(site(3), guest_addr::MemAlloc, Piece::kSize, 0u);
    uint32_t piece = c.g_eax;
    // A failed allocation costs this point its piece, while the loop goes on with the others.
    if (piece == 0) continue;
    c.icall_this(site(4), guest_addr::Piece_Construct, piece);
    piece = c.g_eax;
    if (piece == 0) continue;
    uint32_t p = points + i * PiecePointList::kPointSize;
    uint32_t pflags = ld32(p + kPointFlags);
    uint32_t type = default_type;
    if ((pflags & kPointUseType) != 0) type = PieceKind::kFirst + ld16(p + kPointTypeIndex);
    // The node can switch markers off for the whole group and a point for its own piece. Both this
    // flag and the frozen spin flag are in place before Piece_CreateItems is called.
    if (!markers || (pflags & kPointNoMarker) != 0) st8(piece + Piece::kFlagsB, ld8(piece + Piece::kFlagsB) | Piece::kNoMarker);
    if (!spin || (pflags & kPointFrozen) != 0) st8(piece + Piece::kFlagsA, ld8(piece + Piece::kFlagsA) | Piece::kSpinFrozen);
    // The index is the point number, not the position in the list. The update uses it to set the
    // right bit of the taken mask even when earlier points were skipped.
    st8(piece + Piece::kIndex, static_cast<uint8_t>(i));
    c.icall_this(site(5), guest_addr::Piece_CreateItems, piece, record, type);
    if (c.g_eax == 0) {
      // This piece is not in the list yet, so it can be deleted without unlinking.
      c.icall_this(site(6), guest_addr::Piece_DeletingDestructor, piece, 1u);
      continue;
    }
    const uint32_t pos = piece + Piece::kPosition;
    st32(pos + Vec4::kX, ld32(p + Vec4::kX));
    st32(pos + Vec4::kY, ld32(p + Vec4::kY));
    st32(pos + Vec4::kZ, ld32(p + Vec4::kZ));
    stf32(pos + Vec4::kW, 1.0f);
    st8(piece + Piece::kFlagsA, ld8(piece + Piece::kFlagsA) | Piece::kAtRest);
    st8(piece + Piece::kState, PieceState::kResting);
    c.icall_this(site(7), guest_addr::Piece_SetMarkerHeight, piece, ld32(p + Vec4::kY));
    c.icall_this(site(8), guest_addr::List_Append, self + PointListPieceEntity::kListHead, piece);
  }
  // The far distance is radius x radius + the constant, the square as the x87 stack holds it; only
  // the near distance stores it.
  double r = ldf32(self + PointListPieceEntity::kRadius);
  // The square is kept in a double at the current x87 precision and used for both limits. Building
  // the far limit from the stored near_sq would round once more and could change its last bit.
  double square = c.fprec(r * r);
  float near_sq = static_cast<float>(square);
  float far_sq = static_cast<float>(c.fprec(square + ldf32(guest_data::FloatHundred)));
  owner_attach_renderer(c, site, 9, eh, self, self + PointListPieceEntity::kListHead, near_sq, far_sq);
  guest_eh_unlink(c, eh);
  c.g_eax = kOwnerGoOn;
  c.ret(0);
}

GUEST_FUNCTION(0x17B020, PointListPieceEntity_Update) {
  uint32_t self = c.g_ecx;
  const uint32_t list = self + PointListPieceEntity::kListHead;
  // The list empties as pieces are collected. The owner therefore finishes on the update after the
  // last one went, and at once if the set-up built none.
  if (ld32(list) == 0) {
    owner_set_done(self);
    c.g_eax = kOwnerFinished;
    c.ret(0);
    return;
  }
  // The group is assumed idle until something disproves it. far_count counts the possible takers
  // that are out of reach of the whole group, and 2 means that choosing a taker can be skipped.
  uint32_t idle = 1, far_count = 0;
  const uint32_t v = owner_viewer();
  const double zero = ldf32(guest_data::FloatZero);
  const double margin = ldf32(self + PointListPieceEntity::kMargin);
  const double radius = ldf32(self + PointListPieceEntity::kRadius);
  const uint32_t pos = owner_scene_position(self);
  if (margin != zero) {
    c.icall_cdecl(site(1), guest_addr::DistanceFromActiveCharacter, pos, 0.0f);
    // The margin allows for pieces that lie away from the group's centre: at distance 30 with
    // margin 10, a piece may be as near as 20. The same allowance is made for the linked object
    // and the viewer.
    double d1 = c.fprec_sub(c.fpop(), margin);
    double d2;
    uint32_t linked = owner_linked_object();
    if (linked != 0) {
      c.icall_cdecl(site(2), guest_addr::Distance3D, pos, owner_scene_position(linked));
      d2 = c.fprec_sub(c.fpop(), margin);
    } else {
      // With no linked object the distance becomes a large constant, so the comparisons below need
      // no separate case for it.
      d2 = ldf32(guest_data::LargeDistanceSentinel);
    }
    if (d1 > ldf32(guest_data::RecordPool + PieceRecordPool::kRadius)) far_count = 1;
    if (d2 > ldf32(guest_data::RecordPool + PieceRecordPool::kLinkedReach)) far_count += 1;
    if (d1 < radius || d2 < radius) {
      idle = 0;
    } else {
      // The viewer matters for the idle flag alone, so its distance is worked out when neither
      // taker has already ended the idle state.
      c.icall_cdecl(site(3), guest_addr::Distance3D, v, pos);
      if (c.fprec_sub(c.fpop(), margin) < radius) idle = 0;
    }
  }
  uint32_t p = ld32(list);
  while (p != 0) {
    // Read before the step, because a collected piece is freed further down and its link is gone
    // with it.
    uint32_t next = ld32(p + Piece::kNext);
    if (ld8(p + Piece::kTaker) != 0) {
      idle = 0;
    } else if (far_count != 2) {
      c.icall_this(site(4), guest_addr::Piece_ChooseTaker, p, 0u);
      if (c.al() != 0) {
        // As soon as one piece is taken or near the viewer, idle is 0 and the distance work is
        // skipped for the remaining pieces.
        idle = 0;
      } else if (idle == 1) {
        const uint32_t pp = p + Piece::kPosition;
        double dx = c.fprec(static_cast<double>(ldf32(v + Vec4::kX)) - ldf32(pp + Vec4::kX));
        double dy = c.fprec(static_cast<double>(ldf32(v + Vec4::kY)) - ldf32(pp + Vec4::kY));
        double dz = c.fprec(static_cast<double>(ldf32(v + Vec4::kZ)) - ldf32(pp + Vec4::kZ));
        // Each product and sum is rounded in turn to the current x87 precision. Regrouping the
        // terms could change the last bits and with them the comparison with the radius.
        double s = c.fprec(c.fprec(c.fprec(dx * dx) + c.fprec(dy * dy)) + c.fprec(dz * dz));
        // A negative or NaN sum counts as distance 0, so with a positive radius the group is
        // treated as near and not idle.
        double dist = (s < zero || s != s) ? zero : x87_step::fsqrt(c, s);
        if (dist < radius) idle = 0;
      }
    }
    c.icall_this(site(5), guest_addr::Piece_Step, p);
    if ((c.g_eax & PieceStepResult::kCollected) != 0) {
      // The bit is set before the piece is freed, because its index is read from the piece. The
      // mask with 31 keeps the shift defined.
      st32(self + PointListPieceEntity::kTakenMask,
           ld32(self + PointListPieceEntity::kTakenMask) | (1u << (ld8(p + Piece::kIndex) & 31)));
      owner_free_piece(c, site, 6, list, p);
    }
    p = next;
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) st8(node + PieceGroupNode::kIdle, static_cast<uint8_t>(idle));
  c.g_eax = kOwnerGoOn;
  c.ret(0);
}

GUEST_FUNCTION(0x17B2E0, PoolPieceEntity_Update) {
  uint32_t self = c.g_ecx;
  // Without a character in the scene the whole update is put off: pieces are not stepped, and an
  // empty list does not finish the owner yet.
  if (ld32(guest_data::ActiveCharacterSceneObject) == 0) {
    c.g_eax = kOwnerGoOn;
    c.ret(0);
    return;
  }
  const uint32_t list = self + PoolPieceEntity::kListHead;
  if (ld32(list) == 0) {
    owner_set_done(self);
    c.g_eax = kOwnerFinished;
    c.ret(0);
    return;
  }
  uint32_t near = 0, second_near = 0, special = 0;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // In one of the two character states the choice is forced: special is passed on to
  // Piece_ChooseTaker, which can then use the longer forced reach. The mode is brought to 1 at the
  // same time.
  if (ld8(self + PoolPieceEntity::kMode) != 0 && character != 0) {
    c.icall_this(site(1), guest_addr::Character_IsInState17Or18, character);
    if (c.al() != 0) {
      st8(self + PoolPieceEntity::kMode, 1);
      special = 1;
    }
  }
  uint32_t rec = ld32(self + PoolPieceEntity::kRecord);
  if (ld8(self + PoolPieceEntity::kSkipDistance) != 0) {
    near = 1;
  } else {
    const uint32_t point = rec + PiecePoolRecord::kPoint;
    const double limit = ldf32(guest_data::Float_307ECC);
    c.icall_cdecl(site(2), guest_addr::DistanceFromActiveCharacter, point, 0.0f);
    if (c.fpop() < limit) {
      near = 1;
    } else {
      // The linked object is measured when the character is not within the limit. One of them
      // being near is enough to allow a choice below.
      uint32_t linked = owner_linked_object();
      if (linked != 0) {
        c.icall_cdecl(site(3), guest_addr::Distance3D, point, owner_scene_position(linked));
        if (c.fpop() < limit) second_near = 1;
      }
    }
  }
  st8(self + PoolPieceEntity::kIdle, 1);
  uint32_t p = ld32(list);
  while (p != 0) {
    uint32_t next = ld32(p + Piece::kNext);
    uint16_t word = ld16(p + Piece::kFlagsA);
    if (ld8(p + Piece::kTaker) != 0) {
      st8(self + PoolPieceEntity::kIdle, 0);
    } else if ((word & kPieceWordOddPhase) == 0) {
      // Free pieces alternate between two phases. This update just sets the bit, and the next one
      // may choose a taker and clears it, so the choice runs at most every second update while the
      // step still runs each time.
      st16(p + Piece::kFlagsA, word | kPieceWordOddPhase);
    } else {
      if (near != 0 || second_near != 0) {
        c.icall_this(site(4), guest_addr::Piece_ChooseTaker, p, special);
        if (c.al() != 0) st8(self + PoolPieceEntity::kIdle, 0);
      }
      // The flags are read again instead of using word, so changes made during Piece_ChooseTaker
      // are kept.
      st8(p + Piece::kFlagsB, ld8(p + Piece::kFlagsB) & ~Piece::kOddPhase);
    }
    c.icall_this(site(5), guest_addr::Piece_Step, p);
    uint32_t r = c.g_eax;
    if (r != 0) {
      // One bit per piece in the record's 16-bit masks: index 3 gives 0x0008. An index of 16 to 31
      // shifts past the word, and the cast leaves 0.
      uint16_t b = static_cast<uint16_t>(1u << (ld8(p + Piece::kIndex) & 31));
      if ((r & PieceStepResult::kFallMark) != 0) st16(rec + PiecePoolRecord::kStartMask, ld16(rec + PiecePoolRecord::kStartMask) | b);
      if ((r & PieceStepResult::kCollected) != 0) st16(rec + PiecePoolRecord::kRemovedMask, ld16(rec + PiecePoolRecord::kRemovedMask) | b);
      // A piece without an item is freed like a collected one, but its removed bit stays clear
      // unless the collected bit is set too.
      if ((r & (PieceStepResult::kCollected | PieceStepResult::kNoItem)) != 0) owner_free_piece(c, site, 6, list, p);
    }
    p = next;
  }
  c.g_eax = kOwnerGoOn;
  c.ret(0);
}

namespace {

// Steps 2 to 6 of the pool entity's destructor, on the frame that its entry built: [ESP] a saved
// register, [ESP + 4] the slot of this, then the exception registration.
void pool_entity_destruct_body(GuestContext& c, GuestSite site, uint32_t self) {
  // Skips the two saved words to reach the registration. Both entry points must therefore arrive
  // with the same stack layout.
  uint32_t eh = c.g_esp + 8;
  // The object goes back to this class's vtable before the teardown, as C++ destructors do, so
  // virtual calls made meanwhile resolve at this level.
  st32(self, guest_data::PoolPieceEntity_vtable);
  guest_eh_set_state(eh, 0);
  // The pieces are released while the entity is still attached to the pool; the detachment
  // follows, and the base destructor comes last.
  c.icall_this(site(1), guest_addr::PoolEntity_ReleasePieces, self);
  c.icall_this(site(2), guest_addr::RecordPool_DetachEntity, guest_data::RecordPool, self);
  // From here on the frame has no cleanup pending, since the base destructor is called directly
  // next.
  guest_eh_set_state(eh, -1);
  c.icall_this(site(3), guest_addr::GameObject_Destruct, self);
  // Drops the saved register and the slot of this, so that ESP is back at the registration when it
  // is unlinked.
  c.g_esp += 8;
  guest_eh_unlink(c, eh);
}

}  // namespace

GUEST_FUNCTION(0x179430, PoolPieceEntity_Destruct) {
  uint32_t self = c.g_ecx;
  // The returned frame address is not kept, because the body works it out again from ESP after the
  // two pushes.
  guest_eh_link(c, guest_addr::PoolPieceEntity_Destruct_Unwind);
  c.push(self);
  // Pushed second, so it ends up at ESP with this at ESP + 4, the order the body expects.
  c.push(c.g_esi);
  pool_entity_destruct_body(c, site, self);
  c.ret(0);
}

// Entered with the destructor's frame already built (see pool_entity_destruct_body).
GUEST_FUNCTION(0x179447, PoolPieceEntity_DestructBody) {
  uint32_t self = c.g_ecx;
  // The call sites are numbered from the full destructor's address, so calls made through either
  // entry report the same sites.
  pool_entity_destruct_body(c, GuestSite{guest_addr::PoolPieceEntity_Destruct}, self);
  c.ret(0);
}

GUEST_FUNCTION(0x17B2C0, PoolPieceEntity_DeletingDestructor) {
  // The helper handles the deleting part, and the lambda supplies the destructor that it runs on
  // the object.
  deleting_dtor_with(c, site, [&](uint32_t self) { c.icall_this(site(1), guest_addr::PoolPieceEntity_Destruct, self); });
}

GUEST_FUNCTION(0x179490, GetTypeDescriptor32A6C0) {
  // Returns the address of a static descriptor; the object's own state is not read.
  c.g_eax = guest_data::TypeDescriptor32A6C0;
  c.ret(0);
}
