// The trigger volume's record reading, its character test and its arming messages. The record
// reading runs inside the compiler's exception frame in the title; no document gives its handler,
// so the frame stays out.
#include "title/game/objects_2/trigger_volume.h"

#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_state_object.h"

namespace {
namespace V = TriggerVolumeObject;
namespace VR = TriggerVolumeRecord;
}  // namespace

// EAX = 2, or -1 when the point-list asset cannot be bound.
GUEST_FUNCTION(0x4E400, TriggerVolume_ReadRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  // A volume without a record keeps its fields as they were and still answers 2, so a missing
  // record is not a failure.
  if (record == 0) {
    c.g_eax = 2;
    return c.ret(0);
  }
  uint8_t flags = ld8(record + VR::kFlags);
  if ((flags & VR::kPointList) != 0) {
    st32(self + V::kMode, V::kModePoints);
    st32(self + V::kAssetId, ld32(record + VR::kAssetId));
    c.icall_cdecl(site(1), guest_addr::MemAlloc, V::kAssetRefSize, 0u);
    uint32_t ref = c.g_eax;
    if (ref != 0) c.icall_this(site(2), guest_addr::AssetRefB_Construct, ref);
    // The reference is stored even when the allocation gave null. Binding is then skipped and the
    // answer is still 2; trigger_volume_test answers -1 for such a volume once it is armed and the
    // character is within vertical reach.
    st32(self + V::kAssetRef, ref);
    if (ref != 0) {
      c.icall_this(site(3), guest_addr::AssetRefB_Init, ref, ld32(self + V::kAssetId), 0u);
      // A zero low byte means the asset could not be bound. The reference is deleted through slot
      // 0 and its field cleared, so no dangling pointer stays behind. This return comes before
      // kCondition and kArmed are written, while kMode and kAssetId already hold the new values.
      if (c.al() == 0) {
        uint32_t held = ld32(self + V::kAssetRef);
        if (held != 0) c.vcall(site(4), held, 0, 1u);
        st32(self + V::kAssetRef, 0);
        c.g_eax = 0xFFFFFFFFu;
        return c.ret(0);
      }
    }
  } else {
    double r = ldf32(record + VR::kRadius);
    // The radius is kept squared because the test compares it with a squared distance: 3 is stored
    // as 9.
    stf32(self + V::kRadius2, static_cast<float>(c.fprec_mul(r, r)));
    st32(self + V::kMode, V::kModeSphere);
  }
  st32(self + V::kCondition, (flags & VR::kInside) != 0 ? V::kFireInside : V::kFireOutside);
  st8(self + V::kArmed, (flags & VR::kArmed) != 0 ? 1 : 0);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2, or -1 for an unknown shape mode or a point-list volume without its asset.
namespace {

// The test itself: its locals are gone when it answers.
uint32_t trigger_volume_test(GuestContext& c, GuestSite site, uint32_t self) {
  if (ld8(self + V::kArmed) == 0) return 2;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // Without an active character there is nobody to test.
  if (character == 0) return 2;
  GuestLocal ch(c, Vec4::kSize);
  GuestLocal t(c, Vec4::kSize);
  GuestVec4{ch.addr()}.copy_from(GuestVec4{ld32(character + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
  GuestVec4{t.addr()}.copy_from(GuestVec4{ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
  double dy = c.fprec_sub(ldf32(t + Vec4::kY), ldf32(ch + Vec4::kY));
  // Height is tested before the shape, whatever the mode and condition. With 4.0 in Float_2F0DA4,
  // a character exactly 2 above or below gives 4 < 4 and is spared, even by a volume that fires
  // outside.
  if (!(c.fprec_mul(dy, dy) < ldf32(guest_data::Float_2F0DA4))) return 2;
  bool inside = false;
  uint32_t mode = ld32(self + V::kMode);
  if (mode == V::kModePoints) {
    uint32_t ref = ld32(self + V::kAssetRef);
    if (ref == 0) return 0xFFFFFFFFu;
    c.icall_this(site(1), guest_addr::TestActiveCharacterAgainstRecord, ref);
    inside = c.al() == 1;
  } else if (mode == V::kModeSphere) {
    c.icall_cdecl(site(2), guest_addr::DistanceSquared3D, t.addr(), ch.addr());
    // A character exactly on the sphere counts as outside: at distance 3 from a radius of 3, 9 < 9
    // is false.
    inside = c.fpop() < ldf32(self + V::kRadius2);
  } else {
    return 0xFFFFFFFFu;
  }
  if (ld32(self + V::kCondition) != (inside ? V::kFireInside : V::kFireOutside)) return 2;
  // At a progress of 64 or less, compared signed, a linked group leader whose mode gate answers 1
  // spares the character. A null child, a null target, another class or another gate answer falls
  // through to the hit.
  if (lds32(guest_data::ProgressClampedValue) <= static_cast<int32_t>(V::kProgressLimit)) {
    c.icall_this(site(3), guest_addr::RegisteredObject_GetResourceChild, self, 0u);
    uint32_t child = c.g_eax;
    uint32_t target = child != 0 ? ld32(child + V::kChildObject) : 0;
    if (target != 0) {
      c.vcall(site(4), target, 0);
      if (class_chain_contains(c.g_eax, guest_data::GroupLeaderObject_TypeDescriptor)) {
        c.icall_this(site(5), guest_addr::GroupLeaderObject_TestModeGate, target);
        if (c.g_eax == 1) return 2;
      }
    }
  }
  // The difference runs from the character to the volume: a volume at (10, 5, 10, 1) and a
  // character at (11, 4, 9, 0) give (-1, 1, 1, 1). The floats are copied as bits because the call
  // below takes 32-bit words.
  uint32_t d[4];
  for (uint32_t i = 0; i < 4; ++i) {
    float v = static_cast<float>(c.fprec_sub(ldf32(t + 4 * i), ldf32(ch + 4 * i)));
    std::memcpy(&d[i], &v, 4);
  }
  // The volume's own slot is called first because its result is the last but one word of the push.
  c.vcall(site(6), self, V::kSlotPushValue);
  uint32_t k = c.g_eax;
  c.vcall(site(7), character, V::kSlotCharacterPush, V::kPushCode, 0u, 1u, ld32(ch + Vec4::kX), ld32(ch + Vec4::kY),
          ld32(ch + Vec4::kZ), ld32(ch + Vec4::kW), d[0], d[1], d[2], d[3], V::kPushStrengthBits, k, 0u);
  c.icall_this(site(8), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
               static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), V::kRumbleStrength, V::kRumbleTime);
  return 2;
}

}  // namespace

GUEST_FUNCTION(0x4E1C0, TriggerVolume_TestCharacter) {
  c.g_eax = trigger_volume_test(c, site, c.g_ecx);
  c.ret(0);
}

// (message, parameter), pops 8: 0 arms the volume, 1 disarms it.
GUEST_FUNCTION(0x4D3E0, TriggerVolume_OnMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  // Other message numbers leave the armed byte alone, and the parameter is not read.
  if (message == V::kMessageArm) st8(self + V::kArmed, 1);
  if (message == V::kMessageDisarm) st8(self + V::kArmed, 0);
  c.ret(8);
}
