// The default shape of a game object (a box sized by its point-list asset), the link set's two
// source words, and the deleting destructors of the link set and the owner object.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/resources/section.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"

namespace {

namespace DefaultShape {
inline constexpr uint32_t kListId = 52;       // ResourceNode word: the sizing point-list asset
inline constexpr uint32_t kEntrySize = 12;    // f32 of the asset's first entry
inline constexpr uint16_t kKind = 3;
inline constexpr uint8_t kKindByte = 3;
inline constexpr uint32_t kFromPoint = 0x1;   // GameObject +952: the shape comes from a point
}  // namespace DefaultShape

// The link set's source record: word +24 points to the record holding the two words.
namespace LinkSource {
inline constexpr uint32_t kRecord = 24;
inline constexpr uint32_t kFirst = 4;
inline constexpr uint32_t kSecond = 12;
inline constexpr uint32_t kTakenA = 1088;     // LinkSetObject fields
inline constexpr uint32_t kTakenB = 1092;
inline constexpr uint32_t kCleared = 1100;
}  // namespace LinkSource

}  // namespace

// AL = 1 with the default box in place; with bit 0 of +952 the point-based set-up answers.
GUEST_FUNCTION(0x5CE40, GameObject_SetupDefaultShape) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + GameObject::kWord952) & DefaultShape::kFromPoint) != 0) {
    c.g_ecx = self;
    c.ijump(guest_addr::GameObject_CaptureShapePoint);
    return;
  }
  float s = ldf32(guest_data::FloatFour);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    c.icall_cdecl(site(1), guest_addr::LookupIdOrNone, ld32(node + DefaultShape::kListId));
    uint32_t asset = c.g_eax;
    if (asset != 0) {
      // An asset without entries (offset 0) keeps the default size rather than reading the word
      // at guest address 12.
      uint32_t entry = guest_self_relative(asset + AssetRecord::kPoints);
      if (entry != 0) {
        s = static_cast<float>(c.fprec(static_cast<double>(ldf32(entry + DefaultShape::kEntrySize)) *
                                       static_cast<double>(ldf32(guest_data::FloatHalf))));
      }
    }
  }
  st8(self + GameObjectShape::kKindPad, 0);
  st32(self + GameObjectShape::kPoint + Vec4::kX, 0);
  st32(self + GameObjectShape::kPoint + Vec4::kY, 0);
  st32(self + GameObjectShape::kPoint + Vec4::kZ, 0);
  st16(self + GameObjectShape::kFlags, DefaultShape::kKind);
  st8(self + GameObjectShape::kKind, DefaultShape::kKindByte);
  uint8_t mode = ld8(self + GameObject::kStepMode);
  mode = static_cast<uint8_t>((mode | GameObjectShape::kStoredLocal) & ~GameObjectShape::kStoredWorld);
  st8(self + GameObject::kStepMode, mode);
  st32(self + GameObjectShape::kScale + Vec4::kX, 0);
  stf32(self + GameObjectShape::kScale + Vec4::kZ, s);
  stf32(self + GameObjectShape::kScale + Vec4::kY, s);
  st8(self + GameObject::kStepMode, static_cast<uint8_t>(ld8(self + GameObject::kStepMode) | GameObjectShape::kCaptured));
  st8(self + GameObject::kStepBudgetA, 0);
  c.set_al(1);
  c.ret(0);
}

// (unused, source).
GUEST_FUNCTION(0x5C720, LinkSetObject_TakeSourceWords) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(1);
  if (source != 0) {
    uint32_t r = ld32(source + LinkSource::kRecord);
    st32(self + LinkSource::kTakenA, ld32(r + LinkSource::kFirst));
    st32(self + LinkSource::kTakenB, ld32(r + LinkSource::kSecond));
  }
  st32(self + LinkSource::kCleared, 0);
  c.ret(8);
}

GUEST_FUNCTION(0x5C700, LinkSetObject_Delete) {
  deleting_dtor(c, site, guest_addr::LinkSetObject_Destruct);
}

GUEST_FUNCTION(0x5C750, OwnerObject_Delete) {
  deleting_dtor(c, site, guest_addr::OwnerObject_Destruct);
}
