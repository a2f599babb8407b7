// Read-only queries about the world near the character: the nearest registered object of a kind,
// the attachments' look-point value, the second attachment and the small object's state.
#include "title/game/character_base/character_object.h"

#include <limits>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

inline constexpr uint32_t kSearchAnyVariant = 0x42000001u;
inline constexpr uint32_t kKind99 = 0x41000099u;
inline constexpr uint32_t kLookPoint = 0x10000028u;
inline constexpr uint32_t kLookQueryFlags = 4;
inline constexpr uint32_t kLookNodeSize = 48;
inline constexpr uint32_t kLookNodeValue = 4;  // f32 of the answered node
inline constexpr uint32_t kNodeInfoA = 52;     // words of the found object's ResourceNode
inline constexpr uint32_t kNodeInfoB = 56;
inline constexpr uint32_t kSmallObjectState = 140;
inline constexpr uint32_t kSmallObjectSub = 144;
inline constexpr uint32_t kSmallState3 = 3;
inline constexpr uint32_t kSmallSub1 = 1;

// FLT_MAX, bits 0x7F7FFFFF.
double search_flt_max() { return std::numeric_limits<float>::max(); }

// dy^2 + dz^2 + dx^2 of P - the object's scene position, in guest x87 order.
double search_distance2(GuestContext& c, uint32_t p, uint32_t obj) {
  uint32_t q = ld32(obj + RegisteredObject::kSceneObject) + CharacterScene::kPosition;
  double dx = c.fprec(static_cast<double>(ldf32(p + Vec4::kX)) - ldf32(q + Vec4::kX));
  double dy = c.fprec(static_cast<double>(ldf32(p + Vec4::kY)) - ldf32(q + Vec4::kY));
  double dz = c.fprec(static_cast<double>(ldf32(p + Vec4::kZ)) - ldf32(q + Vec4::kZ));
  return c.fprec(c.fprec(c.fprec(dy * dy) + c.fprec(dz * dz)) + c.fprec(dx * dx));
}

uint32_t search_next(GuestContext& c, uint32_t ret, uint32_t kind, uint32_t after) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, kind, kSearchAnyVariant,
               after, 0u);
  return c.g_eax;
}

}  // namespace

// ST0 = the look-point value the attachments answer (kept in +1832), or 1.0 when none answers.
GUEST_FUNCTION(0x0C3BA0, Character_QueryAttachmentValue) {
  uint32_t self = c.g_ecx;
  double value;
  {
    GuestLocal node(c, kLookNodeSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, ld32(self + CharacterObject::kSceneObject),
                 kLookPoint, node.addr(), kLookQueryFlags, 0u);
    if (c.g_eax != 0) {
      st32(self + CharacterObject::kAttachmentValue, ld32(node + kLookNodeValue));
      value = x87_load_f32(self + CharacterObject::kAttachmentValue);
    } else {
      value = 1.0;
    }
  }
  c.fpush(value);
  c.ret(0);
}

// out = (0, the object's value, 0, 0); AL = 1.
GUEST_FUNCTION(0x0C3C50, ObjectValueToVectorY) {
  uint32_t object = c.arg(0);
  uint32_t out = c.arg(1);
  c.icall_this(site(1), guest_addr::GameObject_QueryValue836, object);
  st32(out + Vec4::kX, 0);
  stf32(out + Vec4::kY, static_cast<float>(c.fpop()));
  st32(out + Vec4::kZ, 0);
  st32(out + Vec4::kW, 0);
  c.set_al(1);
  c.ret(0);
}

// The nearest object of kind 0x41000099 with its position and its ResourceNode's two words.
GUEST_FUNCTION(0x0C3C70, Character_FindNearestKind99Object) {
  uint32_t self = c.g_ecx;
  uint32_t pos_out = c.arg(0);
  uint32_t info_out = c.arg(1);
  uint32_t p = ld32(self + CharacterObject::kSceneObject) + CharacterScene::kPosition;
  uint32_t first = search_next(c, site(1), kKind99, 0);
  double best = search_flt_max();
  uint32_t found = 0;
  if (first != 0) {
    best = search_distance2(c, p, first);
    found = first;
  }
  uint32_t obj = search_next(c, site(2), kKind99, first);
  while (obj != 0) {
    double d2 = search_distance2(c, p, obj);
    if (d2 < best) {
      best = d2;
      found = obj;
    }
    obj = search_next(c, site(3), kKind99, obj);
  }
  uint32_t node = found == 0 ? 0 : ld32(found + RegisteredObject::kResourceNode);
  if (node == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  uint32_t q = ld32(found + RegisteredObject::kSceneObject) + CharacterScene::kPosition;
  GuestVec4{pos_out}.copy_from(GuestVec4{q});
  st32(info_out + NearestObjectInfo::kY, ld32(q + Vec4::kY));
  st32(info_out + NearestObjectInfo::kNodeWordA, ld32(node + kNodeInfoA));
  st32(info_out + NearestObjectInfo::kNodeWordB, ld32(node + kNodeInfoB));
  c.set_al(1);
  c.ret(8);
}

// EAX = the nearest object of kind to point (or to the character when point is 0), or 0.
GUEST_FUNCTION(0x0C3E60, Character_FindNearestObjectWithKey) {
  uint32_t self = c.g_ecx;
  uint32_t kind = c.arg(0);
  uint32_t point = c.arg(1);
  uint32_t found = 0;
  {
    GuestLocal p(c, 16, 4);
    uint32_t from = point != 0 ? point : ld32(self + CharacterObject::kSceneObject) + CharacterScene::kPosition;
    GuestVec4{p.addr()}.copy_from(GuestVec4{from});
    double best = search_flt_max();
    uint32_t obj = search_next(c, site(1), kind, 0);
    while (obj != 0) {
      double d2 = search_distance2(c, p.addr(), obj);
      if (d2 < best) {
        best = d2;
        found = obj;
      }
      obj = search_next(c, site(2), kind, obj);
    }
  }
  c.g_eax = found;
  c.ret(8);
}

// EAX = the second item of the scene object's attachment list, or 0.
GUEST_FUNCTION(0x0C40B0, Character_GetSecondAttachment) {
  uint32_t head = ld32(ld32(c.g_ecx + CharacterObject::kSceneObject) + CharacterScene::kAttachHead);
  uint32_t result = 0;
  if (head != 0 && head - CharacterScene::kAttachNode != 0) {
    uint32_t next = ld32(head + CharacterScene::kAttachNode);
    if (next != 0) result = next - CharacterScene::kAttachNode;
  }
  c.g_eax = result;
  c.ret(0);
}

// AL = 1 when the small object under the controlled character is in state 3, sub-state 1.
GUEST_FUNCTION(0x0C40E0, IsSceneState3Sub1) {
  c.icall_cdecl(site(1), guest_addr::FindSmallObjectAtCharacter, 0u);
  uint32_t s = c.g_eax;
  bool yes = s != 0 && ld32(s + kSmallObjectState) == kSmallState3 && ld32(s + kSmallObjectSub) == kSmallSub1;
  c.set_al(yes ? 1 : 0);
  c.ret(0);
}
