// Three further creature methods: the signal to the active character when the entity's position
// event reached someone, the lookup of the model point 0x10000005 (a linked object's model
// first), and the slow turn towards a point steered along the path record.
#include "runtime/core/guest.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

constexpr uint32_t kSignalCharacterMask = 0x203;
constexpr uint8_t kSignalled = 0x10;  // bit 4 of +1348
constexpr uint32_t kSignalSlotValue = 32;
constexpr uint32_t kSignalSlotCharacter = 121;
constexpr uint32_t kPoint05 = 0x10000005u;
constexpr uint32_t kPoint05LinkedFlags = 0x20;
constexpr uint32_t kLinkedObject = 636;  // linked game object, or 0
constexpr uint32_t kSteerTimer = 1492;   // CountdownTimer

// The query record the position event is built in.
namespace SignalQuery {
constexpr uint32_t kSize = 72;
constexpr uint32_t kEvent = 4;  // what the character's slot 121 receives
constexpr uint32_t kMask = 56;
constexpr uint32_t kFlags = 68;
}  // namespace SignalQuery

// The settings block byte that keeps the character from being called.
constexpr uint32_t kSettingsNoSignal = 308;

// Asks `scene` for the point 0x10000005 with `flags`; on an answer copies it into `out`.
bool point05_from(GuestContext& c, uint32_t ret, uint32_t scene, uint32_t flags, uint32_t out) {
  GuestLocal r(c, CreatureScene::kPointNodeSize, 4);
  c.icall_this(ret, guest_addr::SceneObject_QueryAttachments, scene, kPoint05, r.addr(), flags, 0u);
  if (c.g_eax == 0) return false;
  c.icall_this(ret + 1, guest_addr::AttachPointRecord_Copy, out, r.addr());
  return true;
}

}  // namespace

GUEST_FUNCTION(0x191E30, AnimatedEntity_SignalActiveCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(1);
  uint8_t answer = 0;
  {
    GuestLocal r(c, SignalQuery::kSize, 4);
    st32(r + SignalQuery::kMask, 0xFFFFFFFFu);
    st32(r + SignalQuery::kFlags, 0u);
    auto mark = [&]() {
      st8(self + CreatureObj::kAnimState2,
          static_cast<uint8_t>(ld8(self + CreatureObj::kAnimState2) | kSignalled));
    };
    if (creature_character_flagged(c, site(1), kSignalCharacterMask)) {
      mark();
    } else {
      c.icall_cdecl(site(2), guest_addr::Object_TouchesActiveCharacter,
                    ld32(self + CreatureObj::kSceneObject), r.addr());
      if ((c.g_eax & 0xFF) != 0) {
        mark();
        if (ld8(ld32(guest_data::SettingsBlockPointer) + kSettingsNoSignal) == 0) {
          c.vcall(site(3), self, kSignalSlotValue, 1u);
          uint32_t v = c.g_eax;
          // The event may reach others while no character is active: there is no one to call.
          uint32_t character = ld32(guest_data::ActiveCharacter);
          if (character != 0) {
            c.vcall(site(4), character, kSignalSlotCharacter, value, 1u, 1u,
                    r + SignalQuery::kEvent, v);
            answer = 1;
          }
        }
      }
    }
  }
  c.set_al(answer);
  c.ret(8);
}

GUEST_FUNCTION(0x191EE0, AnimatedEntity_GetPoint05) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint8_t found = 0;
  uint32_t scene = ld32(self + CreatureObj::kSceneObject);
  if (scene != 0) {
    uint32_t linked = ld32(self + kLinkedObject);
    uint32_t linked_scene = linked != 0 ? ld32(linked + CreatureObj::kSceneObject) : 0;
    if (linked_scene != 0 && point05_from(c, site(1), linked_scene, kPoint05LinkedFlags, out)) {
      found = 1;
    } else if (point05_from(c, site(3), scene, 0u, out)) {
      found = 1;
    }
  }
  c.set_al(found);
  c.ret(4);
}

GUEST_FUNCTION(0x192AB0, AnimatedEntity_TurnTowardsSteeredPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  {
    GuestLocal l(c, Vec4::kSize, 4);
    GuestVec4{l.addr()}.copy_from(GuestVec4{point});
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + kSteerTimer);
    if ((c.g_eax & 0xFF) != 0) {
      c.icall_this(site(2), guest_addr::GameObject_SteerQueryOnRecord, self, l.addr());
      c.icall_this(site(3), guest_addr::GameObject_YawFromPoint, self, l.addr());
      float t = static_cast<float>(c.fpop());
      uint32_t scene = ld32(self + CreatureObj::kSceneObject);
      c.icall_cdecl(site(4), guest_addr::AngleLerp, ldf32(scene + CreatureScene::kYaw), t, 0.1f);
      float y = static_cast<float>(c.fpop());
      scene = ld32(self + CreatureObj::kSceneObject);
      stf32(scene + CreatureScene::kYaw, y);
      st8(scene + CreatureScene::kTransformValid, 0);
    }
  }
  c.ret(4);
}
