// Character D's free-move step: the scene object turned and moved straight from the active pad's
// analog values and two buttons, in one of two control layouts.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace {

constexpr uint32_t kCharacterDFreeBit12 = 1u << 12;
constexpr uint32_t kCharacterDFreeBit13 = 1u << 13;
constexpr uint32_t kCharacterDFreeBit14 = 1u << 14;
constexpr uint32_t kCharacterDFreeBit15 = 1u << 15;

double character_d_fm(uint32_t at) { return static_cast<double>(ldf32(at)); }

}  // namespace

GUEST_FUNCTION(0x11BED0, CharacterD_FreeMoveStep) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterD::kSceneObject);
  bool layout1 = ld8(ld32(guest_data::SettingsBlockPointer) + CharacterDSettings::kControlLayout) == 0;
  uint32_t pad = ld32(guest_data::PadManagerObject);
  uint32_t port = ld8(guest_data::ActivePadIndex);
  uint32_t analog = pad + PadManagerBase::kAnalog + port * PadAnalogRecord::kSize;
  uint32_t held = ld32(pad + PadManagerBase::kHeld + 4 * port);

  double t = character_d_fm(analog + (layout1 ? PadAnalogRecord::kRightX : PadAnalogRecord::kLeftX));
  double k = c.fprec(t * t);
  if (t < character_d_fm(guest_data::FloatZero)) k = -k;
  double turn = c.fprec(character_d_fm(guest_data::Float_2F0AA4) * k);
  double h0 = character_d_fm(scene + SceneNode::kRotation + Vec4::kY);
  c.icall_cdecl(site(1), guest_addr::WrapAngle, static_cast<float>(layout1 ? c.fprec(h0 - turn) : c.fprec(h0 + turn)));
  float h = static_cast<float>(c.fpop());
  stf32(scene + SceneNode::kRotation + Vec4::kY, h);
  st8(scene + SceneNode::kWorldValid, 0);

  double g = c.fprec(character_d_fm(guest_data::FloatHalf) + character_d_fm(analog + PadAnalogRecord::kLeftTrigger));
  uint32_t b = guest_data::FloatZero;
  if (layout1) {
    if ((held & kCharacterDFreeBit12) != 0) b = guest_data::FloatHalf;
    if ((held & kCharacterDFreeBit13) != 0) b = guest_data::Float_2F7760;
  } else {
    if ((held & kCharacterDFreeBit14) != 0) b = guest_data::FloatOne;
    if ((held & kCharacterDFreeBit15) != 0) b = guest_data::FloatMinusOne;
  }
  double bv = character_d_fm(b);
  GuestVec4 pos{scene + SceneNode::kPosition};
  GuestVec4{self + CharacterD::kFramePosition}.copy_from(pos);
  double w = c.fprec(character_d_fm(analog + PadAnalogRecord::kLeftY) * g);
  double u, y;
  if (layout1) {
    u = -c.fprec(character_d_fm(analog + PadAnalogRecord::kLeftX) * g);
    y = bv;
  } else {
    u = bv;
    y = -c.fprec(character_d_fm(analog + PadAnalogRecord::kRightY) * g);
  }
  c.fpush(static_cast<double>(h));
  x87_op_fsin(c);
  double sn = c.fpop();
  c.fpush(static_cast<double>(h));
  x87_op_fcos(c);
  double cs = c.fpop();
  double dx = c.fprec(c.fprec_mul(cs, u) + c.fprec_mul(sn, w));
  double dz = c.fprec(c.fprec_mul(w, cs) - c.fprec_mul(sn, u));
  pos.set(0, static_cast<float>(c.fprec(static_cast<double>(pos.get(0)) + dx)));
  pos.set(1, static_cast<float>(c.fprec(static_cast<double>(pos.get(1)) + y)));
  pos.set(2, static_cast<float>(c.fprec(static_cast<double>(pos.get(2)) + dz)));
  st8(scene + SceneNode::kWorldValid, 0);
  c.ret(0);
}
