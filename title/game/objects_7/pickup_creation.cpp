// Pick-up creation: the simple and launched creators through the object factory, the launch
// along an arc, the save hook of the finished flag, and the creation by drop ID.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/pickup.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace Pick = PickupObject;

// The accepted IDs run from 0x5000000E to 0x50000024. Drops are made with the kCameraCull bit and
// in kStateRest.
constexpr uint32_t kDropFirst = 0x5000000Eu;
constexpr uint32_t kDropCount = 23;
constexpr uint32_t kDropFlags = 0x2000;
constexpr uint32_t kDropState = 3;

// Both kinds of creator go through here. The position is a guest address handed on to the factory,
// and the result is the new object or 0, which callers must test before writing to it.
uint32_t pickup_make(GuestContext& c, uint32_t ret, uint32_t key, uint32_t position) {
  c.icall_this(ret, guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, Pick::kFactoryKey41, key, position, 0u,
               0u);
  return c.g_eax;
}

// Guest arguments: position, flags, state, value. The flags are ORed in so that bits already set
// on the new object survive, while state and value are overwritten. When the factory gives 0
// nothing is written and 0 is returned.
void pickup_simple(GuestContext& c, GuestSite site, uint32_t key) {
  uint32_t obj = pickup_make(c, site(1), key, c.arg(0));
  if (obj != 0) {
    st32(obj + Pick::kFlags, ld32(obj + Pick::kFlags) | c.arg(1));
    st32(obj + Pick::kState, c.arg(2));
    st32(obj + Pick::kValue, c.arg(3));
  }
  c.g_eax = obj;
  c.ret(0);
}

// Takes the position, then flags, state, value and path, which Pickup_SetupLaunch stores. The
// object is kept in a local and put back in EAX at the end, because the setup call may change that
// register.
void pickup_launched(GuestContext& c, GuestSite site, uint32_t key) {
  uint32_t obj = pickup_make(c, site(1), key, c.arg(0));
  if (obj != 0) {
    c.icall_this(site(2), guest_addr::Pickup_SetupLaunch, obj, c.arg(1), c.arg(2), c.arg(3), c.arg(4));
  }
  c.g_eax = obj;
  c.ret(0);
}

// The title's square root with a floor: the zero constant for values below it.
double pickup_safe_root(GuestContext& c, double x) {
  // The comparison is also false for a NaN, which therefore yields the zero constant just as a
  // negative value does.
  double zero = ldf32(guest_data::FloatZero);
  return x >= zero ? c.fprec_sqrt(x) : zero;
}

}  // namespace

GUEST_FUNCTION(0x918F0, Pickup_Create42000034) { pickup_simple(c, site, 0x42000034u); }
GUEST_FUNCTION(0x91A00, Pickup_Create4200005E) { pickup_simple(c, site, 0x4200005Eu); }
GUEST_FUNCTION(0x91B90, Pickup_Create4200006B) { pickup_simple(c, site, 0x4200006Bu); }
GUEST_FUNCTION(0x91C10, Pickup_Create4200004B) { pickup_simple(c, site, 0x4200004Bu); }
GUEST_FUNCTION(0x91CE0, Pickup_Create4200006D) { pickup_simple(c, site, 0x4200006Du); }

// Pickup_CreateForDropId has no case for 4200007D; the other six launched kinds can be reached
// through its table.
GUEST_FUNCTION(0x91AD0, Pickup_CreateLaunched4200007D) { pickup_launched(c, site, 0x4200007Du); }
GUEST_FUNCTION(0x91DE0, Pickup_CreateLaunched42000045) { pickup_launched(c, site, 0x42000045u); }
GUEST_FUNCTION(0x91ED0, Pickup_CreateLaunched42000082) { pickup_launched(c, site, 0x42000082u); }
GUEST_FUNCTION(0x91FC0, Pickup_CreateLaunched42000046) { pickup_launched(c, site, 0x42000046u); }
GUEST_FUNCTION(0x920B0, Pickup_CreateLaunched42000047) { pickup_launched(c, site, 0x42000047u); }
GUEST_FUNCTION(0x921A0, Pickup_CreateLaunched42000048) { pickup_launched(c, site, 0x42000048u); }
GUEST_FUNCTION(0x92270, Pickup_CreateLaunched4200007C) { pickup_launched(c, site, 0x4200007Cu); }

// With a path, derives a flight that covers it in N frames; without one, only stores flags, state
// and value. With constants 0.5 and 0.01, a path of (3, 1, 4) gives h = 5, t = 1.118 per frame, N
// = 4.472, a fall of 0.2 and a vertical speed of (1 - 0.2) / 4.472 = 0.179.
GUEST_FUNCTION(0x91660, Pickup_SetupLaunch) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0), state = c.arg(1), value = c.arg(2), path = c.arg(3);
  if (path != 0) {
    GuestVec4 s{path + PickupLaunchPath::kStart}, e{path + PickupLaunchPath::kEnd};
    // The path difference stays on the x87 stack; only the results below are stored.
    double dx = c.fprec_sub(e.get(0), s.get(0));
    double dy = c.fprec_sub(e.get(1), s.get(1));
    double dz = c.fprec_sub(e.get(2), s.get(2));
    double h = pickup_safe_root(c, c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dz, dz)));
    // The speed grows with the square root of the distance, so a path four times as long takes
    // twice as many frames.
    double r = pickup_safe_root(c, h);
    double t = std::fabs(c.fprec_mul(r, ldf32(guest_data::Float_311A50)));
    if (t == ldf32(guest_data::FloatZero)) t = Pick::kMinSpeed;
    double n = c.fprec_div(h, t);
    stf32(self + Pick::kVelocity + Vec4::kW, 0.0f);
    // The vertical speed is chosen so that speed x N + fall equals dy. The multiplication order is
    // part of the result, since each step rounds to the current precision.
    double fall = c.fprec_mul(c.fprec_mul(n, n), ldf32(guest_data::Float_311A4C));
    stf32(self + Pick::kVelocity + Vec4::kY, static_cast<float>(c.fprec_div(c.fprec_sub(dy, fall), n)));
    double q = c.fprec_div(ldf32(guest_data::FloatOne), h);
    stf32(self + Pick::kVelocity + Vec4::kX, static_cast<float>(c.fprec_mul(c.fprec_mul(q, dx), t)));
    stf32(self + Pick::kVelocity + Vec4::kZ, static_cast<float>(c.fprec_mul(c.fprec_mul(q, dz), t)));
    stf32(self + Pick::kFlightTime, static_cast<float>(n));
    // A path requires the scene object to be attached already. It is moved to the start point, and
    // the valid byte is cleared after each write so that the old world transform is not taken as
    // current.
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    GuestVec4{scene + SceneNode::kPosition}.copy_from(s);
    st8(scene + SceneNode::kWorldValid, 0);
    GuestVec4{scene + SceneNode::kScale}.store({{Pick::kLaunchScale, Pick::kLaunchScale, Pick::kLaunchScale, 0.0f}});
    st8(scene + SceneNode::kWorldValid, 0);
    stf32(self + Pick::kGrowth, Pick::kLaunchScale);
    // Overrides the caller's state: a pick-up with a path begins in flight, while one without a
    // path keeps the state passed in.
    state = Pick::kStateFlight;
  }
  st32(self + Pick::kFlags, ld32(self + Pick::kFlags) | flags);
  st32(self + Pick::kState, state);
  st32(self + Pick::kValue, value);
  c.ret(16);
}

// Does nothing for an object without a resource node. The stream is taken from EAX straight after
// GetBitStream, and the mask limits the transfer to the finished bit of the flag word, whose
// address is passed.
GUEST_FUNCTION(0x91800, Pickup_SerializeFinished) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.icall(site(1), guest_addr::GetBitStream);
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, PickupFlags::kFinished, self + Pick::kFlags);
  }
  c.ret(0);
}

// AL = 1 when a creator was called for the drop ID, at the position given by value.
GUEST_FUNCTION(0x922B0, Pickup_CreateForDropId) {
  // The subtraction is unsigned, so one comparison rejects both sides: 0x5000000D wraps to
  // 0xFFFFFFFF and 0x50000025 gives 23.
  uint32_t d = c.arg(0) - kDropFirst;
  if (d >= kDropCount) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // The creators want a pointer, so they get the address of the vector in this call's own
  // arguments, valid only until the call returns.
  uint32_t position = c.arg_addr(1);
  // Two lookups: the byte for the ID selects a jump table entry, and that entry is matched against
  // the known offsets from the routine's start. Changing either table changes which creator an ID
  // gets.
  uint32_t b = ld8(guest_data::Pickup_CreateForDropId_CaseIndex + d);
  uint32_t target = ld32(guest_data::Pickup_CreateForDropId_JumpTable + 4 * b);
  uint32_t base = guest_addr::Pickup_CreateForDropId;
  struct DropCase {
    uint32_t offset, creator;
    bool launched;
  };
  const DropCase cases[] = {
      {0x20, guest_addr::Pickup_Create4200005E, false},          {0x39, guest_addr::Pickup_Create4200006B, false},
      {0x52, guest_addr::Pickup_Create4200004B, false},          {0x6B, guest_addr::Pickup_Create42000034, false},
      {0x84, guest_addr::Pickup_Create4200006D, false},          {0x9D, guest_addr::Pickup_CreateLaunched4200007C, true},
      {0xB8, guest_addr::Pickup_CreateLaunched42000045, true},   {0xD3, guest_addr::Pickup_CreateLaunched42000048, true},
      {0xEE, guest_addr::Pickup_CreateLaunched42000047, true},   {0x109, guest_addr::Pickup_CreateLaunched42000046, true},
      {0x124, guest_addr::Pickup_CreateLaunched42000082, true}};
  constexpr uint32_t kNoneOffset = 0x13F;
  // IDs inside the range may still have no creator; their entry leads here and gives AL = 0.
  if (target == base + kNoneOffset) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  for (const DropCase& k : cases) {
    if (target != base + k.offset) continue;
    if (k.launched) {
      // The last zero is the path, so Pickup_SetupLaunch takes its plain branch and the drop stays
      // in kStateRest where it was made, instead of flying.
      c.icall_cdecl(site(1), k.creator, position, kDropFlags, kDropState, 0u, 0u);
    } else {
      c.icall_cdecl(site(2), k.creator, position, kDropFlags, kDropState, 0u);
    }
    // Set without looking at the creator's result, so AL = 1 does not prove that an object exists.
    c.set_al(1);
    c.ret(0);
    return;
  }
  c.ijump(target);
}

