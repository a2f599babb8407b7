// The two point-chain subclasses' own methods: refilling the points with multiples of the default
// vector, the deleting destructor, the model set-up and the update that holds the state at 2.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_7.h"

namespace {

namespace PC = PointChainFields;

}  // namespace

// Point i becomes (i + 1) times the default vector, built by repeated addition.
GUEST_FUNCTION(0x581B0, PointChain_RefillPoints) {
  uint32_t self = c.g_ecx;
  const uint32_t parts[] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};
  float step[4], run[4];
  for (int k = 0; k < 4; ++k) step[k] = run[k] = ldf32(guest_data::DefaultOrientation + parts[k]);
  uint32_t count = ld16(self + PC::kCount);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t point = self + PC::kPoints + i * Vec4::kSize;
    for (int k = 0; k < 4; ++k) {
      stf32(point + parts[k], run[k]);
      run[k] = run[k] + step[k];
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x582C0, PointChainObject_Delete) {
  deleting_dtor(c, site, guest_addr::ForwardDestruct30fa20);
}

GUEST_FUNCTION(0x582F0, PointChain_SetupModel) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, PC::kModel, 0u, 0u, 0u,
                 1u);
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x58310, PointChain_UpdateHold) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::BeamEmitter_Update, self);
  st32(self + GameObject::kBehaviourState, 2);
  c.g_eax = 2;
  c.ret(0);
}

// thiscall (one word, not read), pops 4.
GUEST_FUNCTION(0x58330, PointChain_SetState1) {
  st32(c.g_ecx + GameObject::kBehaviourState, 1);
  c.ret(4);
}
