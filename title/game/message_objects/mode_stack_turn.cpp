// The mode-stack object's turn towards its target point (the character, a point rotated about
// the object, or away from the character) and the turning sound that follows the turn rate.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/platform.h"

namespace {
namespace M = ModeStackObject;

// The id is chosen anew from the rate on each call of ModeStackObject_UpdateTurnSound; a list that
// is active without the chosen id is stopped before the other one starts.
inline constexpr uint32_t kSoundSlow = 0x1AF00629;
inline constexpr uint32_t kSoundFast = 0x1AF0062D;
// The truncated pitch term is subtracted from this base: a product of 500.7 becomes 500 and the
// list gets -24500.
inline constexpr int32_t kPitchBase = -24000;
inline constexpr int32_t kVolumeBase = 100;

// The angle goes in as a cdecl argument and the answer comes back on the x87 stack; the pop here
// keeps that stack balanced for the caller.
double mode_stack_wrap(GuestContext& c, uint32_t ret, float angle) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, angle);
  return c.fpop();
}

// The answer is in AL alone, so the upper bits of EAX must not be tested.
bool mode_stack_list_active(GuestContext& c, uint32_t ret, uint32_t list) {
  c.icall_this(ret, guest_addr::SoundList_IsAnyActive, list);
  return c.al() != 0;
}

// The operand travels on the x87 stack and the integer comes back in EAX. The fraction is cut
// towards zero: 2.9 gives 2 and -2.9 gives -2.
int32_t mode_stack_truncate(GuestContext& c, uint32_t ret, double v) {
  c.fpush(v);
  c.icall(ret, guest_addr::Crt_ftol);
  return static_cast<int32_t>(c.g_eax);
}
}  // namespace

// Mode 0 makes ModeStackObject_TurnToTarget aim at the character itself. The facing angle keeps
// its value, which matters again only in mode 1.
GUEST_FUNCTION(0xB7F00, ModeStackObject_ResetFacing) {
  st32(c.g_ecx + M::kFacingMode, 0);
  c.g_eax = 0;
  c.ret(0);
}

// The yaw snaps to the target when close, else turns by a fraction of the wrapped difference.
GUEST_FUNCTION(0xB8060, ModeStackObject_TurnToTarget) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pp = scene + SceneObjectApi::kPosition;
  // An active character is a precondition: its pointer is followed with no null test.
  uint32_t qp = ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  float p[4], q[4], t[4];
  for (uint32_t i = 0; i < 4; ++i) {
    p[i] = ldf32(pp + 4 * i);
    q[i] = ldf32(qp + 4 * i);
  }
  int32_t facing = lds32(self + M::kFacingMode);
  if (facing == 0) {
    for (uint32_t i = 0; i < 4; ++i) t[i] = q[i];
  } else if (facing == 1) {
    // The offset from the object to the character is rotated, not the character's position, which
    // makes the object the centre. The middle row and column leave the offset's height alone. At
    // angle 0 the matrix is the identity and the target is the character again.
    GuestLocal matrix(c, Matrix4::kSize, 16);
    GuestLocal in(c, Vec4::kSize);
    GuestLocal out(c, Vec4::kSize);
    double a = ldf32(self + M::kFacingAngle);
    c.fpush(a);
    x87_op_fcos(c);
    float cs = static_cast<float>(c.fpop());
    // The angle is pushed a second time because the cosine replaced the first copy on the stack.
    c.fpush(a);
    x87_op_fsin(c);
    float sn = static_cast<float>(c.fpop());
    guest_fill32(matrix.addr(), 0, Matrix4::kSize / 4);
    stf32(matrix + Matrix4::element(0, 0), cs);
    stf32(matrix + Matrix4::element(0, 2), -sn);
    stf32(matrix + Matrix4::element(1, 1), 1.0f);
    stf32(matrix + Matrix4::element(2, 0), sn);
    stf32(matrix + Matrix4::element(2, 2), cs);
    stf32(matrix + Matrix4::element(3, 3), 1.0f);
    for (uint32_t i = 0; i < 4; ++i) stf32(in + 4 * i, static_cast<float>(c.fprec_sub(q[i], p[i])));
    c.icall_std(site(1), guest_addr::Xgx_VectorTransform, out.addr(), in.addr(), matrix.addr());
    for (uint32_t i = 0; i < 4; ++i) t[i] = static_cast<float>(c.fprec_add(p[i], ldf32(out + 4 * i)));
  } else {
    // The target is the character mirrored through the object: with p = 10 and q = 4 the offset is
    // 6 and the target 16.
    for (uint32_t i = 0; i < 4; ++i) {
      float away = static_cast<float>(c.fprec_sub(p[i], q[i]));
      t[i] = static_cast<float>(c.fprec_add(p[i], away));
    }
  }
  // The bearing's differences go to the arctangent from the x87 stack.
  double dx = c.fprec_sub(t[0], p[0]);
  double dz = c.fprec_sub(t[2], p[2]);
  // The push order fixes the quadrant: the arctangent takes -dx over -dz, so yaw 0 looks along
  // negative z. A target at dx = -5, dz = 0 gives a quarter turn, pi / 2. Height plays no part.
  c.fpush(-dx);
  c.fpush(-dz);
  x87_op_fpatan(c);
  double target = c.fpop();
  uint32_t rot = scene + SceneObjectApi::kRotation;
  // The rotation is kept as raw words so that X, Z and W go back bit for bit; only the yaw is
  // recomputed.
  uint32_t words[4];
  for (uint32_t i = 0; i < 4; ++i) words[i] = ld32(rot + 4 * i);
  float yaw = std::bit_cast<float>(words[1]);
  float diff = static_cast<float>(c.fprec_sub(target, yaw));
  float now = yaw;
  if (static_cast<double>(diff) != static_cast<double>(ldf32(guest_data::FloatZero))) {
    double w = mode_stack_wrap(c, site(2), diff);
    // The wrapped difference is tested because the raw one can be large across the seam: yaw 3.14
    // and target -3.14 differ by -6.28, yet are only about 0.003 apart on the circle.
    if (std::fabs(w) <= static_cast<double>(ldf32(guest_data::FloatHundredth))) {
      now = static_cast<float>(target);
    } else {
      // The step is proportional, so the turn slows as it closes: with a factor of 0.1 a
      // difference of 1.0 leaves 0.9, then 0.81, until the snap above ends it.
      double w2 = mode_stack_wrap(c, site(3), diff);
      float arg = static_cast<float>(c.fprec_add(yaw, c.fprec_mul(ldf32(guest_data::FloatTenth), w2)));
      // The sum is wrapped as well, since the step may carry the yaw over the seam.
      now = static_cast<float>(mode_stack_wrap(c, site(4), arg));
    }
  }
  st32(rot + Vec4::kX, words[0]);
  stf32(rot + Vec4::kY, now);
  st32(rot + Vec4::kZ, words[2]);
  st32(rot + Vec4::kW, words[3]);
  // The flag is cleared on every path, even when the yaw did not change.
  st8(scene + SceneObjectApi::kWorldValid, 0);
  c.ret(0);
}

// The turn rate of the yaw between the two records keeps the slow or the fast turning sound
// playing, its two values following the rate; below the lowest rate the sound stops.
GUEST_FUNCTION(0xB84E0, ModeStackObject_UpdateTurnSound) {
  uint32_t self = c.g_ecx;
  uint32_t prev = c.arg(0);
  uint32_t cur = c.arg(1);
  c.icall_cdecl(site(1), guest_addr::AngleDifference, ldf32(cur + Vec4::kY), ldf32(prev + Vec4::kY));
  double d = std::fabs(c.fpop());
  double n = x87_step::fild_unsigned(c, ld32(guest_data::BaseRate));  // the frame divisor, unsigned
  // The change per call becomes a rate through the frame divisor; a quotient of 30 turns 0.1 into
  // 3. The sign was dropped before, so both turning directions sound alike.
  float r = static_cast<float>(c.fprec_mul(d, c.fprec_div(ldf32(guest_data::ScaledBaseOverFrameRate), n)));
  uint32_t list = self + M::kTurnSounds;
  if (static_cast<double>(r) <= static_cast<double>(ldf32(guest_data::Float_317788))) {
    if (mode_stack_list_active(c, site(2), list)) c.icall_this(site(3), guest_addr::Sound_StopList, list);
    return c.ret(8);
  }
  double slow_top = ldf32(guest_data::Float_3176E8);
  bool slow = static_cast<double>(r) <= slow_top;
  uint32_t sound = slow ? kSoundSlow : kSoundFast;
  // A list already playing the chosen id is left running, so the sound does not restart on each
  // call.
  if (mode_stack_list_active(c, site(4), list)) {
    c.icall_this(site(5), guest_addr::SoundList_IsIdActive, list, sound);
    if (c.al() == 0) c.icall_this(site(6), guest_addr::Sound_StopList, list);
  }
  // The list is asked again because the stop above may have emptied it.
  if (!mode_stack_list_active(c, site(7), list)) {
    GuestLocal p(c, Vec4::kSize);
    GuestVec4{p.addr()}.copy_from(GuestVec4{ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
    c.icall_this(site(8), guest_addr::SoundQueue_StartOnList, list, sound, p.addr(), guest_data::DefaultOrientation, 0u, 0u);
  }
  // The start may not have left anything playing, so the values are set only on an active list.
  if (mode_stack_list_active(c, site(9), list)) {
    double k0 = ldf32(guest_data::FloatZero);
    double w;
    if (slow) {
      w = c.fprec_mul(ldf32(guest_data::Float_31777C), std::fmin(static_cast<double>(r), slow_top));
    } else {
      // The fast sound counts from the top of the slow range, so its value begins near zero again.
      // With limits 2 and 5, a rate of 7 is capped to 5 and counts as 3.
      double top = ldf32(guest_data::Float_317704);
      double capped = static_cast<double>(r) < top ? static_cast<double>(r) : top;
      double over = c.fprec_sub(capped, slow_top);
      w = c.fprec_mul(ldf32(guest_data::Float_317784), over > k0 ? over : k0);
    }
    w = static_cast<float>(w);
    int32_t pitch = mode_stack_truncate(c, site(10), c.fprec_mul(ldf32(guest_data::SoundFirstValueScale), w));
    c.icall_this(site(11), guest_addr::SoundList_SetValueAll2, list, static_cast<uint32_t>(kPitchBase - pitch));
    // The factor is the FloatZero constant, so while that word is 0 the list gets 100 at every
    // rate.
    int32_t volume = mode_stack_truncate(c, site(12), c.fprec_mul(k0, w));
    c.icall_this(site(13), guest_addr::SoundList_SetValueAll, list, static_cast<uint32_t>(kVolumeBase - volume));
  }
  c.ret(8);
}
