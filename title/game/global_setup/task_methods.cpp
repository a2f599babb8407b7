// Small methods of the front end's task classes: forwarders to TaskNode routines (tail calls on
// the caller's frame, so the callee's arguments, pops and result are the caller's), state tests
// and setters, the class descriptor queries, a rectangle setter and the conversions between two
// coordinate spaces that differ by an integer origin.
#include "title/game/global_setup/task_methods.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"

GUEST_FUNCTION(0x11390, TaskNode_UpdateForward) { c.ijump(guest_addr::TaskNode_Update22950); }
GUEST_FUNCTION(0x113C0, TaskNode_StepRampForward) { c.ijump(guest_addr::TaskNode_BeginOpen); }
GUEST_FUNCTION(0x113D0, TaskNode_SetFlag8At100Forward) {
  c.ijump(guest_addr::TaskNode_GrantState3);
}
GUEST_FUNCTION(0x11400, TaskNode_ReleaseAssetForward) {
  c.ijump(guest_addr::TaskNode_ReleaseAsset);
}
GUEST_FUNCTION(0x114C0, TaskNode_BroadcastSlot4Forward) {
  c.ijump(guest_addr::TaskNode_BroadcastSlot4);
}

// A tail jump through virtual slot 3 of this.
GUEST_FUNCTION(0x11830, CallVirtualSlot3) { c.ijump(ld32(ld32(c.g_ecx) + 4 * TaskSlots::kSlot3)); }

// EAX = 1 when the task is in its initial state with a non-zero second state word.
GUEST_FUNCTION(0x11580, TaskNode_IsState4WithField92) {
  uint32_t self = c.g_ecx;
  c.g_eax = (lds32(self + TaskNode::kState) == TaskNode::kStateInitial &&
             ld32(self + TaskNode::kState2) != 0)
                ? 1u
                : 0u;
  c.ret(0);
}

// +92 = 2; EAX = 1.
GUEST_FUNCTION(0x11AB0, TaskNode_SetField92To2) {
  st32(c.g_ecx + TaskNode::kState2, 2);
  c.g_eax = 1;
  c.ret(0);
}

// (a): slot 22 with a when the task has finished; EAX = 0 either way.
GUEST_FUNCTION(0x11FE0, TaskNode_ForwardSlot22IfState3) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  if (lds32(self + TaskNode::kState) == TaskNode::kStateFinished) {
    c.vcall(site(1), self, TaskSlots::kSlot22, a);
  }
  c.g_eax = 0;
  c.ret(4);
}

// The asset step on two packages; EAX = the second step's result.
GUEST_FUNCTION(0x113E0, TaskNode_AssetStepTwoPackages) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_AssetStep, self, TaskSlots::kPackageA);
  c.icall_this(site(2), guest_addr::TaskNode_AssetStep, self, TaskSlots::kPackageB);
  c.ret(0);
}

// (p, q, r): *p = *q = 0; r is not used; EAX = 0.
GUEST_FUNCTION(0x12760, ClearTwoOutputs) {
  st32(c.arg(0), 0);
  st32(c.arg(1), 0);
  c.g_eax = 0;
  c.ret(12);
}

// Five words, returns at once.
GUEST_FUNCTION(0x11370, EmptyMethod5) { c.ret(20); }

// (x, y, w, h), each a 16-bit value in a stack word.
GUEST_FUNCTION(0x11550, Object_SetRect16) {
  uint32_t self = c.g_ecx;
  auto widen_signed = [](uint32_t word) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(word & 0xFFFF)));
  };
  st32(self + Rect16Object::kX, widen_signed(c.arg(0)));
  st32(self + Rect16Object::kY, widen_signed(c.arg(1)));
  st32(self + Rect16Object::kWidth, c.arg(2) & 0xFFFF);
  st32(self + Rect16Object::kHeight, c.arg(3) & 0xFFFF);
  c.ret(16);
}

// Virtual slot 0 of the task classes: EAX = the class's descriptor.
GUEST_FUNCTION(0x115A0, TaskClass_GetDescriptor_115A0) {
  c.g_eax = guest_data::ClassDescriptor_2F111C;
  c.ret(0);
}
GUEST_FUNCTION(0x116C0, TaskClass_GetDescriptor_116C0) {
  c.g_eax = guest_data::ClassDescriptor_2F1CB4;
  c.ret(0);
}
GUEST_FUNCTION(0x117A0, TaskClass_GetDescriptor_117A0) {
  c.g_eax = guest_data::PanelHolder_DefaultDescriptor;
  c.ret(0);
}
GUEST_FUNCTION(0x12750, TaskClass_GetDescriptor_12750) {
  c.g_eax = guest_data::ClassDescriptor_3361C4;
  c.ret(0);
}

namespace {

// One float component moved by an origin word on the x87: FILD origin, FADD/FSUBR component,
// FSTP out.
void origin_shift_f32(GuestContext& c, uint32_t out, uint32_t in, uint32_t origin, bool add) {
  c.fpush(static_cast<double>(lds32(origin)));
  double component = ldf32(in);
  c.st(0) = c.fprec(add ? c.st(0) + component : component - c.st(0));
  stf32(out, static_cast<float>(c.fpop()));
}

// (out, in): out = in moved by the origin, as a 4-vector (w = 0), a float pair or an integer
// pair; EAX = out.
void origin_convert(GuestContext& c, int floats, bool add) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t in = c.arg(1);
  if (floats == 0) {
    uint32_t ox = ld32(self + OriginObject::kOriginX);
    uint32_t oy = ld32(self + OriginObject::kOriginY);
    st32(out, add ? ld32(in) + ox : ld32(in) - ox);
    st32(out + Vec4::kY, add ? ld32(in + Vec4::kY) + oy : ld32(in + Vec4::kY) - oy);
  } else {
    if (floats == 4) st32(out + Vec4::kW, 0);
    origin_shift_f32(c, out + 0, in + 0, self + OriginObject::kOriginX, add);
    origin_shift_f32(c, out + 4, in + 4, self + OriginObject::kOriginY, add);
    if (floats == 4) {
      c.fpush(static_cast<double>(ldf32(in + Vec4::kZ)));  // FLD in.z / FSTP out.z
      stf32(out + Vec4::kZ, static_cast<float>(c.fpop()));
    }
  }
  c.g_eax = out;
  c.ret(8);
}

}  // namespace

GUEST_FUNCTION(0x11290, Origin_AddVec4) { origin_convert(c, 4, true); }
GUEST_FUNCTION(0x112C0, Origin_AddVec2) { origin_convert(c, 2, true); }
GUEST_FUNCTION(0x112E0, Origin_AddInt2) { origin_convert(c, 0, true); }
GUEST_FUNCTION(0x11300, Origin_SubVec4) { origin_convert(c, 4, false); }
GUEST_FUNCTION(0x11330, Origin_SubVec2) { origin_convert(c, 2, false); }
GUEST_FUNCTION(0x11350, Origin_SubInt2) { origin_convert(c, 0, false); }
