// The shop ring's model transform: the model eases round to the selected slot's share of the ring,
// and the screen's matrix is rebuilt from the model's rotation, a flattened depth and a fixed
// viewpoint.
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/diagonal_matrix.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_1/shop_offer.h"
#include "title/game/screen_objects_1/shop_ring.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace {

namespace SBV = ShopScreenBaseView;
namespace SRM = ShopRingModel;

constexpr uint32_t kShopRingGuardBit = 1u << 0;
// Added to the z of the matrix's translation row, so a basis translation of 1.0 becomes 6.5.
constexpr float kShopRingDistance = 5.5f;
constexpr float kShopRingDepthScale = 0.6f;
constexpr uint32_t kShopMatrixBytes = Matrix4::kSize;
constexpr uint32_t kShopVectorBytes16 = Vec4::kSize;

}  // namespace

// The matrix is rebuilt in full on each call, so nothing builds up in it from one call to the
// next. Only the model's second angle carries over, and it is eased before the rotation is built
// so that the matrix shows the new angle.
GUEST_FUNCTION(0x1A7740, ShopScreen_UpdateRingTransform) {
  uint32_t self = c.g_ecx;
  // The up vector is written only while the guard bit is clear. The other bits of the guard word
  // are kept.
  if ((ld32(guest_data::ShopRingUpVectorGuard) & kShopRingGuardBit) == 0) {
    GuestVec4{guest_data::ShopRingUpVector}.store({0.0f, 1.0f, 0.0f, 0.0f});
    st32(guest_data::ShopRingUpVectorGuard, ld32(guest_data::ShopRingUpVectorGuard) | kShopRingGuardBit);
  }
  uint32_t matrix = self + SBV::kMatrix;
  {
    GuestLocal v(c, kShopVectorBytes16, 4);
    GuestLocal b(c, kShopMatrixBytes, 4);
    GuestLocal s(c, kShopMatrixBytes, 4);
    GuestLocal id(c, kShopMatrixBytes, 4);
    GuestVec4{v.addr()}.store({0.0f, 0.0f, kShopRingDistance, 0.0f});
    c.icall_cdecl(site(1), guest_addr::VectorRoutineB, b.addr(), v.addr(), guest_data::ShopRingUpVector);
    GuestMat4 bm{b.addr()};
    GuestVec4 vv{v.addr()};
    // The viewpoint is added to row 3, the translation. Each sum is rounded as the x87 control
    // word demands before it is stored as a float.
    for (int k = 0; k < 3; ++k) {
      bm.set(3, k, static_cast<float>(c.fprec(static_cast<double>(bm.get(3, k)) + static_cast<double>(vv.get(k)))));
    }
    // The corner element is set to 1 whatever the routine left there.
    bm.set(3, 3, 1.0f);
    guest_copy(matrix, b.addr(), kShopMatrixBytes);
    // The depth of the ring is flattened: (S x identity) x matrix.
    put_identity_matrix(s.addr());
    GuestMat4{s.addr()}.set(2, 2, kShopRingDepthScale);
    put_identity_matrix(id.addr());
    c.icall_std(site(2), guest_addr::Xgx_MatrixMultiply, s.addr(), s.addr(), id.addr());
    c.icall_std(site(3), guest_addr::Xgx_MatrixMultiply, matrix, s.addr(), matrix);
  }
  // The model turns towards the selected slot's share of the whole ring.
  double r = c.fprec_div(static_cast<double>(lds32(self + ShopScreen::kSelected)),
                         static_cast<double>(lds32(self + ShopScreen::kSlotCount)));
  double target = c.fprec(r * static_cast<double>(ldf32(guest_data::FloatTwoPi)));
  // The step scales with the frame time: 1/60 times 0.1 moves about 0.0017 of the way per call.
  double t = c.fprec(static_cast<double>(ldf32(guest_data::BaseOverFrameRate)) *
                     static_cast<double>(ldf32(guest_data::FloatTenth)));
  uint32_t model = ld32(self + SBV::kModel);
  c.icall_cdecl(site(4), guest_addr::AngleLerp, ldf32(model + SRM::kSecondAngle), static_cast<float>(target),
                static_cast<float>(t));
  // The result comes back on the x87 stack and must be popped, or the stack would gain an entry
  // with each call.
  stf32(model + SRM::kSecondAngle, static_cast<float>(c.fpop()));
  // The flag is cleared because the rotation vector has just been written.
  st8(model + SRM::kVectorFresh, 0);
  {
    GuestLocal rot(c, kShopMatrixBytes, 4);
    put_identity_matrix(rot.addr());
    c.icall_this(site(5), guest_addr::BuildRotationMatrix, rot.addr(), model + SRM::kRotation, SRM::kRotationMode);
    // The rotation is the left operand, so it acts before the flattening and the translation,
    // which row 3 keeps.
    c.icall_std(site(6), guest_addr::Xgx_MatrixMultiply, matrix, rot.addr(), matrix);
  }
  c.ret(0);
}
