// Small routines that game code all over the title calls directly: the vector rotation, two
// record vector setters, listener notifications in an object's name and the model-item allocator.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/mesh_item.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/platform.h"

// out = (v rotated by the rotation in the given mode), with w = 0. v and the rotation are the
// caller's copies on the stack, so out may be the caller's own vector. EAX = out.
GUEST_FUNCTION(0x39D30, RotateVector) {
  uint32_t out = c.arg(0);
  uint32_t v = c.arg_addr(1);
  uint32_t rotation = c.arg_addr(5);
  uint32_t mode = c.arg(9);
  {
    GuestLocal matrix(c, Matrix4::kSize, 16);
    GuestLocal t(c, Vec4::kSize, 16);
    c.icall_this(site(1), guest_addr::BuildRotationMatrix, matrix.addr(), rotation, mode);
    c.icall_std(site(2), guest_addr::Xgx_VectorTransform, t.addr(), v, matrix.addr());
    st32(out + Vec4::kX, ld32(t + Vec4::kX));
    st32(out + Vec4::kY, ld32(t + Vec4::kY));
    st32(out + Vec4::kZ, ld32(t + Vec4::kZ));
    st32(out + Vec4::kW, 0);
  }
  c.g_eax = out;
  c.ret(0);
}

// Four words by value into +76..+88, unchanged. EAX is left with the third word.
GUEST_FUNCTION(0x39C90, Record_SetVector76) {
  uint32_t self = c.g_ecx;
  st32(self + VectorRecord::kVector76 + Vec4::kX, c.arg(0));
  st32(self + VectorRecord::kVector76 + Vec4::kY, c.arg(1));
  st32(self + VectorRecord::kVector76 + Vec4::kZ, c.arg(2));
  st32(self + VectorRecord::kVector76 + Vec4::kW, c.arg(3));
  c.g_eax = c.arg(2);
  c.ret(16);
}

// The first word moves as a word; the other three go through the x87 unit (FLD / FSTP), which
// quietens a signalling NaN. EAX = the first word.
GUEST_FUNCTION(0x39C30, Record_SetVector120) {
  uint32_t self = c.g_ecx;
  uint32_t src = c.arg(0);
  uint32_t first = ld32(src + Vec4::kX);
  st32(self + VectorRecord::kVector120 + Vec4::kX, first);
  for (uint32_t part : {Vec4::kY, Vec4::kZ, Vec4::kW}) {
    stf32(self + VectorRecord::kVector120 + part, static_cast<float>(x87_load_f32(src + part)));
  }
  c.g_eax = first;
  c.ret(4);
}

GUEST_FUNCTION(0x39CB0, Object_NotifySlot) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0), b = c.arg(1);
  c.icall_this(site(1), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self,
               a, b);
  c.ret(8);
}

// The registry takes (object, value, message): the two words arrive here as (message, value).
GUEST_FUNCTION(0x39CD0, Object_NotifyAllAttachments) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0), b = c.arg(1);
  c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyAllAttachments,
               guest_data::ListenerRegistry, self, b, a);
  c.ret(8);
}

// The guest links an exception frame around the constructor call; its handler's address is not
// known here, so the frame is left out (it adds no behaviour).
GUEST_FUNCTION(0x39BD0, CreateModelItem) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, MeshItem::kSize, 0u);
  uint32_t item = c.g_eax;
  if (item != 0) {
    c.icall_this(site(2), guest_addr::MeshItem_ctor, item);
  } else {
    c.g_eax = 0;
  }
  c.ret(0);
}
