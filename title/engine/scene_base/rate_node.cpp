// RateNode: construction and destruction, the rate and tick conversions against the title's tick
// rate, the class's small virtual methods, and the allocate-and-construct functions of the classes
// derived from it.
#include "title/engine/scene_base/rate_node.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/platform.h"

namespace {

// The stores after the SceneNode constructor, in the title's order.
void rate_node_fields(uint32_t self) {
  st32(self + RateNode::kRate, ld32(guest_data::FloatOne));
  st32(self, guest_data::RateNode_vtable);
  stf32(self + RateNode::kTicks, 0.0f);
  st8(self + RateNode::kPooled, 0);
}

// The tick rate on the x87: an unsigned word loaded as the guest does it.
double rate_node_tick_rate(const GuestContext& c) {
  return x87_step::fild_unsigned(c, ld32(guest_data::TickRate));
}

// The allocate-and-construct functions: the block, then the class constructor entered by a tail
// jump (its EAX is the result); EAX = 0 when the allocation fails.
void rate_node_new_derived(GuestContext& c, GuestSite site, uint32_t size, uint32_t ctor) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.ret(0);
    return;
  }
  c.g_ecx = block;
  c.ijump(ctor);
}

// The pooled flag must be clear when a node is destroyed: only RateNode_Release destroys pooled
// nodes, and it clears the flag first.
void rate_node_check_not_pooled(uint32_t self, uint32_t routine) {
  if (ld8(self + RateNode::kPooled) != 0) {
    title_precondition_stop("RateNode_dtor: a pooled node destroyed without RateNode_Release",
                            routine);
  }
}

}  // namespace

GUEST_FUNCTION(0x1E7410, Node33a340_New) {
  rate_node_new_derived(c, site, RateNodeClassSize::kSoundNode, guest_addr::SoundNode_Construct);
}

GUEST_FUNCTION(0x1E7430, Node33b270_New) {
  rate_node_new_derived(c, site, RateNodeClassSize::kLightNode, guest_addr::LightNode_ctor);
}

GUEST_FUNCTION(0x1E7450, Node33a1c8_New) {
  rate_node_new_derived(c, site, RateNodeClassSize::kModelItem, guest_addr::ModelItem_Construct);
}

GUEST_FUNCTION(0x1E8310, Node2f1418_New) {
  rate_node_new_derived(c, site, RateNodeClassSize::kPackageBase, guest_addr::PackageBase_ctor);
}

GUEST_FUNCTION(0x1E7470, RateNode_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SceneNode_ctor, self);
  rate_node_fields(self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1E74B0, RateNode_GetClass) {
  c.g_eax = guest_data::RateNode_ClassDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x1E74C0, RateNode_GetTypeRecord) {
  c.g_eax = guest_data::RateNode_TypeRecord;
  c.ret(0);
}

GUEST_FUNCTION(0x1E74D0, RateNode_GetSize) {
  c.g_eax = RateNode::kSize;
  c.ret(0);
}

// (a, b); pops 8; AL = 1.
GUEST_FUNCTION(0x1E74E0, RateNode_TrueStub) {
  c.set_al(1);
  c.ret(8);
}

// (a, b, c); pops 12; AL = 0.
GUEST_FUNCTION(0x1E74F0, RateNode_FalseStub) {
  c.set_al(0);
  c.ret(12);
}

// (a, b, c); pops 12.
GUEST_FUNCTION(0x1E7500, RateNode_NoOpStub) { c.ret(12); }

// The SceneNode destructor follows by a tail jump.
GUEST_FUNCTION(0x1E7510, RateNode_dtor) {
  uint32_t self = c.g_ecx;
  rate_node_check_not_pooled(self, site.entry);
  st32(self, guest_data::RateNode_vtable);
  c.ijump(guest_addr::SceneNode_dtor);
}

// (value); pops 4; ECX kept: +248 = value / tick rate.
GUEST_FUNCTION(0x1E7810, RateNode_SetRate) {
  uint32_t self = c.g_ecx;
  double rate = rate_node_tick_rate(c);
  stf32(self + RateNode::kRate,
        static_cast<float>(c.fprec_div(static_cast<double>(c.arg_f32(0)), rate)));
  c.ret(4);
}

// ST0 = +248 x tick rate; ECX kept.
GUEST_FUNCTION(0x1E7840, RateNode_GetRate) {
  double rate = rate_node_tick_rate(c);
  c.fpush(c.fprec_mul(static_cast<double>(ldf32(c.g_ecx + RateNode::kRate)), rate));
  c.ret(0);
}

// (value); pops 4; ECX kept: +252 = value x tick rate.
GUEST_FUNCTION(0x1E7860, RateNode_SetTicks) {
  uint32_t self = c.g_ecx;
  double rate = rate_node_tick_rate(c);
  stf32(self + RateNode::kTicks,
        static_cast<float>(c.fprec_mul(static_cast<double>(c.arg_f32(0)), rate)));
  c.ret(4);
}

// ST0 = +252 / tick rate; ECX kept.
GUEST_FUNCTION(0x1E7890, RateNode_GetTicks) {
  double rate = rate_node_tick_rate(c);
  c.fpush(c.fprec_div(static_cast<double>(ldf32(c.g_ecx + RateNode::kTicks)), rate));
  c.ret(0);
}

// Slot 8 of this object on the caller's arguments and return address.
GUEST_FUNCTION(0x1E78B0, RateNode_ForwardToSlot8) {
  c.ijump(ld32(ld32(c.g_ecx) + 4 * RateNode::kSlotForward));
}

// (matrix, params, extra); pops 12; EAX = 0: the world update, its change word being the extra
// argument's own stack slot.
GUEST_FUNCTION(0x1E78C0, RateNode_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t extra_slot = c.g_esp + 12;
  if ((ld8(guest_data::VisitMode) & 1) != 0) {
    c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, matrix, extra_slot);
  }
  c.g_eax = 0;
  c.ret(12);
}

// No this; EAX = a new node or 0.
GUEST_FUNCTION(0x1E7960, RateNode_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RateNode::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::SceneNode_ctor, self);
    rate_node_fields(self);
  }
  c.g_eax = self;
  c.ret(0);
}

// (flags); pops 4; EAX = this: the RateNode and SceneNode destructor steps, then MemFree of the
// object when bit 0 of flags is set.
GUEST_FUNCTION(0x1E79B0, RateNode_DeletingDtor) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    rate_node_check_not_pooled(self, site.entry);
    st32(self, guest_data::RateNode_vtable);
    c.icall_this(site(1), guest_addr::SceneNode_dtor, self);
  });
}
