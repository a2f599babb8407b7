// The creators of the subsystem's two game-object classes, with the entries the title's class
// tables hold. The title runs each constructor under its exception frame; no document gives that
// frame's handler, so the frame stays out (on the normal paths it has no effect).
#include "title/game/float_objects/float_objects_shared.h"

GUEST_FUNCTION(0x0EA350, PaddedGameObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PaddedGameObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::PaddedGameObject_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x0EA3C0, PaddedGameObject_CreateEntry) {
  PaddedGameObject_Create();  // a jump to the creator
}

GUEST_FUNCTION(0x0EA3D0, ZigzagPathObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ZigzagPathObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::ZigzagPathObject_vtable);
    uint32_t node = block + ZigzagPathObject::kNode;
    st32(node + LinkedNode::kNext, 0);
    st32(node + LinkedNode::kPrevious, 0);
    st32(node + LinkedNode::kList, 0);
    st32(node + LinkedNode::kModel, 0);
    st32(node + LinkedNode::kOwner, 0);
    st32(node + LinkedNode::kPayload, node);
    st32(node, guest_data::BareNode_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x0EA460, ZigzagPathObject_CreateEntry) {
  ZigzagPathObject_Create();  // a jump to the creator
}
