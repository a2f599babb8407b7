// Movement by the animated model's delta of the frame, turned into world axes, and the jump to the
// memory release that the title's unwind code uses.
#include "runtime/core/guest.h"
#include "runtime/core/guest_string_ops.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

GUEST_FUNCTION(0x626B0, GameObject_MoveLocalAndSnap) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal v(c, 16);
    GuestLocal m(c, Matrix4::kSize);
    GuestLocal w(c, 16);
    guest_fill32(v.addr(), 0, 4);
    c.icall_this(site(1), guest_addr::GameObject_ApplyModelOffset, self, v.addr(), 0u);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    c.icall_this(site(2), guest_addr::BuildRotationMatrix, m.addr(), scene + SceneNode::kRotation, 4u);
    c.icall_std(site(3), guest_addr::Xgx_VectorTransform, w.addr(), v.addr(), m.addr());
    c.icall_this(site(4), guest_addr::SceneObject_Translate, scene, w.addr());
  }
  c.ret(0);
}

// The release jump: MemFree with the caller's stack argument and return.
GUEST_FUNCTION(0x610C0, MemFreeJump) {
  c.ijump(guest_addr::MemFree);
}
