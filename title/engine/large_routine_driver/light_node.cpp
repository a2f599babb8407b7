// The light node of the scene graph: it holds one record of the light pool and, at every light
// traversal, writes its world position, its direction and (when its render parameters ask for
// it) its colour into that record.
#include "title/engine/large_routine_driver/light_node.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/engine_classes/light_pool.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kLightLanes[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

// The attached record back to the pool: free, changed, detached.
void release_record(uint32_t node) {
  uint32_t record = ld32(node + LightNode::kRecord);
  if (record == 0) return;
  st8(record + LightRecord::kInUse, 0);
  st8(record + LightRecord::kChanged, 1);
  st32(node + LightNode::kRecord, 0);
}

}  // namespace

GUEST_FUNCTION(0x2509F0, LightNode_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RateNode_ctor, self);
  st32(self, guest_data::LightNode_vtable);
  st32(self + LightNode::kRecord, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x250A10, LightNode_GetType) {
  c.g_eax = guest_data::LightNode_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x250A20, LightNode_GetSecondDescriptor) {
  c.g_eax = guest_data::LightNode_SecondDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x250A30, LightNode_GetSize) {
  c.g_eax = LightNode::kSize;
  c.ret(0);
}

// (node, record): the old record released, the new one attached with its direction; EAX = record.
GUEST_FUNCTION(0x250A40, LightNode_AttachLight) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  release_record(self);
  st32(self + LightNode::kRecord, record);
  guest_copy(self + LightNode::kDirection, record + LightRecord::kPosition, 16);
  c.g_eax = record;
  c.ret(4);
}

// (record, v): the position copied and the record marked changed when any component moved by at
// least the threshold.
GUEST_FUNCTION(0x250AA0, LightRecord_SetPositionIfMoved) {
  uint32_t record = c.g_ecx;
  uint32_t v = c.arg(0);
  const double eps = ldf32(guest_data::FloatThousandth);
  for (uint32_t lane : kLightLanes) {
    // The difference and its magnitude stay on the x87 stack for the compare: never stored.
    const double d =
        std::fabs(c.fprec(static_cast<double>(ldf32(v + lane)) - ldf32(record + LightRecord::kPoint + lane)));
    if (d >= eps) {
      guest_copy(record + LightRecord::kPoint, v, 16);
      st8(record + LightRecord::kChanged, 1);
      break;
    }
  }
  c.ret(4);
}

GUEST_FUNCTION(0x250B40, LightNode_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, LightNode::kSize, 0u);
  uint32_t p = c.g_eax;
  if (p != 0) {
    c.icall_this(site(2), guest_addr::RateNode_ctor, p);
    st32(p, guest_data::LightNode_vtable);
    st32(p + LightNode::kRecord, 0);
  }
  c.g_eax = p;
  c.ret(0);
}

// (node, parent matrix, params, traversal flags): slot 5, the scene traversal step.
GUEST_FUNCTION(0x250B80, LightNode_Traverse) {
  uint32_t self = c.g_ecx;
  uint32_t parent = c.arg(0), params = c.arg(1);
  uint32_t flags_arg = c.arg_addr(2);
  uint32_t result = 0;
  uint8_t mode = ld8(guest_data::VisitMode);
  if ((mode & LightNode::kModeTransforms) != 0) {
    c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, parent, flags_arg);
  }
  if ((ld8(guest_data::VisitMode) & LightNode::kModeLights) != 0) {
    if (ld8(guest_data::AuxPassFlag) != 0) {
      c.g_eax = 0;
      c.ret(12);
      return;
    }
    uint32_t record = ld32(self + LightNode::kRecord);
    if (record != 0) {
      c.call_this(site(2), LightRecord_SetPositionIfMoved, record,
                   self + SceneNode::kWorld + Matrix4::kTranslation);
      if (ld8(record + LightRecord::kHasPosition) != 0) {
        GuestLocal v(c, 16, 16), out(c, 16, 16);
        guest_copy(v.addr(), self + LightNode::kDirection, 12);
        st32(v + Vec4::kW, 0);
        c.icall_std(site(3), guest_addr::Xgx_VectorTransform, out.addr(), v.addr(), self + SceneNode::kWorld);
        guest_copy(record + LightRecord::kPosition, out.addr(), 16);
      }
      if ((ld8(self + SceneNode::kRenderFlags) & LightNode::kParamsColour) != 0) {
        GuestLocal local(c, RenderParams::kSize, 16);
        c.icall_cdecl(site(4), guest_addr::RenderParams_Combine, local.addr(), self + SceneNode::kParams, params);
        float max = ldf32(guest_data::FloatColourMax);
        uint32_t packed = 0;
        for (uint32_t i = 0; i < 4; ++i) {
          float v = ldf32(local + RenderParams::kColour + kLightLanes[i]);
          float clamped = v >= max ? max : (v <= 0.0f ? 0.0f : v);
          c.fpush(static_cast<double>(clamped));
          c.icall(site(5 + i), guest_addr::Crt_ftol);
          packed |= (c.g_eax & 0xFFu) << (8 * i);
        }
        st32(record + LightRecord::kPacked, packed);
        c.icall_this(site(9), guest_addr::LightRecord_UpdateColour, record);
      }
    }
    result = 1;
  }
  uint32_t head = ld32(self + TreeNode::kChildHead);
  if (head != 0 && head - TreeNode::kListNode != 0) {
    c.icall_cdecl(site(10), guest_addr::ItemList_BroadcastSlot5Any, self + SceneNode::kWorld, params, ld32(flags_arg),
                  head - TreeNode::kListNode);
    result |= c.g_eax;
  }
  c.g_eax = result;
  c.ret(12);
}

// Slot 0: the record released, the RateNode destructor, freed on bit 0.
GUEST_FUNCTION(0x250E60, LightNode_Delete) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    st32(self, guest_data::LightNode_vtable);
    release_record(self);
    c.icall_this(site(1), guest_addr::RateNode_dtor, self);
  });
}
