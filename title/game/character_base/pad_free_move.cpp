// The pad-driven free move: the character is turned and displaced straight from the gamepad,
// bypassing the behaviour code's movement inputs, and the integration applies the displacement.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace {

// The settings block's byte that picks the pad layout (0: layout 0, else layout 1).
inline constexpr uint32_t kSettingsPadLayout = 84;
// Set in the model's move flags with an OR, so the other bits survive: 0x40 becomes 0x41.
inline constexpr uint8_t kModelMoveBit = 0x1;
inline constexpr uint32_t kButton12 = 0x1000;
inline constexpr uint32_t kButton13 = 0x2000;
inline constexpr uint32_t kButton14 = 0x4000;
inline constexpr uint32_t kButton15 = 0x8000;

double pad_k(uint32_t addr) { return ldf32(addr); }

}  // namespace

// The order matters: the yaw is turned, wrapped and stored first, then the displacement is built
// from that new yaw, and only then is the frame step called. Moving along the old yaw would lag
// one frame behind the turn.
GUEST_FUNCTION(0x0C76B0, Character_PadFreeMoveStep) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  uint32_t model = ld32(scene + CharacterScene::kModel);
  stf32(model + CharacterModel::kFloat124, 0.0f);
  st8(model + CharacterModel::kMoveFlags, ld8(model + CharacterModel::kMoveFlags) | kModelMoveBit);
  bool layout1 = ld8(ld32(guest_data::SettingsBlockPointer) + kSettingsPadLayout) != 0;

  uint32_t pad = ld32(guest_data::PadManagerObject);
  uint32_t port = ld8(guest_data::ActivePadIndex);
  uint32_t analog = pad + PadManagerBase::kAnalog + port * PadManagerBase::kAnalogStride;
  auto r = [&](uint32_t field) { return static_cast<double>(ldf32(analog + field)); };
  double zero = pad_k(guest_data::FloatZero);

  // Turn by the signed square of the turning axis.
  double a = layout1 ? r(PadAnalogRecord::kLeftX) : r(PadAnalogRecord::kRightX);
  // Squaring softens small deflections but loses the sign, so it is put back below. With a factor
  // of 0.1, an axis of -0.5 gives -0.25 and a turn of -0.025, which layout 0 subtracts, raising
  // the yaw by 0.025.
  double sa = c.fprec(a * a);
  if (a < zero) sa = -sa;
  double t = c.fprec(pad_k(guest_data::Float_2F0AA4) * sa);
  double yaw = ldf32(scene + CharacterScene::kYaw);
  float turned = static_cast<float>(layout1 ? c.fprec(yaw + t) : c.fprec(yaw - t));
  c.icall_cdecl(site(1), guest_addr::WrapAngle, turned);
  stf32(scene + CharacterScene::kYaw, static_cast<float>(c.fpop()));
  st8(scene + CharacterScene::kTransformValid, 0);

  // The half is the speed factor with the trigger at 0; a trigger of 0.5 gives a factor of 1.
  double speed = c.fprec(r(PadAnalogRecord::kLeftTrigger) + pad_k(guest_data::FloatHalf));
  uint32_t held = ld32(pad + PadManagerBase::kHeld + 4 * port);
  double b = zero;
  if (layout1) {
    // The two tests are independent, so with both buttons held the second one wins: 0xC000 gives
    // -1 here, and 0x3000 gives the negative factor in layout 0.
    if ((held & kButton14) != 0) b = pad_k(guest_data::FloatOne);
    if ((held & kButton15) != 0) b = pad_k(guest_data::FloatMinusOne);
  } else {
    if ((held & kButton12) != 0) b = pad_k(guest_data::FloatHalf);
    if ((held & kButton13) != 0) b = pad_k(guest_data::Float_2F7760);
  }

  double dt = ldf32(guest_data::BaseOverFrameRate);
  // f is the component along the heading, g the one across it and v the vertical one. The layouts
  // swap whether the buttons drive g or v; button motion ignores the trigger's speed factor.
  double f = c.fprec(dt * c.fprec(speed * r(PadAnalogRecord::kLeftY)));
  double g;
  double v;
  if (layout1) {
    g = c.fprec(dt * b);
    v = c.fprec(dt * -c.fprec(speed * r(PadAnalogRecord::kRightY)));
  } else {
    g = c.fprec(dt * -c.fprec(speed * r(PadAnalogRecord::kLeftX)));
    v = c.fprec(dt * b);
  }

  // The integration point starts at the current position: nothing is carried over.
  GuestVec4{self + CharacterObject::kReferencePoint}.copy_from(GuestVec4{scene + CharacterScene::kPosition});

  double heading = ldf32(scene + CharacterScene::kYaw);
  c.fpush(heading);
  x87_op_fsin(c);
  double sy = c.fpop();
  c.fpush(heading);
  x87_op_fcos(c);
  double cy = c.fpop();
  {
    GuestLocal d(c, 16, 4);
    // Rotates f and g by the heading into world x and z. At heading 0 the result is simply (g, v,
    // f).
    stf32(d + Vec4::kX, static_cast<float>(c.fprec(c.fprec_mul(sy, f) + c.fprec_mul(cy, g))));
    stf32(d + Vec4::kY, static_cast<float>(v));
    stf32(d + Vec4::kZ, static_cast<float>(c.fprec(c.fprec_mul(cy, f) - c.fprec_mul(sy, g))));
    stf32(d + Vec4::kW, static_cast<float>(c.fprec(zero * dt)));
    // The frame step receives the address of a guest local, so the call must stay inside this
    // block.
    c.icall_this(site(2), guest_addr::Character_FrameStepC6F10, self, d.addr());
  }
  c.ret(0);
}
