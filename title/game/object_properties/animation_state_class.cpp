// The animation-state object's creator and class descriptor.
#include "runtime/core/guest.h"
#include "title/game/object_properties/animation_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_3.h"

namespace {

constexpr uint32_t kAsModelType = 852;
constexpr uint32_t kAsModelPackage = 856;
constexpr uint32_t kAsModelTypeId = 0x0300002E;
constexpr uint32_t kAsModelPackageId = 0x01000090;
constexpr uint32_t kAsOneBits = 0x3F800000u;  // 1.0

}  // namespace

GUEST_FUNCTION(0x802D0, AnimationStateObject_GetTypeDescriptor) {
  c.g_eax = guest_data::AnimationStateObject_TypeDescriptor;
  c.ret(0);
}

// EAX = a new animation-state object, or 0; built under the title's exception frame (the same
// unwind handler as the anchored object's creator).
GUEST_FUNCTION(0x802E0, AnimationStateObject_Create) {
  // Unwind state 0 covers the time between a successful allocation and the last field write, and
  // -1 ends it. If MemAlloc gives 0 the state is not touched, but the frame is still unlinked and
  // EAX returns 0.
  uint32_t eh = guest_eh_link(c, guest_addr::AnchoredObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, AnimationStateObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, block);
    // These writes must follow the base constructor, which may have left its own values in the
    // same words; the class's vtable and defaults have to win.
    st32(block, guest_data::AnimationStateObject_vtable);
    st32(block + kAsModelType, kAsModelTypeId);
    st32(block + kAsModelPackage, kAsModelPackageId);
    st32(block + AnimationStateObject::kBehaviour, 0);
    st32(block + AnimationStateObject::kScaleIn, kAsOneBits);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

// Create runs in the same guest context, so EAX and the guest return both come from it. A second
// ret here would pop the stack twice.
GUEST_FUNCTION(0x80380, AnimationStateObject_CreateAlias) {
  AnimationStateObject_Create();
}
