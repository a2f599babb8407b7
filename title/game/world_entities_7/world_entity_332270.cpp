// Four methods of WorldEntity332270 (an area test of a position, the contact forwarded to the
// active character, the stored target point and the placement parameters) and a getter of a
// word of the title's data.
#include "runtime/core/guest.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

// The fields of a WorldEntity332270 object these methods use.
namespace W270 {
constexpr uint32_t kNode = 16;
constexpr uint32_t kTargetPointer = 736;
constexpr uint32_t kTargetPoint = 740;  // Vec4
constexpr uint32_t kFlags = 952;
constexpr uint32_t kArea = 1168;  // area asset reference, or 0
constexpr uint32_t kId1176 = 1176;
constexpr uint32_t kId1180 = 1180;
constexpr uint32_t kId1184 = 1184;
constexpr uint32_t kValue1200 = 1200;  // f32
constexpr uint32_t kSlotValue = 32;
}  // namespace W270

// The placement record words read.
namespace W270Placement {
constexpr uint32_t kFlags = 36;
constexpr uint32_t kId52 = 52;
constexpr uint32_t kId56 = 56;
constexpr uint32_t kId60 = 60;
constexpr uint32_t kValue68 = 68;
}  // namespace W270Placement

constexpr uint32_t kW270AreaMask = 0x103;
constexpr uint32_t kW270ContactFlags = 60;  // contact record word
constexpr uint32_t kW270ContactMark = 2;
constexpr uint32_t kW270SlotCharacter = 121;
constexpr uint32_t kW270ContactMessage = 0x20;

}  // namespace

GUEST_FUNCTION(0x193E50, GetWord34DD88) {
  c.g_eax = ld32(guest_data::Word34DD88);
  c.ret(0);
}

// (position by value): AL = the outline test's answer for a position below the mean height, 0
// otherwise (EAX = 0 on those paths).
GUEST_FUNCTION(0x193E60, WorldEntity332270_TestPositionInArea) {
  uint32_t self = c.g_ecx;
  uint32_t pos = c.arg_addr(0);
  uint32_t area = 0;
  if (!creature_character_flagged(c, site(1), kW270AreaMask)) area = ld32(self + W270::kArea);
  if (area != 0) {
    c.icall_this(site(2), guest_addr::PointListAsset_IsAboveMeanHeight, area, pos);
    if (c.al() == 0) {
      c.icall_this(site(3), guest_addr::PointListAsset_TestPosition, area, pos);  // AL as it answers
      c.ret(16);
      return;
    }
  }
  c.g_eax = 0;
  c.ret(16);
}

GUEST_FUNCTION(0x193EB0, WorldEntity332270_ForwardContactToCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  st32(rec + kW270ContactFlags, ld32(rec + kW270ContactFlags) | kW270ContactMark);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  c.vcall(site(1), self, W270::kSlotValue, 0u);
  c.vcall(site(2), character, kW270SlotCharacter, kW270ContactMessage, 0u, 1u, rec, c.g_eax);
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x193EF0, WorldEntity332270_StoreTargetPoint) {
  uint32_t self = c.g_ecx;
  uint32_t q = c.arg(0);
  uint32_t t = self + W270::kTargetPoint;
  st32(self + W270::kTargetPointer, 0u);
  st32(t + Vec4::kX, ld32(q + Vec4::kX));
  stf32(t + Vec4::kY, static_cast<float>(x87_load_f32(q + Vec4::kY)));
  stf32(t + Vec4::kZ, static_cast<float>(x87_load_f32(q + Vec4::kZ)));
  stf32(t + Vec4::kW, static_cast<float>(x87_load_f32(q + Vec4::kW)));
  st32(self + W270::kTargetPointer, t);
  c.g_eax = t;
  c.ret(4);
}

GUEST_FUNCTION(0x193F30, WorldEntity332270_ReadPlacement) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + W270::kNode);
  if (node != 0) {
    st32(self + W270::kFlags, ld32(node + W270Placement::kFlags));
    if (ld32(node + W270Placement::kId52) != 0)
      st32(self + W270::kId1180, ld32(node + W270Placement::kId52));
    if (ld32(node + W270Placement::kId56) != 0)
      st32(self + W270::kId1176, ld32(node + W270Placement::kId56));
    if (ld32(node + W270Placement::kId60) != 0)
      st32(self + W270::kId1184, ld32(node + W270Placement::kId60));
    if (!(ldf32(node + W270Placement::kValue68) == ldf32(guest_data::FloatZero)))
      st32(self + W270::kValue1200, ld32(node + W270Placement::kValue68));
  }
  c.ret(0);
}
