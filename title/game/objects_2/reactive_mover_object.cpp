// The reactive mover's creator, destructors and alarm. The creator and the destructor run inside
// the compiler's exception frame in the title; no document gives its handler, so the frame stays
// out.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/reactive_mover.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_world_entities_8.h"

namespace {
namespace R = ReactiveMoverObject;
}  // namespace

// EAX = the new object, or 0.
GUEST_FUNCTION(0x51000, ReactiveMover_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, R::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    // Stored after the base constructor has run, so that a vtable pointer the base puts at offset
    // 0 can't survive.
    st32(block, guest_data::ReactiveMoverObject_vtable);
    // A remaining time of 0 leaves the countdown run out from the start. The state word behind the
    // two sound words is not written here and keeps whatever the block held until setup clears it.
    st32(block + R::kAlarm + CountdownTimer::kRemaining, 0);
    st32(block + R::kAlarm + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    guest_fill32(block + R::kSounds, 0, 2);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x51090, ReactiveMover_Create_Entry51090, ReactiveMover_Create);

GUEST_FUNCTION(0x50E30, ReactiveMover_Destruct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + R::kSounds, 0u);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x50E10, ReactiveMover_DeletingDestructor) { deleting_dtor(c, site, ReactiveMover_Destruct); }

// (f32 duration), pops 4: shortens a running countdown, or releases at once below the lower limit.
GUEST_FUNCTION(0x4E890, ReactiveMover_StartAlarm) {
  uint32_t self = c.g_ecx;
  double t = c.arg_f32(0);
  // Written as a negated less-than so that a duration equal to the upper limit, or a NaN, also
  // leaves without touching anything.
  if (!(t < ldf32(guest_data::Float_2FE660))) return c.ret(4);
  if (t < ldf32(guest_data::FloatThousandth)) {
    // The subtraction is unsigned: state 3 less 4 wraps to 0xFFFFFFFF and is released, while 4 and
    // 5 give 0 and 1 and stay as they are.
    if (ld32(self + R::kState) - R::kStateRelease > 1) st32(self + R::kState, R::kStateRelease);
    return c.ret(4);
  }
  // Brings the countdown up to date before the comparison and leaves the remaining time on the x87
  // stack, which the pop below must take off. With 10 left and a duration of 4 it is cut to 4;
  // with 3 left it stays.
  c.icall_this(site(1), guest_addr::CountdownTimer_UpdateB, self + R::kAlarm);
  double r = c.fpop();
  if (r > t) {
    stf32(self + R::kBlinkBelow, static_cast<float>(t));
    stf32(self + R::kAlarm + CountdownTimer::kRemaining, static_cast<float>(t));
    st32(self + R::kAlarm + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.ret(4);
}

// Starts or shortens the alarm by the targets and other movers of the neighbour chain in reach,
// then by the active character.
GUEST_FUNCTION(0x4E910, ReactiveMover_ScanNeighbours) {
  namespace T = ZoneTuning;
  uint32_t self = c.g_ecx;
  uint32_t p = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  auto tuning = [](uint32_t f) { return static_cast<double>(ldf32(guest_data::ZoneTuningRecord + f)); };
  // Squared distance in x and z, height left out. Each step goes through the precision helpers and
  // the sum stays a double, because rounding it to a float could move a neighbour across the edge
  // of a radius.
  auto flat2 = [&](double ax, double az, uint32_t b) {
    double dx = c.fprec_sub(ax, ldf32(b + Vec4::kX));
    double dz = c.fprec_sub(az, ldf32(b + Vec4::kZ));
    return c.fprec_add(c.fprec_mul(dz, dz), c.fprec_mul(dx, dx));
  };
  auto alarm = [&](uint32_t ret, uint32_t field) {
    c.icall_this(ret, guest_addr::ReactiveMover_StartAlarm, self, ld32(guest_data::ZoneTuningRecord + field));
  };
  c.icall_std(site(1), guest_addr::ListNode_First, self + GameObject::kGroupLink);
  for (uint32_t node = c.g_eax; node != 0; node = ld32(node + ListNode::kNext)) {
    uint32_t other = ld32(node + ListNode::kOwner);
    if (other == 0 || other == self) continue;
    uint32_t op = ld32(other + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
    c.vcall(site(2), other, 0);
    if (class_chain_contains(c.g_eax, guest_data::GroupLeaderObject_TypeDescriptor)) {
      double d2 = flat2(ldf32(p + Vec4::kX), ldf32(p + Vec4::kZ), op);
      double r = tuning(T::kTargetRadius);
      if (d2 < c.fprec_mul(r, r)) alarm(site(3), T::kTargetAlarm);
      // This limit is compared with squared distances as it stands, unlike the radii, which are
      // multiplied by themselves first.
      double keep = ldf32(guest_data::Float_2FE664);
      if (d2 < keep) {
        uint32_t prev = self + R::kPrevPosition;
        // Measures from the mover's previous position to where the target is now, so the target is
        // told on entry and not on each scan spent inside. With a limit of 1 and a target at x
        // 0.5, moving from x -1 to 0 gives 2.25 before and 0.25 now: it is told.
        double e2 = flat2(ldf32(prev + Vec4::kX), ldf32(prev + Vec4::kZ), op);
        if (!(e2 < keep)) c.icall_this(site(4), guest_addr::GroupLeaderObject_NoteMemberInRange, other);
      }
      continue;
    }
    c.vcall(site(5), other, 0);
    if (class_chain_contains(c.g_eax, guest_data::ReactiveMoverObject_TypeDescriptor)) {
      double d2 = flat2(ldf32(p + Vec4::kX), ldf32(p + Vec4::kZ), op);
      double r = tuning(T::kMoverRadius);
      if (d2 < c.fprec_mul(r, r)) alarm(site(6), T::kMoverNearAlarm);
    }
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // Without an active character this large value stands in for the squared distance, so that the
  // radius test below fails with no branch of its own.
  double d2 = ldf32(guest_data::LargeDistanceSentinel);
  if (character != 0) {
    d2 = flat2(ldf32(p + Vec4::kX), ldf32(p + Vec4::kZ), ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition);
  }
  double r = tuning(T::kCharacterRadius);
  if (d2 < c.fprec_mul(r, r)) alarm(site(7), T::kCharacterAlarm);
  c.ret(0);
}
