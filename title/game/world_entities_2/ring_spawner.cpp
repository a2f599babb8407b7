// The ring spawner family: a placed entity that creates up to four members on a ring around itself
// (and at times one child), watches their behaviour states and completes when all have finished.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/world_entities_2/world_entities_2.h"

namespace {

namespace RS = RingSpawnerLayout;

// Keeps up to four member pointers, one child pointer and a word of done bits in the spawner's
// guest record. Setup takes variant key, member kind and count from the resource node, and
// rebuilds a ring that was already active. SpawnRing and SpawnRingByVariant share one geometry
// helper and call SpawnMember once per counted slot; it stores either a slot pointer or the child.
// Update polls the behaviour states, turns finished entries into done bits and marks the ring
// complete once no pointer is left. Setup applies those bits after a rebuild, so finished entries
// are released again.
constexpr float kRingRadius = 2.4f;
constexpr float kRingRadiusClose = 1.6f;
constexpr float kRingLift = 1.5f;
constexpr uint32_t kChildSpawnFlags = 0x10000;
constexpr uint32_t kChildSpawnMode = 2;
constexpr uint32_t kMemberMode = 3;

// The case bodies of the member dispatcher, by their offset in the routine.
constexpr uint32_t kMemberCases[] = {0x1E, 0x47, 0x70, 0x99, 0xC2, 0xEB};
constexpr uint32_t kMemberCaseFixedChild = 0x114;
constexpr uint32_t kMemberCaseNone = 0x246;
// The child cases lie at even steps, so the key follows from the offset alone: 0x1D6 is 0x182 + 3
// * 0x1C, hence key 0x4200004E + 3 = 0x42000051.
constexpr uint32_t kMemberChildCaseFirst = 0x182;
constexpr uint32_t kMemberChildCaseStride = 0x1C;
constexpr uint32_t kMemberChildCases = 7;
constexpr uint32_t kMemberChildKeyFirst = 0x4200004Eu;

// The case bodies of the variant ring's height switch.
constexpr uint32_t kVariantCaseRaised = 0x95;
constexpr uint32_t kVariantCaseLevel = 0x9D;
constexpr uint32_t kVariantCaseNone = 0x1A3;

// k must stay below kSlots: the word after the fourth slot is the child pointer.
uint32_t ring_member_slot(uint32_t self, uint32_t k) { return self + RS::kMembers + 4 * k; }

// The active character's position into the extra record's target point, when both exist.
void ring_copy_character_target(uint32_t extra) {
  // SpawnRing passes 0 as extra, so this test keeps the copy away from address 0x10. With no
  // active character a record from the variant ring keeps the member's own point as target.
  if (extra == 0 || ld32(guest_data::ActiveCharacter) == 0) return;
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  guest_copy(extra + RS::kExtraTarget, scene + SceneNode::kPosition, Vec4::kSize);
}

// The result leaves the x87 stack as a double and is not narrowed here; callers multiply it first
// and round to float when they store.
double ring_sin(GuestContext& c, float a) {
  c.fpush(static_cast<double>(a));
  x87_op_fsin(c);
  return c.fpop();
}

double ring_cos(GuestContext& c, float a) {
  c.fpush(static_cast<double>(a));
  x87_op_fcos(c);
  return c.fpop();
}

// The ring's geometry: the first angle, the centre and the radius.
struct RingGeometry {
  float theta;
  float cx;
  float cz;
  float radius;
};

// The centre lies h behind the object along theta0 and the first angle is theta0 plus half a turn.
// Members are placed by subtraction, so the first stands on the theta0 side: angle 0, z 20 and
// radius 2.4 give 20 - 2.4 * cos(pi) = 22.4. The helper uses call sites n and n + 1, which callers
// must keep free.
RingGeometry ring_geometry(GuestContext& c, GuestSite site, uint32_t n, uint32_t self, float theta0, float x,
                           float z) {
  float h = ldf32(guest_data::FloatZero);
  float r = kRingRadius;
  if (ld32(self + RS::kVariantKey) == RS::kVariantClose) {
    r = kRingRadiusClose;
    c.vcall(site(n), self, PlacedObject2::kSlotRingLiftA);
    // The first result is popped and cut to float before the second call; the second stays a
    // double in the subtraction. With 2.0, 0.5 and a constant of 0.25 the set-back h becomes 1.75.
    float a = static_cast<float>(c.fpop());
    c.vcall(site(n + 1), self, PlacedObject2::kSlotRingLiftB);
    double d = c.fprec_sub(static_cast<double>(a), c.fpop());
    h = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_31C758)) + d));
  }
  RingGeometry g{};
  // Product and difference are each rounded by the guest's precision setting, and the cast to
  // float comes last. An extra cast in between could change the low bits of the position.
  g.cx = static_cast<float>(
      c.fprec(static_cast<double>(x) - c.fprec_mul(static_cast<double>(h), ring_sin(c, theta0))));
  g.cz = static_cast<float>(
      c.fprec(static_cast<double>(z) - c.fprec_mul(static_cast<double>(h), ring_cos(c, theta0))));
  g.theta = static_cast<float>(c.fprec(static_cast<double>(theta0) + ldf32(guest_data::FloatPi)));
  g.radius = r;
  return g;
}

// Half of the rate is added to the base angle: base 0 with rate pi starts the ring at pi / 2.
float ring_first_angle(GuestContext& c, uint32_t self) {
  double a = c.fprec(static_cast<double>(ldf32(self + PlacedEntityFields::kAngleRate)) *
                     static_cast<double>(ldf32(guest_data::FloatHalf)));
  return static_cast<float>(c.fprec(a + static_cast<double>(ldf32(self + PlacedEntityFields::kBaseAngle))));
}

}  // namespace

// Releases the members and the child (their release bytes set), then the GameObject base.
GUEST_FUNCTION(0x164A10, RingSpawner323208_Destruct) {
  uint32_t self = c.g_ecx;
  // The class's own vtable goes back in first, as a C++ destructor does, so virtual calls during
  // teardown resolve to this class.
  st32(self, guest_data::RingSpawner323208_vtable);
  for (uint32_t k = 0; k < RS::kSlots; ++k) {
    uint32_t m = ld32(ring_member_slot(self, k));
    if (m != 0) {
      // The member is not freed here: its release byte is set and the spawner forgets it. The byte
      // must be written while m is still at hand.
      st8(m + RS::kMemberReleased, 1);
      st32(ring_member_slot(self, k), 0);
    }
  }
  uint32_t child = ld32(self + RS::kChild);
  if (child != 0) {
    st8(child + RS::kChildReleased, 1);
    st32(self + RS::kChild, 0);
  }
  // The base destructor expects the object in ecx. It is reached by a jump, so it returns straight
  // to this function's caller.
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_Destruct);
}

GUEST_FUNCTION(0x165350, RingSpawner323208_DeletingDestruct) { deleting_dtor(c, site, RingSpawner323208_Destruct); }

GUEST_FUNCTION(0x164A90, RingSpawner323208_GetTypeDescriptor) {
  c.g_eax = guest_data::RingSpawner323208_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x164AA0, RingSpawner323208_Serialize) {
  uint32_t self = c.g_ecx;
  // An object without a resource node adds nothing to the stream. Otherwise the flags go before
  // the done bits, and that order fixes the layout.
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.icall_std(site(1), guest_addr::GetBitStream);
    uint32_t stream = c.g_eax;
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, stream, RS::kSavedFlags, self + PlacedObject2::kFlags);
    c.icall_std(site(3), guest_addr::GetBitStream);
    c.icall_this(site(4), guest_addr::BitStream_SerializeBits16, c.g_eax, static_cast<uint32_t>(RS::kSavedDoneBits),
                 self + RS::kDoneBits);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x165370, RingSpawner323208_Update) {
  uint32_t self = c.g_ecx;
  // Completion is worked out afresh on each call, so the old flag is cleared first. The active
  // flag set here is what later makes Setup rebuild the ring.
  st32(self + PlacedObject2::kFlags,
       (ld32(self + PlacedObject2::kFlags) & ~PlacedObject2::kFlagComplete) | PlacedObject2::kFlagRingActive);
  if (ld32(self + RS::kVariantKey) == RS::kVariantClose)
    c.icall_this(site(1), guest_addr::PlacedEntity_UpdateDistanceFade, self);
  bool pending = false;
  for (uint32_t k = 0; k < RS::kSlots; ++k) {
    uint32_t m = ld32(ring_member_slot(self, k));
    if (m == 0) continue;
    // The compare is unsigned and strict: state 3 is still running, while 4 and 0xFFFFFFFF count
    // as finished.
    if (ld32(m + PlacedObject2::kState) <= RS::kMemberFinishedAbove) {
      pending = true;
    } else {
      // A finished member is dropped without setting its release byte. Its slot number becomes the
      // done bit, so slots 1 and 3 give 0x0A; an empty slot neither holds up completion nor sets a
      // bit.
      st32(ring_member_slot(self, k), 0);
      st16(self + RS::kDoneBits, static_cast<uint16_t>(ld16(self + RS::kDoneBits) | (1u << k)));
    }
  }
  uint32_t child = ld32(self + RS::kChild);
  // Unlike the members' limit this one is inclusive: a child in state 5 still runs, one in state 6
  // is finished.
  if (child != 0 && ld32(child + PlacedObject2::kState) >= RS::kChildFinishedFrom) {
    st16(self + RS::kDoneBits, static_cast<uint16_t>(ld16(self + RS::kDoneBits) | RS::kChildDone));
    st32(self + RS::kChild, 0);
  }
  uint32_t result = 2;
  // The child pointer is read again after the block above, so a child that finishes in this call
  // can complete the ring at once. A spawner with no members and no child completes on its first
  // update.
  if (!pending && ld32(self + RS::kChild) == 0) {
    st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | PlacedObject2::kFlagComplete);
    // The close variant goes to state 3 and still answers 2; the others answer 0xFFFFFFFF and
    // leave the state alone.
    if (ld32(self + RS::kVariantKey) == RS::kVariantClose) {
      st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | PlacedObject2::kFlagVariantDone);
      st32(self + PlacedObject2::kState, 3);
    } else {
      result = 0xFFFFFFFFu;
    }
  }
  c.g_eax = result;
  c.ret(0);
}

GUEST_FUNCTION(0x165DA0, RingSpawner323208_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + RS::kVariantKey, ld32(node + PlacedNode::kVariantKey));
    st32(self + RS::kMemberKind, ld32(node + PlacedNode::kMemberKind));
    // Just the low 16 bits count, so 0x10002 reads as 2. Zero is raised to 1 and 7 is cut to 4,
    // which keeps the ring loops inside the slots. Without a node the earlier values stay.
    uint16_t count = ld16(node + PlacedNode::kMemberCount);
    if (count == 0) count = 1;
    if (count > RS::kSlots) count = RS::kSlots;
    st16(self + RS::kMemberCount, count);
  }
  st32(self + PlacedObject2::kState, 0);
  uint32_t flags = ld32(self + PlacedObject2::kFlags);
  // Complete must be tested before active, because Update leaves both flags set on a finished
  // ring; the other order would spawn its members again.
  if ((flags & PlacedObject2::kFlagComplete) != 0) {
    st32(self + PlacedObject2::kState, 2);
  } else if ((flags & PlacedObject2::kFlagRingActive) != 0) {
    c.call_this(site(1), RingSpawner323208_SpawnRing, self);
    // SpawnRing fills the counted slots without looking at the done bits, so finished ones are
    // released only afterwards. With 0x05, slots 0 and 2 are let go and 1 and 3 stay.
    uint16_t done = ld16(self + RS::kDoneBits);
    for (uint32_t k = 0; k < RS::kSlots; ++k) {
      uint32_t m = ld32(ring_member_slot(self, k));
      if (m != 0 && (done & (1u << k)) != 0) {
        st8(m + RS::kMemberReleased, 1);
        st32(ring_member_slot(self, k), 0);
      }
    }
    uint32_t child = ld32(self + RS::kChild);
    if (child != 0 && (ld16(self + RS::kDoneBits) & RS::kChildDone) != 0) {
      st8(child + RS::kChildReleased, 1);
      st32(self + RS::kChild, 0);
    }
    st32(self + PlacedObject2::kState, 2);
  }
  // State 2 is reached by the completed and by the rebuilt ring alike, so both vanish here unless
  // the variant is the close one.
  if (ld32(self + PlacedObject2::kState) == 2 && ld32(self + RS::kVariantKey) != RS::kVariantClose)
    c.icall_this(site(2), guest_addr::PlacedEntity_Vanish, self, 0u);
  c.ret(0);
}

// (slot, x, y, z, w, extra): creates the member of the ring's kind at the point (the address of
// x); AL = 1 when the kind is handled.
GUEST_FUNCTION(0x1654C0, RingSpawner323208_SpawnMember) {
  uint32_t self = c.g_ecx;
  uint32_t slot = c.arg(0);
  // The four floats sit side by side among the arguments and serve as a vector in place. The
  // address holds only until this call returns.
  uint32_t point = c.arg_addr(1);
  uint32_t extra = c.arg(5);
  // The subtraction is unsigned, so a kind below the first wraps to a huge index and the single
  // bound check rejects both ends.
  uint32_t i = ld32(self + RS::kMemberKind) - RS::kFirstKind;
  if (i >= RS::kKindCount) {
    c.set_al(0);
    c.ret(24);
    return;
  }
  // The guest table holds code addresses; taking off the entry address gives the offset to
  // compare. Kind 0x52100002 has index 1, offset 0x47 and so the second creator.
  uint32_t target = ld32(guest_data::RingSpawner323208_SpawnMember_JumpTable + 4 * i);
  uint32_t offset = target - site.entry;
  // The order must match kMemberCases, since one index k picks both the case and the creator.
  static const uint32_t kCreators[] = {
      guest_addr::Pickup_CreateLaunched42000082, guest_addr::Pickup_CreateLaunched42000045,
      guest_addr::Pickup_CreateLaunched42000048, guest_addr::Pickup_CreateLaunched42000046,
      guest_addr::Pickup_CreateLaunched42000047, guest_addr::Pickup_CreateLaunched4200007C};
  for (uint32_t k = 0; k < 6; ++k) {
    if (offset != kMemberCases[k]) continue;
    c.icall_cdecl(site(1 + k), kCreators[k], point, 0u, kMemberMode, 0u, extra);
    // The result is stored even when it is 0, which empties the slot. AL is still 1, because it
    // reports that the kind is handled, not that a member exists.
    st32(ring_member_slot(self, slot), c.g_eax);
    c.set_al(1);
    c.ret(24);
    return;
  }
  if (offset == kMemberCaseFixedChild) {
    ring_copy_character_target(extra);
    c.icall_cdecl(site(7), guest_addr::CollectibleItem_SpawnFixed, point, kChildSpawnFlags, kChildSpawnMode, 0u, extra);
    uint32_t child = c.g_eax;
    if (child != 0) {
      st8(child + PlacedObject2::kMode848, ld8(child + PlacedObject2::kMode848) | RS::kChildMarkBit);
      st32(self + RS::kChild, child);
    }
    c.set_al(1);
    c.ret(24);
    return;
  }
  // The lower bound comes first so that the unsigned subtraction cannot wrap; then the offset must
  // be an exact step and one of the seven cases.
  if (offset >= kMemberChildCaseFirst && (offset - kMemberChildCaseFirst) % kMemberChildCaseStride == 0 &&
      (offset - kMemberChildCaseFirst) / kMemberChildCaseStride < kMemberChildCases) {
    uint32_t key = kMemberChildKeyFirst + (offset - kMemberChildCaseFirst) / kMemberChildCaseStride;
    c.call_this(site(8), RingSpawner323208_SpawnChild, self, point, key, extra);
    c.set_al(1);
    c.ret(24);
    return;
  }
  if (offset == kMemberCaseNone) {
    c.set_al(0);
    c.ret(24);
    return;
  }
  c.ijump(target, 24);
}

// (point, key42, extra): the keyed child at the point, marked and held at +1204.
GUEST_FUNCTION(0x164AE0, RingSpawner323208_SpawnChild) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t key = c.arg(1);
  uint32_t extra = c.arg(2);
  // The target has to be in the record before the spawn call, which receives the record by
  // address.
  ring_copy_character_target(extra);
  c.icall_cdecl(site(1), guest_addr::CollectibleItem_SpawnKeyed, point, kChildSpawnFlags, kChildSpawnMode, key, 0.0f,
                extra);
  uint32_t child = c.g_eax;
  // A failed spawn keeps the child already held; a successful one replaces the pointer.
  if (child != 0) {
    st8(child + PlacedObject2::kMode848, ld8(child + PlacedObject2::kMode848) | RS::kChildMarkBit);
    st32(self + RS::kChild, child);
  }
  c.ret(12);
}

// Re-creates a saved ring: one member per slot on the circle around the (set back) centre. The
// fourth word of each member position, which the title leaves as its stack holds it, is the
// object's own w.
GUEST_FUNCTION(0x165750, RingSpawner323208_SpawnRing) {
  uint32_t self = c.g_ecx;
  float theta0 = ring_first_angle(c, self);
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  float x = ldf32(pos + Vec4::kX);
  float y = ldf32(pos + Vec4::kY);
  float z = ldf32(pos + Vec4::kZ);
  float w = ldf32(pos + Vec4::kW);
  RingGeometry g = ring_geometry(c, site, 1, self, theta0, x, z);
  float theta = g.theta;
  // A count of 0 creates nothing. The members' AL is ignored, so a kind that is not handled just
  // leaves the slots as they were.
  for (int32_t i = 0; i < static_cast<int32_t>(ld16(self + RS::kMemberCount)); ++i) {
    float mx =
        static_cast<float>(c.fprec(static_cast<double>(g.cx) -
                                   c.fprec_mul(static_cast<double>(g.radius), ring_sin(c, theta))));
    float mz =
        static_cast<float>(c.fprec(static_cast<double>(g.cz) -
                                   c.fprec_mul(static_cast<double>(g.radius), ring_cos(c, theta))));
    c.call_this(site(3), RingSpawner323208_SpawnMember, self, static_cast<uint32_t>(i), mx, y, mz, w, 0u);
    // Steps are a quarter turn whatever the count, so three members leave a gap instead of
    // spreading out. The angle is cut to float at each step, and the rounding carries on to the
    // next member.
    theta = static_cast<float>(c.fprec(static_cast<double>(theta) + ldf32(guest_data::FloatHalfPi)));
  }
  c.ret(0);
}

// The ring of a member kind that the height switch handles, each member record raised by the
// kind's lift; AL = 0 for a kind it does not handle.
GUEST_FUNCTION(0x165EE0, RingSpawner323208_SpawnRingByVariant) {
  uint32_t self = c.g_ecx;
  float theta0 = ring_first_angle(c, self);
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  uint32_t k = ld32(self + RS::kMemberKind) - RS::kFirstKind;
  if (k >= RS::kKindCount) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // Two lookups: a byte per kind picks a case, and the case picks a code address. Refused kinds
  // return before the geometry is worked out, so the lift slots are not called for them.
  uint32_t index = ld8(guest_data::RingSpawner323208_SpawnRingByVariant_CaseIndex + k);
  uint32_t target = ld32(guest_data::RingSpawner323208_SpawnRingByVariant_JumpTable + 4 * index);
  uint32_t offset = target - site.entry;
  float dy;
  if (offset == kVariantCaseRaised) {
    dy = kRingLift;
  } else if (offset == kVariantCaseLevel) {
    dy = 0.0f;
  } else if (offset == kVariantCaseNone) {
    c.set_al(0);
    c.ret(0);
    return;
  } else {
    c.ijump(target);
    return;
  }
  {
    // The record is two vectors: the object's position, then the member's point at kExtraTarget.
    // All members get the same address and the second half is rewritten on each pass, so its
    // contents belong to one member only during that member's call.
    GuestLocal rec(c, 2 * Vec4::kSize, 4);
    guest_copy(rec.addr(), pos, Vec4::kSize);
    float x = ldf32(pos + Vec4::kX);
    float y = ldf32(pos + Vec4::kY);
    float z = ldf32(pos + Vec4::kZ);
    float w = ldf32(pos + Vec4::kW);
    RingGeometry g = ring_geometry(c, site, 1, self, theta0, x, z);
    float theta = g.theta;
    uint32_t member = rec.addr() + RS::kExtraTarget;
    for (int32_t i = 0; i < static_cast<int32_t>(ld16(self + RS::kMemberCount)); ++i) {
      stf32(member + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(g.cx) -
                                                          c.fprec_mul(static_cast<double>(g.radius),
                                                                      ring_sin(c, theta)))));
      // The lift goes into the record alone; the spawn point below keeps the object's y. At y 1.0
      // a raised member starts at 1.0 with 2.5 in its record.
      stf32(member + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(y) + static_cast<double>(dy))));
      stf32(member + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(g.cz) -
                                                          c.fprec_mul(static_cast<double>(g.radius),
                                                                      ring_cos(c, theta)))));
      stf32(member + Vec4::kW, w);
      c.call_this(site(3), RingSpawner323208_SpawnMember, self, static_cast<uint32_t>(i), ldf32(member + Vec4::kX), y,
                  ldf32(member + Vec4::kZ), w, rec.addr());
      theta = static_cast<float>(c.fprec(static_cast<double>(theta) + ldf32(guest_data::FloatHalfPi)));
    }
  }
  // AL is 1 for a handled kind even when the count is 0 and nothing was created.
  c.set_al(1);
  c.ret(0);
}
