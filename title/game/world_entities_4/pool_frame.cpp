// The pool's frame step: the words the pieces read, and the parking and recreation of groups as
// the camera moves.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/world_entities_4/token_entities.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// The two radii are defaults for each frame; an object found at the character can replace both.
inline constexpr float kFrameRadiusNear = 4.0f;
inline constexpr float kFrameRadiusFar = 8.0f;
inline constexpr float kFrameReachDefault = 0.85f;
inline constexpr uint32_t kFrameSmallObjectSlotRadius = 51;
inline constexpr uint32_t kFrameEntityKeyA = 0x41000097;
inline constexpr uint32_t kFrameEntityKeyB = 0x4200000F;

// Records lie back to back inside the pool, so record i starts at kRecords plus i times the record
// size.
uint32_t frame_record(uint32_t pool, uint32_t i) { return pool + PieceRecordPool::kRecords + i * PiecePoolRecord::kSize; }

void frame_identity(uint32_t m) {
  GuestMat4 g{m};
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) g.set(row, col, row == col ? 1.0f : 0.0f);
}

// The per-kind settings of the character: the pair +9620/+9624 and the lift of the point's y.
struct FrameKindSetting {
  // Compared with the target from the jump table after adding the entry address, so kinds whose
  // entries are equal share a setting.
  uint32_t offset;  // of the case body from the frame step's entry
  float pair_a;
  float pair_b;
  uint32_t lift;    // guest constant added to the point's y, 0 = none
};

}  // namespace

// Resets the radii to 4 and 8, then gives both the same value if an object is found and its slot
// 51 answers non-zero. An answer of 6 makes both 6.
GUEST_FUNCTION(0x177070, RecordPool_UpdateRadii) {
  uint32_t pool = c.g_ecx;
  stf32(pool + PieceRecordPool::kRadius, kFrameRadiusNear);
  stf32(pool + PieceRecordPool::kForcedRadius, kFrameRadiusFar);
  c.icall_cdecl(site(1), guest_addr::FindSmallObjectAtCharacter, 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) {
    c.vcall(site(2), obj, kFrameSmallObjectSlotRadius);
    double v = c.fpop();  // compared as the slot answers it, rounded where it is stored
    // Only an answer equal to zero keeps the defaults. A NaN is not equal to zero, so it would be
    // stored.
    if (!(v == ldf32(guest_data::FloatZero))) {
      stf32(pool + PieceRecordPool::kForcedRadius, static_cast<float>(v));
      stf32(pool + PieceRecordPool::kRadius, static_cast<float>(v));
    }
  }
  c.ret(0);
}

// The reach of the character: twice the length of its offset vector, at least 0.85 when shorter
// than the title's bound. A kind-6 character whose scene object has no model record has no
// vector to read: it counts as length 0.
GUEST_FUNCTION(0x177900, RecordPool_UpdateReach) {
  uint32_t pool = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) {
    stf32(pool + PieceRecordPool::kReachA, kFrameReachDefault);
    stf32(pool + PieceRecordPool::kReachB, kFrameReachDefault);
    c.ret(0);
    return;
  }
  double vx = 0.0, vy = 0.0, vz = 0.0;
  {
    // The buffer lives in guest memory because the guest routine writes through its address. The
    // values are copied into host doubles before the block ends and the buffer goes away.
    GuestLocal out(c, PieceCharacter::kOffsetOutSize, 4);
    if (ld32(character + PieceCharacter::kKind) == PieceCharacter::kModelKind) {
      uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
      uint32_t model = scene != 0 ? ld32(scene + PieceCharacter::kModelRecord) : 0;
      if (model != 0) {
        uint32_t v = model + PieceCharacter::kModelVector;
        vx = ldf32(v + Vec4::kX);
        vy = ldf32(v + Vec4::kY);
        vz = ldf32(v + Vec4::kZ);
      }
    } else {
      c.icall_this(site(1), guest_addr::Character_GetOffsetPosition, character, out.addr());
      vx = ldf32(out + Vec4::kX);
      vy = ldf32(out + Vec4::kY);
      vz = ldf32(out + Vec4::kZ);
    }
  }
  // Each product and sum is rounded to the precision the control word asks for, in this order;
  // regrouping the terms could change the last bit of the result.
  double s = c.fprec(c.fprec(c.fprec(vx * vx) + c.fprec(vy * vy)) + c.fprec(vz * vz));
  double zero = ldf32(guest_data::FloatZero);
  // A sum below zero is replaced by zero and never reaches the root. For (0.3, 0, 0.4) the length
  // is 0.5 and the reach about 1.0.
  double len = s < zero ? zero : x87_step::fsqrt(c, s);
  float reach = static_cast<float>(c.fprec_add(len, len));
  stf32(pool + PieceRecordPool::kReachA, reach);
  if (reach < ldf32(guest_data::ReverbDefaultMode)) stf32(pool + PieceRecordPool::kReachA, kFrameReachDefault);
  // The second reach gets 0.85 whatever the vector was; only the first follows the character.
  stf32(pool + PieceRecordPool::kReachB, kFrameReachDefault);
  c.ret(0);
}

// Refreshes radii, character point and reach, then walks half of the records, parking idle groups
// that are far from the reference point and creating parked ones again when it comes near. The
// reach and radius fields are written before the walk, so pieces built during it see the values of
// this frame.
GUEST_FUNCTION(0x179830, RecordPool_Update) {
  uint32_t pool = c.g_ecx;
  // Both matrices are built once, ahead of the character check, so they exist even if no character
  // is active on the first frame.
  if (ld8(guest_data::PoolMatricesBuilt) == 0) {
    st8(guest_data::PoolMatricesBuilt, 1);
    double angle = ldf64(guest_data::ViewConeHalfAngle);
    float sn = static_cast<float>(x87_step::fsin(c, angle));
    float cs = static_cast<float>(x87_step::fcos(c, angle));
    frame_identity(guest_data::PieceTiltMatrix);
    GuestMat4 tilt{guest_data::PieceTiltMatrix};
    // Sine and cosine fill only rows and columns 1 and 2, which makes a rotation about the x axis.
    tilt.set(1, 1, cs);
    tilt.set(1, 2, sn);
    tilt.set(2, 1, -sn);
    tilt.set(2, 2, cs);
    frame_identity(guest_data::AttachmentBindMatrix);
    GuestMat4 bind{guest_data::AttachmentBindMatrix};
    // The first three words of the default orientation go into row 3 of the identity as raw bits,
    // without passing through the x87.
    st32(bind.at(3, 0), ld32(guest_data::DefaultOrientation + Vec4::kX));
    st32(bind.at(3, 1), ld32(guest_data::DefaultOrientation + Vec4::kY));
    st32(bind.at(3, 2), ld32(guest_data::DefaultOrientation + Vec4::kZ));
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  // Without a character or its scene object the pool keeps its values from the last full frame,
  // the live count included.
  if (character == 0 || scene == 0) {
    c.ret(0);
    return;
  }
  c.call_this(site(1), RecordPool_UpdateRadii, pool);
  stf32(pool + PieceRecordPool::kLinkedReach, kFrameRadiusNear);
  stf32(pool + PieceRecordPool::kForcedLinkedReach, kFrameRadiusFar);
  const uint32_t cp = pool + PieceRecordPool::kCharacterPoint;
  // Copied afresh from the scene each frame, so the lift added to y below does not build up.
  GuestVec4{cp}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  uint32_t kind = ld32(character + PieceCharacter::kKind);
  // A kind outside the table leaves the pair as it was and adds no lift.
  if (kind < PieceCharacter::kKindCount) {
    static const FrameKindSetting kSettings[] = {
        {0x1EA, 0.7f, 3.2f, guest_data::FloatOne},        {0x20F, 1.1f, 3.6f, guest_data::FloatTwo},
        {0x231, 0.6f, 3.1f, 0},                           {0x247, 0.8f, 3.3f, guest_data::FloatOneAndHalf},
        {0x25D, 0.8f, 3.3f, guest_data::FloatOne},        {0x27F, 1.9f, 4.4f, guest_data::FloatOneAndHalf},
    };
    uint32_t target = ld32(guest_data::RecordPool_Update_JumpTable + 4 * kind);
    const FrameKindSetting* setting = nullptr;
    for (const FrameKindSetting& s : kSettings)
      if (target == guest_addr::RecordPool_Update + s.offset) setting = &s;
    // An unmatched target continues at the guest address, and the rest of this function is not
    // run.
    if (setting == nullptr) {
      c.ijump(target);
      return;
    }
    stf32(pool + PieceRecordPool::kKindPairA, setting->pair_a);
    stf32(pool + PieceRecordPool::kKindPairB, setting->pair_b);
    // The lift is the address of a guest constant, not the amount; 0 stands for no lift.
    if (setting->lift != 0)
      stf32(cp + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(cp + Vec4::kY)) + ldf32(setting->lift))));
  }
  c.call_this(site(2), RecordPool_UpdateReach, pool);
  // Distances are measured from the camera's view point when an owner with a camera exists,
  // otherwise from the default orientation's first three floats.
  uint32_t ref = guest_data::DefaultOrientation;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (owner != 0) {
    uint32_t camera = ld32(owner + PieceCamera::kOwnerCamera);
    if (camera != 0) ref = camera + PieceCamera::kViewPoint;
  }
  double rx = ldf32(ref + Vec4::kX), ry = ldf32(ref + Vec4::kY), rz = ldf32(ref + Vec4::kZ);
  // Starts from zero on each call, so the total covers only the half of the pool visited this
  // time.
  st32(pool + PieceRecordPool::kLivePieces, 0);
  uint32_t counter = ld32(guest_data::GameStateFrameCounter);
  // An even counter visits the odd records and an odd one the even records. At 10 the walk takes
  // 1, 3, 5 and so on, so with a counter rising by one per frame each record has its turn every
  // second frame.
  uint32_t first = (counter & 1) == 0 ? 1 : 0;
  for (uint32_t i = first; i < PieceRecordPool::kRecordCount; i += 2) {
    uint32_t rec = frame_record(pool, i);
    uint8_t state = ld8(rec + PiecePoolRecord::kState);
    if ((state & PoolSlotState::kFree) != 0) continue;
    uint32_t p = rec + PiecePoolRecord::kPoint;
    double dx = c.fprec(rx - ldf32(p + Vec4::kX));
    double dy = c.fprec(ry - ldf32(p + Vec4::kY));
    double dz = c.fprec(rz - ldf32(p + Vec4::kZ));
    double d2 = c.fprec(c.fprec(c.fprec(dx * dx) + c.fprec(dy * dy)) + c.fprec(dz * dz));
    // Loaded for parked records too, but followed only for live ones, since parking leaves the old
    // address in place.
    uint32_t entity = ld32(rec + PiecePoolRecord::kEntity);
    if ((state & PoolSlotState::kParked) == 0) {
      // A group may be parked only if its entity reports idle and the record does not carry the
      // never-park flag.
      bool may_park = ld8(entity + PoolPieceEntity::kIdle) != 0 &&
                      (ld16(rec + PiecePoolRecord::kFlags) & PiecePoolRecord::kNeverPark) == 0;
      // Both sides are squared, which saves the root: a distance of 12 is compared as 144. Between
      // the near and far limits a record keeps its state, so small camera moves do not switch it
      // back and forth.
      if (may_park && d2 > ldf32(rec + PiecePoolRecord::kFarSq)) {
        c.icall_this(site(3), guest_addr::PoolEntity_ReleasePieces, entity);
        st8(rec + PiecePoolRecord::kState, PoolSlotState::kParked);
        continue;
      }
      // Only groups that stay live are counted. Those parked or created in this pass are left out
      // until a later visit.
      c.icall_this(site(4), guest_addr::List_Count, entity + PoolPieceEntity::kListHead);
      st32(pool + PieceRecordPool::kLivePieces, ld32(pool + PieceRecordPool::kLivePieces) + c.g_eax);
    } else if (d2 < ldf32(rec + PiecePoolRecord::kNearSq)) {
      c.icall_this(site(5), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kFrameEntityKeyA,
                   kFrameEntityKeyB, p, 0u, 0u);
      uint32_t made = c.g_eax;
      // If creation fails, the record stays parked and is tried again on a later visit while the
      // point is still near.
      if (made != 0) {
        // Entity and record are linked both ways before the pieces are built, and the record is
        // marked live only after that.
        st32(made + PoolPieceEntity::kRecord, rec);
        st32(rec + PiecePoolRecord::kEntity, made);
        c.icall_this(site(6), guest_addr::PoolEntity_BuildPieces, made, rec);
        st8(rec + PiecePoolRecord::kState, PoolSlotState::kLive);
        st32(rec + PiecePoolRecord::kStamp, ld32(guest_data::GameStateFrameCounter));
      }
    }
  }
  c.ret(0);
}
