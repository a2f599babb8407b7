// Methods shared by placed game objects: a fixed animation, the hit-message reaction, the contact
// report to the active character, the done bit, scaled linked points, a set-up at a larger scale
// and a configured spawn aimed at the active character.
#include "runtime/core/guest.h"
#include "runtime/core/guest_string_ops.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/object_properties/animation_state_object.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace PlacedObject {
inline constexpr uint32_t kModeFlags = 1072;     // byte: bit 0 hit animation, bit 1 no report / scaled points
inline constexpr uint32_t kHitCount = 1076;      // s32
inline constexpr uint8_t kHitAnimation = 0x01;
inline constexpr uint8_t kQuiet = 0x02;
inline constexpr uint8_t kRouteHits = 0x01;      // of the hit flags +608
inline constexpr uint32_t kDoneBit = 0x8;        // of the state word +956
inline constexpr uint32_t kFixedAnimation = 0x09000129;
inline constexpr uint32_t kHitAnimationId = 0x09000028;
inline constexpr uint32_t kSlotHitFlags = 56;
inline constexpr uint32_t kSlotHit52 = 52;
inline constexpr uint32_t kSlotRouted = 54;
inline constexpr float kLargeScale = 1.5f;
inline constexpr float kUnitScale = 1.0f;
inline constexpr uint32_t kSuppressed = 1;
inline constexpr uint32_t kReported = 4;
}  // namespace PlacedObject

// The flag word of a hit message.
namespace HitMessage {
inline constexpr uint32_t kFlags = 64;
inline constexpr uint32_t kSlot56 = 0x8;
inline constexpr uint32_t kSlot52 = 0x4;
inline constexpr uint32_t kAnimate = 0x2;
inline constexpr uint32_t kRouteShift = 8;
inline constexpr uint32_t kRouteMask = 7;
inline constexpr uint32_t kFinish = 1u << 24;
}  // namespace HitMessage

namespace AimedSpawn {
inline constexpr float kSpeed = 200.0f;
inline constexpr float kRate = 0.2f;
inline constexpr uint32_t kOwnModel = 0xFFFFFFFFu;
inline constexpr uint32_t kModelB = 0x02000108;
inline constexpr uint32_t kIdA = 0x01000040;
inline constexpr uint32_t kIdB = 0x04000068;
inline constexpr uint32_t kFlags = 0x4320;
}  // namespace AimedSpawn

namespace PL = PlacedObject;
namespace CSR = ConfiguredSpawnRecord;

void placed_hit_animation(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::RequestAnimationEx, self, PL::kHitAnimationId, 0.0f, 0u);
}

}  // namespace

// EAX = what the animation request answers.
GUEST_FUNCTION(0x63CC0, GameObject_RequestFixedAnimation) {
  c.icall_this(site(1), guest_addr::RequestAnimationEx, c.g_ecx, PL::kFixedAnimation, 0.0f, 0u);
  c.ret(0);
}

// (message): EAX = 1.
GUEST_FUNCTION(0x642A0, GameObject_HandleHitMessage) {
  uint32_t self = c.g_ecx;
  uint32_t f = ld32(c.arg(0) + HitMessage::kFlags);
  if ((f & HitMessage::kSlot56) != 0) {
    c.vcall(site(1), self, PL::kSlotHitFlags, f);
  } else if ((f & HitMessage::kSlot52) != 0) {
    c.vcall(site(2), self, PL::kSlotHit52);
  } else if ((f & HitMessage::kAnimate) != 0) {
    placed_hit_animation(c, site(3), self);
  } else if ((ld8(self + GameObject::kHitFlags) & PL::kRouteHits) != 0) {
    if (((f >> HitMessage::kRouteShift) & HitMessage::kRouteMask) != 0) c.vcall(site(4), self, PL::kSlotRouted);
  } else {
    int32_t left = static_cast<int32_t>(ld32(self + PL::kHitCount)) - 1;
    st32(self + PL::kHitCount, static_cast<uint32_t>(left));
    if (left == 0 || (f & HitMessage::kFinish) != 0) {
      st32(self + GameObject::kBehaviourState, ld32(self + GameObject::kBehaviourState) | PL::kDoneBit);
    } else if ((ld8(self + PL::kModeFlags) & PL::kHitAnimation) != 0) {
      placed_hit_animation(c, site(5), self);
    }
  }
  c.g_eax = 1;
  c.ret(4);
}

// (ignored): EAX = 1 when quiet, else 4 after the report to the active character.
GUEST_FUNCTION(0x64220, GameObject_ReportToCharacterUnlessFlagged) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + PL::kModeFlags) & PL::kQuiet) != 0) {
    c.g_eax = PL::kSuppressed;
    c.ret(4);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal report(c, ReportRecord40::kSize);
    guest_copy(report + ReportRecord40::kPosition, scene + SceneObjectApi::kPosition, Vec4::kSize);
    c.push(0);  // the closing 0.0 goes first
    c.vcall(site(1), self, CharacterReportSlots::kSlotReportValue);
    uint32_t value = c.g_eax;
    c.push(value);
    c.push(report.addr());
    c.push(1);
    c.push(0);
    c.push(0);
    uint32_t character = ld32(guest_data::ActiveCharacter);
    c.g_ecx = character;
    c.icall(site(2), ld32(ld32(character) + 4 * CharacterReportSlots::kSlotReport));
  }
  c.g_eax = PL::kReported;
  c.ret(4);
}

// (ignored byte): EAX = 8.
GUEST_FUNCTION(0x64340, GameObject_SetDoneBit) {
  uint32_t self = c.g_ecx;
  c.g_edx = (c.g_edx & 0xFFFFFF00u) | (c.arg(0) & 0xFFu);
  st32(self + GameObject::kBehaviourState, ld32(self + GameObject::kBehaviourState) | PL::kDoneBit);
  c.g_eax = PL::kDoneBit;
  c.ret(4);
}

// (p): EAX = 0 when the points were not filled, else 1; quiet objects halve +32 and +36.
GUEST_FUNCTION(0x64360, GameObject_UpdateLinkedPointsScaled) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  c.icall_this(site(1), guest_addr::GameObject_GetShape, self, p);
  if ((c.g_eax & 0xFF) == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  if ((ld8(self + PL::kModeFlags) & PL::kQuiet) != 0) {
    float k = ldf32(guest_data::FloatHalf);
    stf32(p + LinkedPoints::kExtentX, ldf32(p + LinkedPoints::kExtentX) * k);
    stf32(p + LinkedPoints::kExtentY, ldf32(p + LinkedPoints::kExtentY) * k);
  }
  c.g_eax = 1;
  c.ret(4);
}

// EAX = the set-up's result, with the scene object at scale (1.5, 1.5, 1.5, 1.0).
GUEST_FUNCTION(0x643B0, GameObject_SetupWithLargeScale) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ChainLeader_SetUp, self);
  st32(self + GameObject::kLifeWord, c.g_eax);
  uint32_t scale = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kScale;
  stf32(scale + Vec4::kX, PL::kLargeScale);
  stf32(scale + Vec4::kY, PL::kLargeScale);
  stf32(scale + Vec4::kZ, PL::kLargeScale);
  stf32(scale + Vec4::kW, PL::kUnitScale);
  st8(ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kWorldValid, 0);
  c.g_eax = ld32(self + GameObject::kLifeWord);
  c.ret(0);
}

// (x, y, z, w, four ignored words, type ID): EAX = what SpawnConfiguredEntity answers.
GUEST_FUNCTION(0x64170, GameObject_SpawnConfiguredTowardsCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t type = c.arg(8);
  uint32_t launch = c.arg_addr(0);  // taken before the record moves ESP
  {
    GuestLocal rec(c, ConfiguredSpawnTail::kReserve);
    st32(rec + CSR::kOwner, ld32(self + RegisteredObject::kSceneObject));
    guest_copy(rec + CSR::kLaunch, launch, Vec4::kSize);
    stf32(rec + CSR::kSpeed, AimedSpawn::kSpeed);
    guest_copy(rec + CSR::kTarget, ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition, Vec4::kSize);
    st32(rec + CSR::kModelA, type == AimedSpawn::kOwnModel ? ld32(self + GameObject::kModelTypeId) : type);
    st32(rec + CSR::kModelB, AimedSpawn::kModelB);
    st32(rec + CSR::kIdA, AimedSpawn::kIdA);
    st32(rec + CSR::kIdB, AimedSpawn::kIdB);
    stf32(rec + ConfiguredSpawnTail::kRate, AimedSpawn::kRate);
    c.icall_cdecl(site(1), guest_addr::SpawnConfiguredEntity, rec.addr(), AimedSpawn::kFlags);
  }
  c.ret(36);
}
