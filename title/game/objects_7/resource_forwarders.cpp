// A resource-data request that always loads, and the creation of one factory template at a
// placement with the rotation of a given scene object.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_7.h"

namespace {

// The placement record: a scene object whose rotation is taken, then the position.
namespace FactoryPlacement {
inline constexpr uint32_t kSceneObject = 0;
inline constexpr uint32_t kPosition = 4;  // Vec4
}  // namespace FactoryPlacement

constexpr uint32_t kPlacedKey41 = 0x410000F2u;
constexpr uint32_t kPlacedKey42 = 0x42000060u;

}  // namespace

GUEST_FUNCTION(0x8A4A0, RegisteredObject_GetResourceDataLoaded) {
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, c.g_ecx, c.arg(0), 1u);
  c.ret(4);
}

GUEST_FUNCTION(0x8AC00, CreateObject410000f2At) {
  uint32_t placement = c.arg(0);
  GuestLocal rotation(c, Vec4::kSize);
  GuestVec4{rotation.addr()}.copy_from(
      GuestVec4{ld32(placement + FactoryPlacement::kSceneObject) + SceneNode::kRotation});
  c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kPlacedKey41, kPlacedKey42,
               placement + FactoryPlacement::kPosition, rotation.addr(), 0u);
  rotation.release();
  c.ret(0);
}
