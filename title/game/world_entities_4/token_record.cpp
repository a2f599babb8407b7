// The piece record: constructor, deleting destructor, the ballistic step, the spin and the two
// methods that touch the scale of the piece's items.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/common/random_step.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/world_entities_4/token.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"

namespace {

// Writes the rotation about y by the angle a into the matrix at m: rows (cos a, 0, -sin a, 0),
// (0, 1, 0, 0), (sin a, 0, cos a, 0), (0, 0, 0, 1), each element a 32-bit float.
void piece_build_yaw_matrix(GuestContext& c, uint32_t m, float a) {
  // Sine and cosine are rounded to float once, before they are placed, so the two sine elements
  // are exact negatives of each other.
  float cs = static_cast<float>(x87_step::fcos(c, a));
  float sn = static_cast<float>(x87_step::fsin(c, a));
  GuestMat4 r{m};
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) r.set(row, col, 0.0f);
  r.set(0, 0, cs);
  r.set(0, 2, -sn);
  r.set(1, 1, 1.0f);
  r.set(2, 0, sn);
  r.set(2, 2, cs);
  r.set(3, 3, 1.0f);
}

}  // namespace

// Returns self in eax. The index, the state and the spin step are not written, so the owner has to
// set them before the piece is used. Each construction advances the shared random seed by one
// step.
GUEST_FUNCTION(0x177E30, Piece_Construct) {
  uint32_t self = c.g_ecx;
  st32(self + Piece::kPrev, 0);
  st32(self + Piece::kNext, 0);
  st32(self + Piece::kMainItem, 0);
  st32(self + Piece::kMarkerItem, 0);
  GuestMat4 m{self + Piece::kMatrix};
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) m.set(row, col, row == col ? 1.0f : 0.0f);
  guest_copy(self + Piece::kLaunch, guest_data::DefaultOrientation, Vec4::kSize);
  guest_copy(self + Piece::kGoal, guest_data::DefaultOrientation, Vec4::kSize);
  stf32(self + Piece::kVelocityX, 0.0f);
  stf32(self + Piece::kVelocityZ, 0.0f);
  stf32(self + Piece::kSpeed, 0.0f);
  stf32(self + Piece::kVelocityY, 0.0f);
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, seed);
  // Dropping the lowest bit keeps the number below 2^31, and a double holds it exactly. The scaled
  // angle is not reduced to one turn.
  uint32_t r = seed >> 1;
  stf32(self + Piece::kMarkerHeight, 0.0f);
  st8(self + Piece::kTaker, PieceTaker::kNone);
  st8(self + Piece::kValueClass, Piece::kNoValueClass);
  st16(self + Piece::kSpawnDelay, 0);
  st16(self + Piece::kFlagsA, 0);
  stf32(self + Piece::kSpin,
        static_cast<float>(c.fprec_mul(static_cast<double>(r), ldf32(guest_data::Float_32A9EC))));
  c.g_eax = self;
  c.ret(0);
}

// Deletes both items through their slot 0 (argument 1); the list links stay for the owner.
GUEST_FUNCTION(0x177350, Piece_DeletingDestructor) {
  deleting_dtor_frame(c, site(3), [&](uint32_t self) {
    // Either item may be null. Each pointer is cleared once its item is deleted, so the record
    // does not keep an address that is no longer valid.
    uint32_t item = ld32(self + Piece::kMainItem);
    if (item != 0) {
      c.vcall(site(1), item, Piece::kSlotDeletingDtor, 1u);
      st32(self + Piece::kMainItem, 0);
    }
    item = ld32(self + Piece::kMarkerItem);
    if (item != 0) {
      c.vcall(site(2), item, Piece::kSlotDeletingDtor, 1u);
      st32(self + Piece::kMarkerItem, 0);
    }
  });
}

// One step of a counted flight on the caller's position (three floats); true when it is over.
GUEST_FUNCTION(0x176CB0, Piece_StepBallistic) {
  uint32_t self = c.g_ecx;
  uint32_t pos = c.arg(0);
  double left = ldf32(self + Piece::kFlightCountdown);
  // Written as a negated comparison so that a NaN countdown also ends the flight. A countdown of 2
  // moves the position in two calls, and the third returns 1 without touching anything.
  if (!(left > ldf32(guest_data::FloatZero))) {
    c.g_eax = 1;
    c.ret(4);
    return;
  }
  stf32(self + Piece::kFlightCountdown, static_cast<float>(c.fprec(left - ldf32(guest_data::FloatOne))));
  stf32(pos + Vec4::kX, static_cast<float>(c.fprec(ldf32(pos + Vec4::kX) + static_cast<double>(ldf32(self + Piece::kVelocityX)))));
  stf32(pos + Vec4::kZ, static_cast<float>(c.fprec(ldf32(pos + Vec4::kZ) + static_cast<double>(ldf32(self + Piece::kVelocityZ)))));
  // The height uses the speed from before this step's decrease: with y = 2, speed 2 and a decrease
  // of 0.25, y becomes 4 and then 5.75.
  double vy = ldf32(self + Piece::kVelocityY);
  stf32(pos + Vec4::kY, static_cast<float>(c.fprec(ldf32(pos + Vec4::kY) + vy)));
  stf32(self + Piece::kVelocityY, static_cast<float>(c.fprec(vy - ldf32(guest_data::Float_32A738))));
  c.g_eax = 0;
  c.ret(4);
}

// Advances the spin angle and rebuilds the matrix as R(-old) x (tilt x R(new)).
GUEST_FUNCTION(0x177F10, Piece_Spin) {
  uint32_t self = c.g_ecx;
  float old_angle = ldf32(self + Piece::kSpin);
  // A frozen piece keeps its matrix, but the angle still advances, so the first rebuild after it
  // is released starts from the advanced angle.
  if ((ld8(self + Piece::kFlagsA) & Piece::kSpinFrozen) != 0) {
    stf32(self + Piece::kSpin, static_cast<float>(c.fprec(static_cast<double>(old_angle) + ldf32(self + Piece::kSpinStep))));
    c.ret(0);
    return;
  }
  {
    GuestLocal r1(c, Matrix4::kSize, 4);
    GuestLocal r2(c, Matrix4::kSize, 4);
    GuestLocal p1(c, Matrix4::kSize, 4);
    GuestLocal p2(c, Matrix4::kSize, 4);
    piece_build_yaw_matrix(c, r1.addr(), -old_angle);
    // The angle is rounded to float, stored and then used in that form, so the next call undoes
    // exactly the rotation applied here.
    float angle = static_cast<float>(c.fprec(static_cast<double>(old_angle) + ldf32(self + Piece::kSpinStep)));
    stf32(self + Piece::kSpin, angle);
    piece_build_yaw_matrix(c, r2.addr(), angle);
    c.icall_std(site(1), guest_addr::Xgx_MatrixMultiply, p1.addr(), guest_data::PieceTiltMatrix, r2.addr());
    // The product goes to the first argument and the left factor comes second, so the tilted
    // rotation is already in p1 when R(-old) is put in front of it.
    c.icall_std(site(2), guest_addr::Xgx_MatrixMultiply, p2.addr(), r1.addr(), p1.addr());
    // All 64 bytes are replaced, the translation row included. With a tilt matrix whose last row
    // is (0, 0, 0, 1), the piece's position is lost here, so a caller that needs it must write it
    // back after the spin.
    guest_copy(self + Piece::kMatrix, p2.addr(), Matrix4::kSize);
  }
  c.ret(0);
}

// Needs a main item, which is used without a null check; the marker is optional. Only the main
// item gets new scale values.
GUEST_FUNCTION(0x177130, Piece_ResetItemScale) {
  uint32_t self = c.g_ecx;
  uint32_t item = ld32(self + Piece::kMainItem);
  guest_copy(item + SceneNode::kScale, guest_data::DefaultOrientation, Vec4::kSize);
  // The scale has just changed, so the world transform must no longer count as valid. The marker's
  // scale is not written, and its mark stays as it was.
  st8(item + SceneNode::kWorldValid, 0);
  // The bit is added to those already there, as in 0x10 becoming 0x12. While it is set on the main
  // item, PieceRenderer_Draw takes the item's own scale and does not shrink it with distance.
  st8(item + SceneNode::kTransformFlags, ld8(item + SceneNode::kTransformFlags) | TransformFlags::kScale);
  uint32_t marker = ld32(self + Piece::kMarkerItem);
  if (marker != 0) st8(marker + SceneNode::kTransformFlags, ld8(marker + SceneNode::kTransformFlags) | TransformFlags::kScale);
  c.ret(0);
}

// Sets the scale bit on the items but leaves the scale values and the world mark alone. The main
// item must exist here too.
GUEST_FUNCTION(0x177190, Piece_MarkItemsScaled) {
  uint32_t self = c.g_ecx;
  uint32_t item = ld32(self + Piece::kMainItem);
  st8(item + SceneNode::kTransformFlags, ld8(item + SceneNode::kTransformFlags) | TransformFlags::kScale);
  uint32_t marker = ld32(self + Piece::kMarkerItem);
  if (marker != 0) st8(marker + SceneNode::kTransformFlags, ld8(marker + SceneNode::kTransformFlags) | TransformFlags::kScale);
  c.ret(0);
}
