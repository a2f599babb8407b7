// WorldEntity331A38: activation, aiming at the target point, the finished state, the companion
// object at a model point, the saved finished flag and the set-up with its two model parts.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

namespace A38 = WorldEntity331A38Obj;

constexpr uint16_t kA38TellGroup = 0x0400;  // bit 10 of +1342
constexpr uint32_t kA38GroupMessage = 0x400;
constexpr uint32_t kA38AimPoint = 0x1000002Du;
constexpr uint32_t kA38CompanionPoint = 0x1000004Bu;
constexpr uint32_t kA38CompanionType = 0x0400018Au;
constexpr uint32_t kA38FinishBroadcast = 0x020001C1u;
constexpr uint32_t kA38FinishMessage = 0x02000280u;
// Finish sets this bit in +956. The saved flag below is a different bit of the same word:
// SerializeState passes it as its mask and Init tests it.
constexpr uint32_t kA38Finished = 0x08;        // bit 3 of +956
constexpr uint32_t kA38FinishedSaved = 0x400;  // bit 10 of +956
constexpr uint32_t kA38Options = 1u << 18;     // bit 18 of +1280
constexpr uint32_t kA38DefaultKey = 0x01000143u;
constexpr uint32_t kA38PartA = 0x0200009Au;
constexpr uint32_t kA38PartB = 0x02000099u;
constexpr uint8_t kA38PartFlags = 0x13;
constexpr uint32_t kA38GroupMask = 3;
constexpr uint32_t kA38NodePackageKey = 40;  // resource node word

// v clamped to [-limit, limit] as the title does it (a NaN stays).
float a38_clamp(float v, float limit) {
  // A NaN fails both comparisons and reaches the last return. With a limit of 0.5, an input of
  // 0.75 gives 0.5 and -2.25 gives -0.5. The limit has to be non-negative, since the upper test
  // runs first.
  if (v >= limit) return limit;
  if (-limit >= v) return -limit;
  return v;
}

// Creates the model part `id` from the package record and attaches it at `position`.
void a38_attach_part(GuestContext& c, uint32_t ret, uint32_t scene, uint32_t rec, uint32_t id,
                     float y, float z) {
  // Uses the consecutive call sites ret to ret + 3, so a caller must leave four site numbers free
  // for each part. A zero item from the creation call ends the work here, and nothing is attached
  // or written.
  c.icall_cdecl(ret, guest_addr::CreateItemForTypedRecord, rec, id);
  uint32_t item = c.g_eax;
  if (item == 0) return;
  c.icall_this(ret + 1, guest_addr::SceneObject_Attach, scene, item);
  {
    GuestLocal pos(c, Vec4::kSize, 4);
    GuestVec4{pos.addr()}.store({0.0f, y, z, 0.0f});
    c.icall_this(ret + 2, guest_addr::SceneObject_SetPosition, item, pos.addr());
  }
  {
    GuestLocal rot(c, Vec4::kSize, 4);
    GuestVec4{rot.addr()}.store({0.0f, 0.0f, 0.0f, 0.0f});
    c.icall_this(ret + 3, guest_addr::SceneObject_SetVector216, item, rot.addr());
  }
  // Stores the whole byte, replacing whatever flags the new item had.
  st8(item + CreatureItem::kTransformFlags, kA38PartFlags);
}

}  // namespace

// Mode 1 starts the model value at 0 with a negative turn rate; each other mode starts it at 1
// with the positive rate. The model value is stored before SetModelEntryValue receives its
// address.
GUEST_FUNCTION(0x191550, WorldEntity331A38_Activate) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self,
               ld32(self + A38::kAnimActive));
  stf32(self + A38::kModelValue, mode == 1 ? 0.0f : 1.0f);
  stf32(self + A38::kTurnRate, mode == 1 ? -0.17f : 0.17f);
  stf32(self + A38::kHeight, -1.7f);
  stf32(self + A38::kPitch, 0.0f);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + A38::kModelValue,
               0u);
  if ((ld16(self + A38::kGroupWord) & kA38TellGroup) != 0)
    c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry,
                 self, kA38GroupMessage);
  // Bits 4 to 6 survive the mask, then bits 2 and 4 are forced on: 0x8B becomes 0x14. The second
  // byte loses bits 4 and 6, so 0xFF becomes 0xAF.
  st8(self + CreatureObj::kAnimState,
      static_cast<uint8_t>((ld8(self + CreatureObj::kAnimState) & 0x70) | 0x14));
  st8(self + CreatureObj::kAnimState2,
      static_cast<uint8_t>(ld8(self + CreatureObj::kAnimState2) & 0xAF));
  c.icall_this(site(4), guest_addr::GameObjectP_CountInGroup, self);
  c.ret(4);
}

// Stores a clamped yaw and pitch toward the target point and answers the yaw in ST0, which the
// caller has to pop. The one stack argument is popped without being read.
GUEST_FUNCTION(0x1915F0, WorldEntity331A38_AimAtTarget) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CreatureObj::kSceneObject);
  {
    GuestLocal p(c, Vec4::kSize, 4);
    uint32_t target = self + CreatureObj::kTargetPoint;
    // X, Z and W are copied as raw words; Y alone goes through arithmetic, because the aim is one
    // FloatOne above the target point.
    st32(p + Vec4::kX, ld32(target + Vec4::kX));
    stf32(p + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(target + Vec4::kY)) +
                                                   ldf32(guest_data::FloatOne))));
    st32(p + Vec4::kZ, ld32(target + Vec4::kZ));
    st32(p + Vec4::kW, ld32(target + Vec4::kW));
    c.icall_this(site(1), guest_addr::GameObject_YawFromPoint, self, p.addr());
    // The yaw limit applies to the turn away from the saved yaw, not to the absolute angle: 1.0
    // with a saved yaw of 0.25 gives 0.75 before clamping.
    float yaw = static_cast<float>(c.fprec_sub(c.fpop(), ldf32(self + A38::kSavedYaw)));
    stf32(self + A38::kYaw, a38_clamp(yaw, ldf32(self + A38::kYawLimit)));
    GuestLocal r(c, CreatureScene::kPointNodeSize, 4);
    // The scene position is the fallback origin; the aim point of the model replaces it when the
    // query answers non-zero.
    uint32_t q = scene + CreatureScene::kPosition;
    c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, scene, kA38AimPoint, r.addr(),
                 0u, 0u);
    if (c.g_eax != 0) q = r.addr();
    double d[4];
    for (uint32_t i = 0; i < 4; ++i)
      d[i] = c.fprec(static_cast<double>(ldf32(q + 4 * i)) - static_cast<double>(ldf32(p + 4 * i)));
    // The sum runs in the order Z, W, X, Y, and each step is rounded as the x87 control word says.
    // Another order can change the last bits of the pitch.
    double s = c.fprec(c.fprec(d[2] * d[2]) + c.fprec(d[3] * d[3]));
    s = c.fprec(s + c.fprec(d[0] * d[0]));
    s = c.fprec(s + c.fprec(d[1] * d[1]));
    double zero = ldf32(guest_data::FloatZero);
    double dist = s < zero ? zero : c.fprec(std::sqrt(s));
    double floor = ldf32(guest_data::Float_2F7754);
    // Keeps the second operand of the arctangent above zero when origin and aim point coincide. A
    // NaN distance fails this comparison and passes through.
    if (dist < floor) dist = floor;
    // FPATAN takes the arctangent of ST1 over ST0, so the height must be pushed before the
    // distance. -d[1] is positive when the aim point is higher than the origin. The distance is
    // the full one, not the horizontal one, so a point straight above gives atan2(h, h), an eighth
    // of a turn.
    c.fpush(-d[1]);
    c.fpush(dist);
    x87_op_fpatan(c);
    float pitch = static_cast<float>(c.fpop());
    stf32(self + A38::kPitch, a38_clamp(pitch, ldf32(self + A38::kPitchLimit)));
  }
  // The yaw is read back from the field, so the caller gets the clamped value already rounded to
  // float.
  c.fpush(static_cast<double>(ldf32(self + A38::kYaw)));
  c.ret(4);
}

// Does nothing while the finished animation is current, so a repeated call sends neither the
// broadcast nor the item message again.
GUEST_FUNCTION(0x1917D0, WorldEntity331A38_Finish) {
  uint32_t self = c.g_ecx;
  if (ld32(self + CreatureObj::kCurrentAnimation) == A38::kFinishedAnim) {
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_RestartAnimation, self, A38::kFinishedAnim);
  c.icall_this(site(2), guest_addr::SceneObject_BroadcastSlot19,
               ld32(self + CreatureObj::kSceneObject), kA38FinishBroadcast, 0u);
  // The rate is zeroed before its address is passed for entry 0, the same entry that Activate
  // gives kModelValue.
  stf32(self + CreatureObj::kAnimRate, 0.0f);
  c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self,
               self + CreatureObj::kAnimRate, 0u);
  stf32(self + A38::kHeight, -1.0f);
  stf32(self + A38::kTurnRate, 0.0f);
  st32(self + CreatureObj2::kQueryMask, 0u);
  // Each step of the list walk is guarded, so with fewer than three items the message is skipped
  // and the rest of the finish still happens.
  uint32_t first = creature_first_item(ld32(self + CreatureObj::kSceneObject));
  uint32_t second = first != 0 ? creature_next_item(first) : 0;
  uint32_t third = second != 0 ? creature_next_item(second) : 0;
  if (third != 0)
    c.vcall(site(4), third, CreatureItem::kSlotMessage, ld32(third + CreatureScene::kItemOwnerWord),
            kA38FinishMessage);
  // Or-ing keeps the other mode bits: 0x1 becomes 0x9.
  st32(self + CreatureObj::kModeBits, ld32(self + CreatureObj::kModeBits) | kA38Finished);
  c.ret(0);
}

// Drops the companion once the finished animation is current or busy bit 0 is set; otherwise pins
// it to a point of the first scene item. With no item, a held companion is left as it is.
GUEST_FUNCTION(0x191880, WorldEntity331A38_UpdatePointObject) {
  uint32_t self = c.g_ecx;
  if (ld32(self + CreatureObj::kCurrentAnimation) == A38::kFinishedAnim ||
      (ld8(self + CreatureObj::kBusyFlags) & 0x01) != 0) {
    creature_drop_held(c, site(1), self, A38::kCompanion);
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + CreatureObj::kSceneObject);
  uint32_t item = creature_first_item(scene);
  if (item != 0)
    creature_pin_to_point(c, site(2), self, A38::kCompanion, scene, item, kA38CompanionPoint, 1u,
                          kA38CompanionType);
  c.ret(0);
}

GUEST_FUNCTION(0x1919C0, WorldEntity331A38_SerializeState) {
  uint32_t self = c.g_ecx;
  // The stream comes back in EAX, which the next call reads as its object, so no other guest call
  // may come between them.
  c.icall(site(1), guest_addr::GetBitStream);
  c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, kA38FinishedSaved,
               self + CreatureObj::kModeBits);
  c.ret(0);
}

// Answers 2 when set up and -1 without a scene object. The tuning fields, the timer and the saved
// transform are written before that check, so they are set in both cases.
GUEST_FUNCTION(0x192B40, WorldEntity331A38_Init) {
  uint32_t self = c.g_ecx;
  stf32(self + CreatureObj::kTuning1356, 25.0f);
  stf32(self + CreatureObj::kTuning1368, 30.0f);
  stf32(self + CreatureObj::kTuning1400, 50.0f);
  stf32(self + CreatureObj::kChaseDistance, 5.0f);
  st32(self + CreatureObj::kTuning1364, 0u);
  st32(self + CreatureObj::kTuning1372, 0u);
  st32(self + CreatureObj::kTuning1404, 0u);
  st32(self + CreatureObj::kTuning1384, 0u);
  stf32(self + CreatureObj::kTuning1380, 2.0f);
  st32(self + CreatureObj::kOptions, ld32(self + CreatureObj::kOptions) | kA38Options);
  st32(self + CreatureObj::kRepeatRange, 1u);
  // The timer starts with 2.0 remaining, measured from the current game clock.
  stf32(self + CreatureObj::kBaseTimer + CountdownTimer::kRemaining, 2.0f);
  st32(self + CreatureObj::kBaseTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.icall_this(site(1), guest_addr::Object_SaveModelTransform, self);
  stf32(self + A38::kReachValue, 40.0f);
  uint32_t scene = ld32(self + CreatureObj::kSceneObject);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               kA38GroupMask);
  uint32_t node = ld32(self + CreatureObj2::kResourceNode);
  if (node != 0) {
    // A zero key in the resource node selects the default package; without a node no package is
    // looked up and no part is attached.
    uint32_t key = ld32(node + kA38NodePackageKey);
    if (key == 0) key = kA38DefaultKey;
    c.icall_cdecl(site(3), guest_addr::SortedKeyTable_Find, key);
    uint32_t rec = c.g_eax;
    if (rec != 0) {
      // The first part takes sites 4 to 7 and the second 8 to 11, which is why the next free
      // number below is 12.
      a38_attach_part(c, site(4), scene, rec, kA38PartA, 0.0f, 0.0f);
      a38_attach_part(c, site(8), scene, rec, kA38PartB, 2.38f, -2.4f);
    }
  }
  // Runs after the parts are attached, because Finish walks the scene's item list to find the
  // receiver of its message.
  if ((ld32(self + CreatureObj::kModeBits) & kA38FinishedSaved) != 0)
    c.call_this(site(12), WorldEntity331A38_Finish, self);
  c.g_eax = 2;
  c.ret(0);
}
