// The frame-synced spinner: its yaw is recomputed every frame from the global frame counter, so
// every spinner of the same rate and base angle shows the same angle. The creator runs inside the
// compiler's exception frame in the title; no document gives its handler, so the frame stays out.
#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_game_state.h"

namespace {

namespace Spinner {
// Except for the bit pattern, the mask and kRecordFlags, which is an offset into the record, these
// are byte offsets into the object; kSize must stay above kReverse, the last field.
constexpr uint32_t kRate = 1176;     // f32
constexpr uint32_t kBase = 1180;     // f32
constexpr uint32_t kReverse = 1184;  // byte
constexpr uint32_t kSize = 1188;
constexpr uint32_t kRateBits = 0x41F00000;  // 30.0
constexpr uint32_t kRecordFlags = 36;       // byte: bit 1 reverse
constexpr uint8_t kReverseBit = 0x02;
}  // namespace Spinner

}  // namespace

GUEST_FUNCTION(0x4D1C0, FrameSyncedSpinner_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Spinner::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::TimedObject_Construct, block);
    // The table is written after the base constructor has run, so this class's table is the one
    // that remains. A failed allocation skips both steps and returns 0.
    st32(block, guest_data::FrameSyncedSpinner_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x4D230, FrameSyncedSpinner_Create_Entry4D230, FrameSyncedSpinner_Create);

// ST0 = the yaw for the current frame counter, wrapped.
GUEST_FUNCTION(0x4C9E0, FrameSyncedSpinner_ComputeYaw) {
  uint32_t self = c.g_ecx;
  // a is the number of frames in one turn and b its inverse. With the test's globals of 60 and 1
  // and a rate of 30, a is 2 and b is 0.5. The rate is a divisor, so Init must have stored it
  // first.
  double a = c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0790)) *
                     c.fprec(static_cast<double>(ldf32(guest_data::Float_2F775C)) / ldf32(self + Spinner::kRate)));
  double b = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / a);
  double frames = static_cast<double>(lds32(guest_data::SteppedFrameCount));
  c.fpush(c.fprec_mul(b, frames));
  c.icall(site(1), guest_addr::Crt_ftol);
  double n = static_cast<double>(static_cast<int32_t>(c.g_eax));
  // Whole turns are removed before scaling, leaving a fraction of a turn: at frame 1001, n is 500
  // and the result is (1001 - 1000) x 0.5 = 0.5.
  double into = c.fprec_mul(c.fprec_sub(frames, c.fprec_mul(a, n)), b);
  float angle = static_cast<float>(c.fprec_add(ldf32(self + Spinner::kBase),
                                               c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatTwoPi)), into)));
  // The base is negated along with the turned part, so a reversed spinner starts from the negative
  // of its base angle.
  if (ld8(self + Spinner::kReverse) != 0) angle = -angle;
  c.icall_cdecl(site(2), guest_addr::WrapAngle, angle);
  c.ret(0);
}

// EAX = 2, or -1 without a scene object.
GUEST_FUNCTION(0x4CC60, FrameSyncedSpinner_Init) {
  uint32_t self = c.g_ecx;
  st32(self + Spinner::kRate, Spinner::kRateBits);
  st8(self + Spinner::kReverse, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record != 0) {
    c.icall_this(site(1), guest_addr::CreateModelForObject, scene, record);
    if ((ld8(record + Spinner::kRecordFlags) & Spinner::kReverseBit) != 0) st8(self + Spinner::kReverse, 1);
    uint32_t yaw = scene + SceneObjectApi::kRotation + Vec4::kY;
    // The base must be read before the computed yaw overwrites the same word; read afterwards, it
    // would already include the turn.
    st32(self + Spinner::kBase, ld32(yaw));
    c.call_this(site(2), FrameSyncedSpinner_ComputeYaw, self);
    // ComputeYaw leaves its result on the x87 stack, so each caller has to pop it exactly once.
    stf32(yaw, static_cast<float>(c.fpop()));
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2.
GUEST_FUNCTION(0x4CCD0, FrameSyncedSpinner_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    // The yaw is rebuilt from the stored base and not added to last frame's value, so rounding
    // errors do not build up.
    c.call_this(site(4), FrameSyncedSpinner_ComputeYaw, self);
    stf32(scene + SceneObjectApi::kRotation + Vec4::kY, static_cast<float>(c.fpop()));
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  c.icall_this(site(5), guest_addr::Object_UpdateMotionRecordLoad, self);
  c.icall_this(site(6), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}
