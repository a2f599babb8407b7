// Shape walks and active-character contact: the object's shape against the other objects of
// group 0 or of its chain, the visit of every answer of one attachment point, and the test of
// whether the controlled character touches the object, which the character is then told of.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

constexpr uint8_t kWalkChain = 0x02;
constexpr uint8_t kWalkKeyFilter = 0x04;
constexpr uint32_t kVisitFirstFlags[2] = {0x20, 0x10};
constexpr uint32_t kForcedContactFlags = 0x203;
constexpr uint32_t kContactPointId = 0x1000002F;
constexpr uint32_t kContactQueryFlags = 0x10;
constexpr uint32_t kSlotContactValue = 32;
constexpr uint32_t kSlotCharacterTouched = 121;
constexpr uint32_t kSettingsNoNotify = 308;  // byte of the settings block
constexpr uint32_t kContactRecordSize = 64;
constexpr uint32_t kPointTestSize = 20;
constexpr uint32_t kShapeRadius = 20;         // float of the caller's contact shape

// The key pair of a registered object when it has one with both IDs non-zero.
bool shape_walks_keys(uint32_t object, uint32_t& kind, uint32_t& variant) {
  if (object == 0) return false;
  uint32_t keys = ld32(object + ObjectKeys::kPointer);
  if (keys == 0) return false;
  kind = ld32(keys + ObjectKeys::kKind);
  variant = ld32(keys + ObjectKeys::kVariant);
  return kind != 0 && variant != 0;
}

}  // namespace

// (flags): AL = 1 when slot 76 answered true for any other object tested.
GUEST_FUNCTION(0x78730, GameObject_ShapeTestOthers) {
  uint32_t self = c.g_ecx;
  uint8_t flags = static_cast<uint8_t>(c.arg(0));
  uint8_t any = 0;
  {
    GuestLocal shape(c, AttachPointRecord::kSize);
    c.vcall(site(1), self, GameObjectShape::kSlotShape, shape.addr());
    if (c.g_eax != 0) {
      uint32_t own_kind = 0, own_variant = 0;
      bool filter = (flags & kWalkKeyFilter) != 0 && shape_walks_keys(self, own_kind, own_variant);
      uint32_t own_scene = ld32(self + RegisteredObject::kSceneObject);
      if ((flags & kWalkChain) != 0) {
        uint32_t link = self + GameObject::kGroupLink;
        if (ld32(link + ChainLink::kPrevious) != 0 || ld32(link + ChainLink::kNext) != 0) {
          c.icall_std(site(2), guest_addr::ListNode_FirstPayload, link);
          uint32_t member = c.g_eax;
          while (member != 0) {
            uint32_t scene = ld32(member + RegisteredObject::kSceneObject);
            if (member != self && scene != 0) {
              c.vcall(site(3), self, GameObjectShape::kSlotResolveOverlap, shape.addr(), scene);
              if (c.al() != 0) any = 1;
            }
            c.icall_std(site(4), guest_addr::ListNode_NextPayload, member + GameObject::kGroupLink);
            member = c.g_eax;
          }
        }
      } else {
        uint32_t node = ld32(ld32(guest_data::AssetManager + GroupRegistry::kHeads));
        while (node != 0) {
          uint32_t scene = ld32(node + ChainLink::kPayload);
          bool test = scene != 0;
          if (test && filter) {
            c.icall_this(site(5), guest_addr::SceneObject_GetLink324, scene);
            uint32_t kind = 0, variant = 0;
            if (shape_walks_keys(c.g_eax, kind, variant) &&
                (kind != own_kind || variant != own_variant)) {
              test = false;
            }
          }
          if (test && (scene == own_scene || scene == ld32(guest_data::ActiveCharacterSceneObject))) {
            test = false;
          }
          if (test) {
            c.vcall(site(6), self, GameObjectShape::kSlotResolveOverlap, shape.addr(), scene);
            if (c.al() != 0) any = 1;
          }
          node = ld32(node + ChainLink::kNext);
        }
      }
    }
  }
  c.set_al(any);
  c.ret(4);
}

// (pointId, value): every answer of the point, first from query flags 0x20, then from 0x10, to
// the camera owner's shape visit.
GUEST_FUNCTION(0x788B0, GameObject_VisitAttachmentPoints) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t value = c.arg(1);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    GuestLocal record(c, AttachPointRecord::kSize);
    for (uint32_t pass = 0; pass < 2; ++pass) {
      c.icall_this(site(1 + 3 * pass), guest_addr::SceneObject_QueryAttachments, scene, point,
                   record.addr(), kVisitFirstFlags[pass], 0u);
      uint32_t answer = c.g_eax;
      while (answer != 0) {
        c.icall_std(site(2 + 3 * pass), guest_addr::Volume_InspectByKind, record.addr(), value);
        c.icall_this(site(3 + 3 * pass), guest_addr::SceneObject_QueryAttachments, scene, point,
                     record.addr(), 0u, answer);
        answer = c.g_eax;
      }
    }
  }
  c.ret(8);
}

// (kind, contact shape or 0): AL = 1 when the character touched the object (and was told through
// its slot 121 unless the settings switch it off); 1 whenever it has any of the flags 0x203.
GUEST_FUNCTION(0x78960, GameObject_TestActiveCharacterAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t kind = c.arg(0);
  uint32_t shape = c.arg(1);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint8_t forced = 0;
  uint8_t result;
  {
    GuestLocal contact(c, kContactRecordSize);
    GuestLocal record(c, AttachPointRecord::kSize);
    GuestLocal point(c, kPointTestSize);
    auto settings_silent = [&]() {
      return ld8(ld32(guest_data::SettingsBlockPointer) + kSettingsNoNotify) != 0;
    };
    bool done = false;
    if (character != 0) {
      c.icall_this(site(1), guest_addr::Character_TestFlags, character, kForcedContactFlags);
      if (c.g_eax != 0) forced = 1;
    }
    if (forced == 0) {
      c.icall_cdecl(site(2), guest_addr::Object_TouchesActiveCharacter, scene, contact.addr());
      if (c.al() != 0) {
        done = true;
        result = 1;
        if (!settings_silent()) {
          c.icall_this(site(3), guest_addr::SceneObject_QueryAttachments, scene, kContactPointId,
                       record.addr(), kContactQueryFlags, 0u);
          uint32_t hit = c.g_eax != 0 ? 1 : 0;
          c.vcall(site(4), self, kSlotContactValue, 1u);
          uint32_t value = c.g_eax;
          c.vcall(site(5), character, kSlotCharacterTouched, kind, hit, 1u, contact.addr(), value);
        }
      }
    }
    if (!done) {
      result = forced;
      if (shape != 0) {
        if (ldf32(shape + kShapeRadius) < ldf32(guest_data::FloatZero)) {
          guest_copy(point.addr(), shape, kPointTestSize);
          c.icall_cdecl(site(6), guest_addr::ActiveCharacter_TouchesSphere, point.addr());
        } else {
          c.icall_cdecl(site(7), guest_addr::ActiveCharacter_TouchesCylinder, shape, contact.addr());
        }
        if (c.al() != 0) {
          result = 1;
          if (!settings_silent()) {
            c.vcall(site(8), self, kSlotContactValue, 1u);
            uint32_t value = c.g_eax;
            c.vcall(site(9), character, kSlotCharacterTouched, kind, 0u, 1u, contact.addr(), value);
          }
        }
      }
    }
  }
  c.set_al(result);
  c.ret(8);
}
