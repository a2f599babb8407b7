// Routines placed objects of this group share: the test whether a point lies ahead of the
// active character, the tracker's linked timer, the random kind choice at the object, the
// doubled linked points and the contact report to the active character.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kPointsLinkedTimerKey41 = 0x41000072;
constexpr uint32_t kPointsLinkedTimerKey42 = 0x42000040;
constexpr uint32_t kPointsKindMode = 1;
constexpr uint32_t kPointsForwardZ = 0x3F800000u;  // 1.0

}  // namespace

// (x, y, z, w): AL = 1 when the point lies ahead of the active character on the ground plane,
// or when the object's owner test fails.
GUEST_FUNCTION(0x643F0, GameObject_IsPointAheadOfCharacter) {
  uint32_t self = c.g_ecx;
  float x = c.arg_f32(0);
  float z = c.arg_f32(2);
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  bool ahead = true;
  {
    GuestLocal rot(c, Vec4::kSize);
    GuestLocal m(c, Matrix4::kSize);
    GuestLocal v(c, Vec4::kSize);
    GuestLocal f(c, Vec4::kSize);
    guest_copy(rot.addr(), scene + SceneObjectApi::kRotation, Vec4::kSize);
    float cx = ldf32(scene + SceneObjectApi::kPosition + Vec4::kX);
    float cz = ldf32(scene + SceneObjectApi::kPosition + Vec4::kZ);
    c.icall_cdecl(site(1), guest_addr::TestOwnerClassState, ld32(self + RegisteredObject::kResourceNode));
    if ((c.g_eax & 0xFF) != 0) {
      c.icall_this(site(2), guest_addr::BuildRotationMatrix, m.addr(), rot.addr(), kObjectInterfaceRotationMode);
      guest_fill32(v.addr(), 0, 4);
      st32(v + Vec4::kZ, kPointsForwardZ);
      c.icall_std(site(3), guest_addr::Xgx_VectorTransform, f.addr(), v.addr(), m.addr());
      double dx = c.fprec(static_cast<double>(x) - static_cast<double>(cx));
      double a = c.fprec(static_cast<double>(ldf32(f + Vec4::kX)) * dx);
      double dz = c.fprec(static_cast<double>(z) - static_cast<double>(cz));
      double b = c.fprec(static_cast<double>(ldf32(f + Vec4::kZ)) * dz);
      double d = c.fprec(a + b);
      ahead = d > static_cast<double>(ldf32(guest_data::FloatZero));
    }
  }
  c.set_al(ahead ? 1 : 0);
  c.ret(16);
}

// A linked timer object made at the tracker's position and chained to its list; EAX = it or 0.
GUEST_FUNCTION(0x644F0, TrackerObject_SpawnLinkedTimer) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t obj = 0;
  {
    GuestLocal p(c, Vec4::kSize);
    guest_copy(p.addr(), scene + SceneObjectApi::kPosition, Vec4::kSize);
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kPointsLinkedTimerKey41,
                 kPointsLinkedTimerKey42, p.addr(), 0u, 0u);
    obj = c.g_eax;
  }
  if (obj != 0) {
    c.icall_this(site(2), guest_addr::StretchSegment_AttachToOwner, obj, self);
    c.icall_this(site(3), guest_addr::ListNode_InsertAfterIfUnlinked, self + TrackerObject::kLinkedList,
                 obj + LinkedTimerObject::kTrackerNode);
  }
  c.g_eax = obj;
  c.ret(0);
}

// The random kind choice at the object's position for its resource's kind; 0 without a resource.
GUEST_FUNCTION(0x64570, GameObject_RandomKindAtSelf) {
  uint32_t self = c.g_ecx;
  uint32_t res = ld32(self + RegisteredObject::kResourceNode);
  if (res == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneObjectApi::kPosition;
  c.icall_cdecl(site(1), guest_addr::RandomDirectionAndIdChoice, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), ld32(res + Objects5Resource::kKindId), kPointsKindMode,
                ld32(scene + SceneObjectApi::kYaw));
  c.ret(0);
}

// (p): the linked points with the floats +32 and +36 doubled; EAX = 1, or 0 when not filled.
GUEST_FUNCTION(0x645D0, GameObject_UpdateLinkedPointsDoubled) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  c.icall_this(site(1), guest_addr::GameObject_GetShape, self, p);
  if ((c.g_eax & 0xFF) == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  float a = ldf32(p + LinkedPoints::kExtentX);
  stf32(p + LinkedPoints::kExtentX, a + a);
  float b = ldf32(p + LinkedPoints::kExtentY);
  stf32(p + LinkedPoints::kExtentY, b + b);
  c.g_eax = 1;
  c.ret(4);
}

// The object's contact reported to the active character (its slot 121) with the value of the
// object's slot 32; EAX = the character's answer.
GUEST_FUNCTION(0x64600, GameObject_ReportToCharacter) {
  uint32_t self = c.g_ecx;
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
    c.push(CharacterReportSlots::kKindContact);
    uint32_t character = ld32(guest_data::ActiveCharacter);
    c.g_ecx = character;
    c.icall(site(2), ld32(ld32(character) + 4 * CharacterReportSlots::kSlotReport));
  }
  c.ret(0);
}
