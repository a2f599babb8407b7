// A group of up to five objects of one factory key kept around their owner, found each time in
// the asset manager by key: topped up at random points near the owner, or all removed.
#include "title/game/float_objects/float_objects_shared.h"

namespace {

uint32_t keyed_group_next(GuestContext& c, uint32_t ret, uint32_t after) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, KeyedGroupOwner::kKey41,
               KeyedGroupOwner::kAnyKey42, after, 0u);
  return c.g_eax;
}

}  // namespace

// While the owner is in state 2 with a model set, creates members until there are five. EAX = 2.
GUEST_FUNCTION(0x0E2F00, KeyedGroup_Replenish) {
  uint32_t self = c.g_ecx;
  if (lds32(self + KeyedGroupOwner::kState) != KeyedGroupOwner::kActiveState ||
      ld32(self + RegisteredObject::kResourceNode) == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t count = 0;
  for (uint32_t m = keyed_group_next(c, site(1), 0); m != 0; m = keyed_group_next(c, site(1), m)) ++count;
  if (count <= KeyedGroupOwner::kMembers - 1) {
    GuestLocal pos(c, Vec4::kSize);
    double zero = static_cast<double>(ldf32(guest_data::FloatZero));
    for (uint32_t k = count; k < KeyedGroupOwner::kMembers; ++k) {
      double r = static_cast<float>(c.fprec_mul(float_objects_random(c, site(2)),
                                                static_cast<double>(ldf32(guest_data::FloatTen))));
      // The distance lives on across the second draw as a float; the angle goes straight to the
      // sine and cosine.
      double a = c.fprec_mul(float_objects_random(c, site(3)), static_cast<double>(ldf32(guest_data::FloatTwoPi)));
      double sn = x87_step::fsin(c, a);
      double cs = x87_step::fcos(c, a);
      double dx = c.fprec(static_cast<float>(c.fprec_mul(zero, cs)) +
                          static_cast<double>(static_cast<float>(c.fprec_mul(r, sn))));
      double dz = c.fprec(static_cast<float>(c.fprec_mul(r, cs)) -
                          static_cast<double>(static_cast<float>(c.fprec_mul(zero, sn))));
      uint32_t own = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
      stf32(pos.addr() + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(ldf32(own + Vec4::kX)) + static_cast<float>(dx))));
      st32(pos.addr() + Vec4::kY, ld32(own + Vec4::kY));
      stf32(pos.addr() + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(ldf32(own + Vec4::kZ)) + static_cast<float>(dz))));
      st32(pos.addr() + Vec4::kW, ld32(own + Vec4::kW));
      c.icall_this(site(4), guest_addr::RegisteredObject_CreateFromFactory, self, KeyedGroupOwner::kKey41,
                   KeyedGroupOwner::kAnyKey41, pos.addr(), 0u, 0u);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// Destroys every member, finding the next one before destroying the current. EAX = 2.
GUEST_FUNCTION(0x0E3060, KeyedGroup_RemoveAll) {
  uint32_t m = keyed_group_next(c, site(1), 0);
  while (m != 0) {
    uint32_t next = keyed_group_next(c, site(2), m);
    c.icall_this(site(3), guest_addr::RegisteredObject_RequestDestroy, m);
    m = next;
  }
  c.g_eax = 2;
  c.ret(0);
}
