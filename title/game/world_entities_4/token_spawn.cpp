// The items of a piece and its spawn into the world; the goal segment query and the growth step.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/random_step.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/world_entities_4/token.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

// One row per item type. A row is found by comparing the jump table's target with the function's
// address plus offset; spin step and gravity are kept as float bit patterns and stored unchanged.
struct SpawnTypeParams {
  uint32_t offset;  // of the block from Piece_CreateItems
  uint32_t spin_step_bits;
  uint32_t gravity_bits;
  float fall_limit;
};
constexpr SpawnTypeParams kSpawnTypeParams[] = {
    {0x87, 0x3D80ADFDu, 0x3F75C28Fu, 24.0f},
    {0xA7, 0x3D567750u, 0x3F8F5C29u, 28.0f},
    {0xC7, 0x3D39DEDFu, 0x3F9EB852u, 31.0f},
    {0xE7, 0x3D0EFA35u, 0x3FAE147Bu, 34.0f},
};

inline constexpr float kSpawnGroundLift = 0.05f;
// A mask of two bits, 0x80 and 0x02: either one alone makes Piece_Spawn keep the goal as it is.
// kSpawnNoProbe likewise pairs 0x80 with 0x04.
inline constexpr uint8_t kSpawnNoSnap = 0x82;
inline constexpr uint8_t kSpawnNoProbe = 0x84;
inline constexpr float kGrowTarget = 1.0f;
inline constexpr float kGrowDivisor = 10.0f;

}  // namespace

// Takes a record and an item type and returns the main item in eax, or 0 if it could not be
// created. A failed marker does not fail the call.
GUEST_FUNCTION(0x179C70, Piece_CreateItems) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t type = c.arg(1);
  c.icall_cdecl(site(1), guest_addr::CreateItemForTypedRecord, record, type);
  uint32_t item = c.g_eax;
  // Leaves before the first write, so piece, random seed and marker are unchanged and the call can
  // be repeated.
  if (item == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  st8(item + SceneNode::kTransformFlags, PieceItem::kMainMode);
  // The item receives the address of the piece's matrix, not a copy, so the piece has to stay in
  // place while the item uses it.
  st32(item + SceneNode::kExtraMatrix, self + Piece::kMatrix);
  GuestVec4{item + SceneNode::kRotation}.copy_from(GuestVec4{guest_data::DefaultOrientation});
  st8(item + SceneNode::kWorldValid, 0);
  st32(self + Piece::kMainItem, item);
  // Unsigned subtraction lets one comparison cover both ends: a type below kFirst wraps to a huge
  // index. Types outside the range keep the spin step, gravity and fall limit already in the
  // piece.
  uint32_t index = type - PieceKind::kFirst;
  if (index < PieceKind::kCount) {
    uint32_t target = ld32(guest_data::Piece_CreateItems_JumpTable + 4 * index);
    const SpawnTypeParams* params = nullptr;
    for (const SpawnTypeParams& p : kSpawnTypeParams)
      if (target == guest_addr::Piece_CreateItems + p.offset) params = &p;
    if (params == nullptr) {
      // A table entry that matches no row is followed as a guest jump with the 8 argument bytes,
      // and the rest of this body is skipped.
      c.ijump(target, 8);
      return;
    }
    st32(self + Piece::kSpinStep, params->spin_step_bits);
    st32(self + Piece::kGravity, params->gravity_bits);
    stf32(self + Piece::kFallLimit, params->fall_limit);
  }
  if ((ld8(self + Piece::kIndex) & 1) != 0) st8(self + Piece::kFlagsB, ld8(self + Piece::kFlagsB) | Piece::kOddPhase);
  // The seed advances once for a piece that got its main item, although the number is not used
  // here. Leaving the step out would shift the sequence for whatever reads the seed next.
  st32(guest_data::RandomSeed, next_random_seed(ld32(guest_data::RandomSeed)));
  c.icall_this(site(2), guest_addr::Piece_Spin, self);
  if ((ld8(self + Piece::kFlagsB) & Piece::kNoMarker) == 0) {
    c.icall_cdecl(site(3), guest_addr::CreateItemForTypedRecord, record, PieceKind::kMarker);
    uint32_t marker = c.g_eax;
    st32(self + Piece::kMarkerItem, marker);
    if (marker != 0) st8(marker + SceneNode::kTransformFlags, PieceItem::kMarkerMode);
  }
  c.g_eax = item;
  c.ret(8);
}

// Returns 0 after a spawn and 2 when there is no main item. On failure state and value class stay
// as they were, so a waiting piece tries again with the same type on its next step.
GUEST_FUNCTION(0x17A150, Piece_Spawn) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, PieceItem::kItemRecordKey);
  uint32_t record = c.g_eax;
  uint8_t cls = ld8(self + Piece::kValueClass);
  // Classes below kCount select consecutive types, and larger values fall back to the first: class
  // 2 gives 0x02000029, class 7 gives 0x02000027.
  uint32_t type = cls < PieceKind::kCount ? PieceKind::kFirst + cls : PieceKind::kFirst;
  c.call_this(site(2), Piece_CreateItems, self, record, type);
  if (c.g_eax == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  const uint32_t goal = self + Piece::kGoal;
  // The goal goes in by value and its address is also passed as the output, so its four words are
  // loaded before the call.
  if ((ld8(self + Piece::kFlagsA) & kSpawnNoSnap) == 0)
    c.icall_cdecl(site(3), guest_addr::FindGroundBelowPoint, ld32(goal + Vec4::kX), ld32(goal + Vec4::kY),
                  ld32(goal + Vec4::kZ), ld32(goal + Vec4::kW), goal, kSpawnGroundLift);
  if ((ld8(self + Piece::kFlagsA) & kSpawnNoProbe) == 0)
    st8(self + Piece::kFlagsA, ld8(self + Piece::kFlagsA) | Piece::kProbeGoal);
  const uint32_t pos = self + Piece::kPosition;
  // A launched piece starts at its launch point, a resting one directly at the goal. Both set w to
  // 1 whatever the source holds.
  if ((ld8(self + Piece::kFlagsB) & Piece::kSpawnAtRest) == 0) {
    c.icall_this(site(4), guest_addr::Piece_ResetItemScale, self);
    st32(pos + Vec4::kX, ld32(self + Piece::kLaunch + Vec4::kX));
    st32(pos + Vec4::kY, ld32(self + Piece::kLaunch + Vec4::kY));
    st32(pos + Vec4::kZ, ld32(self + Piece::kLaunch + Vec4::kZ));
    stf32(pos + Vec4::kW, 1.0f);
    st8(self + Piece::kFlagsA, ld8(self + Piece::kFlagsA) | Piece::kLaunched);
    st8(self + Piece::kState, PieceState::kLaunched);
  } else {
    st32(pos + Vec4::kX, ld32(goal + Vec4::kX));
    st32(pos + Vec4::kY, ld32(goal + Vec4::kY));
    st32(pos + Vec4::kZ, ld32(goal + Vec4::kZ));
    stf32(pos + Vec4::kW, 1.0f);
    c.icall_this(site(5), guest_addr::Piece_FinishGrow, self);
    st8(self + Piece::kFlagsA, ld8(self + Piece::kFlagsA) | Piece::kAtRest);
    st8(self + Piece::kState, PieceState::kResting);
  }
  // The class has served its purpose once the type is picked. step_homing reuses this byte as a
  // trail index, so it must start out as "none".
  st8(self + Piece::kValueClass, Piece::kNoValueClass);
  // Runs after the ground query, so the marker takes its height from the goal as that query left
  // it.
  c.icall_this(site(6), guest_addr::Piece_SetMarkerHeight, self, ld32(goal + Vec4::kY));
  c.g_eax = 0;
  c.ret(0);
}

// A segment query from the goal point towards the point, lengthened by extend; only once the goal
// has moved far enough since the last query.
GUEST_FUNCTION(0x179DF0, Piece_QueryGoalSegment) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  double extend = c.arg_f32(1);
  const uint32_t goal = self + Piece::kGoal;
  // The launch point is spent after the spawn, and its field now holds the goal of the last query.
  // step_rest resets it before homing begins.
  const uint32_t prev = self + Piece::kLaunch;
  double d[3];
  for (uint32_t i = 0; i < 3; ++i) d[i] = static_cast<float>(c.fprec(static_cast<double>(ldf32(prev + 4 * i)) - ldf32(goal + 4 * i)));
  double s = c.fprec(c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[1] * d[1])) + c.fprec(d[2] * d[2]));
  const double zero = ldf32(guest_data::FloatZero);
  // The negated test also turns away a NaN. A movement of exactly the minimum goes on to the
  // query; a smaller one returns 0, the same answer as a query without a hit.
  if (!(s >= zero) || x87_step::fsqrt(c, s) < ldf32(guest_data::FloatThreeQuarters)) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  // Updated only when a query follows, so small movements add up: two steps of 0.5 in one
  // direction count as 1.0.
  GuestVec4{prev}.copy_from(GuestVec4{goal});
  uint32_t hit = 0;
  {
    GuestLocal e(c, Vec4::kSize, 4);
    GuestLocal rec(c, PieceSegmentCast::kSize, 4);
    float ev[4];
    for (uint32_t i = 0; i < 4; ++i) ev[i] = static_cast<float>(c.fprec(static_cast<double>(ldf32(point + 4 * i)) - ldf32(goal + 4 * i)));
    if (extend != zero) {
      // The unit direction stays on the x87 stack; only the scale factor is stored.
      double u[4] = {ev[0], ev[1], ev[2], ev[3]};
      double q = c.fprec(c.fprec(c.fprec(c.fprec(static_cast<double>(ev[0]) * ev[0]) + c.fprec(static_cast<double>(ev[1]) * ev[1])) +
                                 c.fprec(static_cast<double>(ev[2]) * ev[2])) +
                         c.fprec(static_cast<double>(ev[3]) * ev[3]));
      // A displacement too short to normalise leaves u equal to ev, so the sum below becomes ev x
      // (1 + extend).
      if (!(q < zero)) {
        double len = x87_step::fsqrt(c, q);
        if (len > ldf32(guest_data::NormaliseMinLength)) {
          float k = static_cast<float>(c.fprec_div(ldf32(guest_data::FloatOne), len));
          for (double& v : u) v = c.fprec(v * k);
        }
      }
      // For (3, 0, 4) and extend 5 the length is 5, the factor 0.2 and the direction (0.6, 0,
      // 0.8), which gives (6, 0, 8).
      for (uint32_t i = 0; i < 4; ++i) ev[i] = static_cast<float>(c.fprec(ev[i] + c.fprec(extend * u[i])));
    }
    // This is a displacement from the goal, not an end point; Segment_Set receives the goal
    // separately.
    for (uint32_t i = 0; i < 4; ++i) stf32(e + 4 * i, ev[i]);
    st32(rec + PieceSegmentCast::kWord156, 0);
    c.icall_this(site(1), guest_addr::Segment_Set, rec.addr(), goal, e.addr(), 0u, 0u, 0u, 0u);
    st8(rec + PieceSegmentCast::kByte193, 1);
    c.icall_this(site(2), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, rec.addr(), 0u);
    hit = ld8(rec + PieceSegmentCast::kHit) != 0 ? 1 : 0;
  }
  c.g_eax = hit;
  c.ret(8);
}

GUEST_FUNCTION(0x17A070, Piece_UpdateGrowAndMarker) {
  uint32_t self = c.g_ecx;
  // Only the low byte counts as the flag, so 0x101 moves the marker and 0x100 does not.
  uint32_t move_marker = c.arg(0) & 0xFF;
  uint32_t position = c.arg(1);
  // Read without a null check, so the main item must exist before this is called.
  uint32_t main = ld32(self + Piece::kMainItem);
  if ((ld8(main + SceneNode::kTransformFlags) & TransformFlags::kScale) != 0) {
    bool arrived;
    float v;
    {
      GuestLocal copy(c, Vec4::kSize, 4);
      // Easing works on a copy. The item's scale is written only while growth continues; on
      // arrival Piece_FinishGrow takes over.
      GuestVec4{copy.addr()}.copy_from(GuestVec4{main + SceneNode::kScale});
      c.icall_cdecl(site(1), guest_addr::EaseFloatTowards, copy.addr(), kGrowTarget, kGrowDivisor);
      arrived = c.al() != 0;
      v = ldf32(copy.addr());
    }
    if (!arrived) {
      uint32_t sc = main + SceneNode::kScale;
      // The eased X value goes to all three axes, so a scale that was uneven becomes uniform here.
      stf32(sc + Vec4::kX, v);
      stf32(sc + Vec4::kY, v);
      stf32(sc + Vec4::kZ, v);
      stf32(sc + Vec4::kW, 0.0f);
      st8(main + SceneNode::kWorldValid, 0);
    } else {
      c.icall_this(site(2), guest_addr::Piece_FinishGrow, self);
    }
  }
  uint32_t marker = ld32(self + Piece::kMarkerItem);
  if (move_marker != 0 && marker != 0) {
    uint32_t mp = marker + SceneNode::kPosition;
    st32(mp + Vec4::kX, ld32(position + Vec4::kX));
    // X and Z follow the given position, but the height is the stored one, so the marker does not
    // rise and fall with the piece.
    st32(mp + Vec4::kY, ld32(self + Piece::kMarkerHeight));
    st32(mp + Vec4::kZ, ld32(position + Vec4::kZ));
    st32(mp + Vec4::kW, ld32(position + Vec4::kW));
    st8(marker + SceneNode::kWorldValid, 0);
  }
  c.ret(8);
}
