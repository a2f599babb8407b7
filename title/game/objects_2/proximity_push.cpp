// The proximity push object, which pushes the active character every frame it is within a radius,
// and the progress-setting small object with the type-descriptor getters of the same stretch. The
// creators run inside the compiler's exception frame in the title; no document gives its handler,
// so the frame stays out.
#include <bit>

#include "runtime/core/guest.h"
#include "title/game/game_state/small_object.h"
#include "title/game/objects_2/model_record.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/path_mover.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace ProximityPush {
// The object's own two words follow at 1020, which gives the size of 1028. The record holds the
// same pair at 52 and 56.
constexpr uint32_t kRadius = 1020;  // f32
constexpr uint32_t kCode = 1024;
constexpr uint32_t kSize = 1028;
constexpr uint32_t kRecordRadius = 52;
constexpr uint32_t kRecordCode = 56;
// Kept as raw bits because the push call takes its arguments as 32-bit words.
constexpr uint32_t kStrengthBits = 0x42C80000;  // 100.0
}  // namespace ProximityPush

namespace ProgressSetting {
constexpr uint32_t kDerivedBits = 0xD1;
constexpr uint32_t kPackageObject = 0x02000109;
constexpr uint32_t kFlag = 0x4400013B;
}  // namespace ProgressSetting

// Sets EAX and returns without popping argument bytes, so it suits only routines that take no
// stack arguments.
void proximity_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x4B320, ProximityPushObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ProximityPush::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    // Stored after the base constructor, so that nothing in that call can overwrite it. When the
    // allocation fails both steps are skipped and EAX is 0.
    st32(block, guest_data::ProximityPushObject_vtable);
  }
  proximity_answer(c, block);
}

GUEST_ENTRY(0x4B390, ProximityPushObject_Create_Entry4B390, ProximityPushObject_Create);

// EAX = 2, or -1 without a resource record.
GUEST_FUNCTION(0x49EF0, ProximityPushObject_InitFromRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  // Leaves before either store, so the radius and code keep their old values.
  if (record == 0) return proximity_answer(c, 0xFFFFFFFFu);
  // Copied as a word, which keeps the float's bits exactly.
  st32(self + ProximityPush::kRadius, ld32(record + ProximityPush::kRecordRadius));
  st32(self + ProximityPush::kCode, ld32(record + ProximityPush::kRecordCode));
  proximity_answer(c, 2);
}

// EAX = 2. The title reads the active character's scene object without a test; with none there is
// no push.
GUEST_FUNCTION(0x49F20, ProximityPushObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
  if (cs == 0) return proximity_answer(c, 2);
  uint32_t s = ld32(self + RegisteredObject::kSceneObject);
  GuestVec4 sp{s + SceneObjectApi::kPosition};
  GuestVec4 cp{cs + SceneObjectApi::kPosition};
  // Each step is rounded to the precision in the FPU control word, so the order is part of the
  // result: dz and dy squared are added first, then dx squared. Regrouping the sum can move a
  // character across the edge of the radius.
  double dz = c.fprec(static_cast<double>(sp.get(2)) - cp.get(2));
  double dy = c.fprec(static_cast<double>(sp.get(1)) - cp.get(1));
  double dx = c.fprec(static_cast<double>(sp.get(0)) - cp.get(0));
  double q = c.fprec(c.fprec(dx * dx) + c.fprec(c.fprec(dz * dz) + c.fprec(dy * dy)));
  double dist = q < static_cast<double>(ldf32(guest_data::FloatZero)) ? 0.0 : c.fprec_sqrt(q);
  // Strictly less: at a distance of exactly the radius there is no push. A NaN distance fails the
  // comparison too.
  if (dist < static_cast<double>(ldf32(self + ProximityPush::kRadius))) {
    // The angle is the object's yaw plus the guest's pi constant. It stays a double here and is
    // pushed again for the cosine, because the sine step replaces the value on the x87 stack.
    double a = c.fprec(static_cast<double>(ldf32(guest_data::FloatPi)) + ldf32(s + SceneObjectApi::kRotation + Vec4::kY));
    double one = ldf32(guest_data::FloatOne);
    double scale = ldf32(guest_data::FloatHundred);
    c.fpush(a);
    x87_op_fsin(c);
    // The only rounding to single precision, made once the whole expression is done.
    float px = static_cast<float>(c.fprec(one - c.fprec_mul(scale, c.fpop())));
    c.fpush(a);
    x87_op_fcos(c);
    float pz = static_cast<float>(c.fprec(one - c.fprec_mul(scale, c.fpop())));
    c.vcall(site(1), self, PathMoverObject::kSlotPushValue);
    // Saved at once, because the next call overwrites EAX; it is passed on as the thirteenth word.
    uint32_t r = c.g_eax;
    // Fourteen words: the code, 0, 1, the object's position (four), the push vector (px, 0, pz,
    // 0), the strength, r and 0. The callee takes them by position, so neither their order nor
    // their number may change.
    c.vcall(site(2), ld32(guest_data::ActiveCharacter), PathMoverContact::kSlotCharacterPush, ld32(self + ProximityPush::kCode),
            0u, 1u, ld32(sp.at(0)), ld32(sp.at(1)), ld32(sp.at(2)), ld32(sp.at(3)), std::bit_cast<uint32_t>(px), 0u,
            std::bit_cast<uint32_t>(pz), 0u, ProximityPush::kStrengthBits, r, 0u);
  }
  proximity_answer(c, 2);
}

GUEST_FUNCTION(0x4B040, ProgressSettingSmallObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SmallObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::SmallObject_ctor, block);
    st32(block, guest_data::ProgressSettingSmallObject_vtable);
  }
  proximity_answer(c, block);
}

// (key1, a, b, key2), pops 16; EAX = this.
GUEST_FUNCTION(0x4AFD0, ProgressSettingSmallObject_ConstructKeyed) {
  uint32_t self = c.g_ecx;
  // The base constructor runs first so that it cannot overwrite the fields below. The progress
  // flag is a constant, not one of the four arguments.
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  st32(self, guest_data::ProgressSettingSmallObject_vtable);
  st32(self + SmallObject::kPackageKey, c.arg(0));
  st32(self + SmallObject::kNumberA, c.arg(1));
  st32(self + SmallObject::kNumberB, c.arg(2));
  st32(self + SmallObject::kSectionKey, c.arg(3));
  st32(self + SmallObject::kProgressFlag, PackageSmallObject::kFlagId);
  c.g_eax = self;
  c.ret(16);
}

// Sets the ability bits, the package object's state and the progress flag, then continues in the
// base activation, whose result it returns.
GUEST_FUNCTION(0x49690, ProgressSettingSmallObject_Activate) {
  uint32_t self = c.g_ecx;
  // OR keeps the bits already there: 0x100 becomes 0x1D1.
  st32(guest_data::ProgressDerivedBits, ld32(guest_data::ProgressDerivedBits) | ProgressSetting::kDerivedBits);
  c.icall_cdecl(site(1), guest_addr::PackageObject_SetState128ById, ProgressSetting::kPackageObject, 0u);
  c.icall_this(site(2), guest_addr::SetProgressFlag, guest_data::ProgressFlags, ProgressSetting::kFlag);
  // The flag call put another object in ECX, so this object has to be restored. The jump pushes no
  // return address, so the base activation returns straight to this routine's caller.
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_Activate23d90);
}

// The getters ignore ECX and return a fixed address. Letters and descriptors do not run in the
// same order, so take each pair as written.
GUEST_FUNCTION(0x4AFC0, ClassTypeGetterA) { proximity_answer(c, guest_data::TypeDescriptor2FCB34); }
GUEST_FUNCTION(0x4B020, ClassTypeGetterB) { proximity_answer(c, guest_data::TypeDescriptor2FCB74); }
GUEST_FUNCTION(0x4B030, ClassTypeGetterC) { proximity_answer(c, guest_data::TypeDescriptor2FCB84); }
GUEST_FUNCTION(0x4B0B0, ClassTypeGetterD) { proximity_answer(c, guest_data::TypeDescriptor2FCB44); }
GUEST_FUNCTION(0x4B0C0, ClassTypeGetterE) { proximity_answer(c, guest_data::TypeDescriptor2FCB64); }
GUEST_FUNCTION(0x4B210, ClassTypeGetterF) { proximity_answer(c, guest_data::TypeDescriptor2FCB94); }
