// Small methods of the subsystem's classes: the node set's phase advance, a burst-and-remove
// reaction, a constant answer, the class-descriptor getters and the bare node factory.
#include "title/game/float_objects/float_objects_shared.h"

namespace {

constexpr uint32_t kBurstEffect = 0x0400006A;

// phase -= frame time x rate, rounded to single precision.
void small_methods_advance(GuestContext& c, uint32_t phase, uint32_t rate) {
  double step = c.fprec(static_cast<double>(ldf32(guest_data::BaseOverFrameRate)) * static_cast<double>(ldf32(rate)));
  stf32(phase, static_cast<float>(c.fprec(static_cast<double>(ldf32(phase)) - step)));
}

}  // namespace

GUEST_FUNCTION(0x0E2820, LinkedNodeSet_AdvancePhases) {
  uint32_t self = c.g_ecx;
  small_methods_advance(c, self + LinkedNodeSet::kPhaseA3, guest_data::Float_315CBC);
  small_methods_advance(c, self + LinkedNodeSet::kPhaseB3, guest_data::FloatTwelfthPi);
  small_methods_advance(c, self + LinkedNodeSet::kPhaseA, guest_data::Float_31B9EC);
  small_methods_advance(c, self + LinkedNodeSet::kPhaseB, guest_data::Float_31B9E8);
  c.ret(0);
}

// (unused): a burst effect at the object's place, then the object asks to be destroyed. EAX = 1.
GUEST_FUNCTION(0x0E2E50, GameObject_BurstAndRemove) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  float_objects_spawn(c, site(1), kBurstEffect, scene + SceneObjectApi::kPosition, scene + SceneObjectApi::kRotation);
  c.icall_this(site(2), guest_addr::RegisteredObject_RequestDestroy, self);
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x0E2EF0, AnswerMinusOne) {
  c.g_eax = 0xFFFFFFFFu;
  c.ret(0);
}

GUEST_FUNCTION(0x0E30B0, ClassDescriptor_Get31B930) {
  c.g_eax = guest_data::ClassDescriptor_31B930;
  c.ret(0);
}

GUEST_FUNCTION(0x0E30C0, ClassDescriptor_Get31B960) {
  c.g_eax = guest_data::ClassDescriptor_31B960;
  c.ret(0);
}

GUEST_FUNCTION(0x0E9C40, ClassDescriptor_Get31B940) {
  c.g_eax = guest_data::ClassDescriptor_31B940;
  c.ret(0);
}

GUEST_FUNCTION(0x0E9C50, ClassDescriptor_Get31B950) {
  c.g_eax = guest_data::ClassDescriptor_31B950;
  c.ret(0);
}

// A 28-byte node linked to nothing whose payload is itself; EAX = the node, or 0.
GUEST_FUNCTION(0x0E6BB0, BareNode_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, LinkedNode::kBareSize, 0u);
  uint32_t node = c.g_eax;
  if (node != 0) {
    st32(node, guest_data::BareNode_vtable);
    st32(node + LinkedNode::kNext, 0);
    st32(node + LinkedNode::kPrevious, 0);
    st32(node + LinkedNode::kList, 0);
    st32(node + LinkedNode::kPayload, node);
    st32(node + LinkedNode::kModel, 0);
    st32(node + LinkedNode::kOwner, 0);
  }
  c.g_eax = node;
  c.ret(0);
}
