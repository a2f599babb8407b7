// The spinning path mover (the flyer class seen from its launchers: its per-frame update and its
// strike) and the animated launcher classes that send movers towards a point.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_2/entity_324e50.h"

namespace {

namespace AB = AnimBase2;
namespace EL = Entity324E50Layout;

namespace MoverLayout {
// The timer takes 12 bytes, ending where the next field starts at 1032.
inline constexpr uint32_t kTimer = 1020;      // CountdownTimer
inline constexpr uint32_t kWord1032 = 1032;
inline constexpr uint32_t kRotation = 1068;   // Vec4 copied into the scene object's block
// This is the y component of the vector at kRotation (1068 + 4), so changing the yaw changes the
// vector handed to the scene object.
inline constexpr uint32_t kYaw = 1072;
inline constexpr uint32_t kPath = 1084;
inline constexpr uint32_t kSize = 1088;
inline constexpr uint32_t kPathPoint = 12;    // Vec4 of the path record
inline constexpr uint32_t kPathFlags = 62;    // byte, bit 0 arrived
inline constexpr uint32_t kMotionBound = 228;
}  // namespace MoverLayout

namespace LauncherLayout {
// Offset 1504 is used by two unrelated classes: an owned pointer here, a timer in kTimer below.
// Pick the constant that belongs to the class at hand.
inline constexpr uint32_t kOwned = 1504;
inline constexpr uint32_t kOwnerTimer = 1508;   // CountdownTimer of AnimatedOwnerBase
// 1508 plus the 12 bytes of the timer gives 1520, just as 1504 plus 12 gives 1516 for the other
// class. A new field after the timer has to raise the size that is allocated.
inline constexpr uint32_t kOwnerSize = 1520;
inline constexpr uint32_t kTimer = 1504;        // CountdownTimer of TimerAnimObject
inline constexpr uint32_t kTimerSize = 1516;
}  // namespace LauncherLayout

namespace ML = MoverLayout;

constexpr float kMoverQueryStep = 0.3f;
constexpr float kMoverEmitterHalfWidth = 0.6f;
constexpr uint32_t kStrikeKind = 32;
constexpr uint32_t kSlotStrikeValue = 32;
constexpr uint32_t kSlotCharacterStrike = 121;
constexpr uint32_t kPresetVariant = 0x0300002Eu;
constexpr uint32_t kPresetType = 0x0100006Cu;
constexpr uint32_t kMoverKey41 = 0x41000075u;
constexpr uint32_t kMoverKey42 = 0x41000001u;
constexpr uint32_t kLauncherBroadcast = 0x020000BAu;
constexpr uint32_t kEventLaunch = 0x1600001Au;
constexpr uint32_t kEventBroadcastOn = 0x1600001Bu;

// Passes on the EAX that the finishing call leaves, so Update can return it as its own result.
uint32_t mover_finish(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Entity326540_Finish, self);
  return c.g_eax;
}

// Shared body of the factories: allocates, constructs if that worked, and returns the block, or 0
// when the allocation fails. It uses site(1) itself, so the construct callbacks number their calls
// from site(2).
template <class Construct>
void mover_create(GuestContext& c, GuestSite site, uint32_t size, Construct construct) {
  uint32_t eh = guest_eh_link(c, guest_addr::AnimGroupFactory_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // State 0 is set only once there is a block and before the constructor runs, so that an unwind
    // during construction finds the matching state.
    guest_eh_set_state(eh, 0);
    construct(block);
  }
  guest_eh_unlink(c, eh);
  // The construct callback may have overwritten EAX, so the block is put back.
  c.g_eax = block;
  c.ret(0);
}

// Leaves no time remaining and takes the current game clock as the reference, so the timer does
// not begin with whatever the memory held.
void mover_clock(uint32_t timer) {
  st32(timer + CountdownTimer::kRemaining, 0);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

// One frame of a mover. It answers 0xFFFFFFFF without a motion record or in state 1, 2 while it
// goes on or is in another nonzero state, and otherwise whatever the finishing call returned. The
// ending checks before the advance come first, so a mover that fails one is neither turned nor
// steered in that frame.
GUEST_FUNCTION(0x16BD10, SpinningPathMover_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Without a scene object there is no motion record either (the title reads through it).
  uint32_t motion = scene != 0 ? ld32(scene + SceneObject::kLinkB) : 0;
  auto done = [&](uint32_t v) {
    c.g_eax = v;
    c.ret(0);
  };
  if (motion == 0) return done(0xFFFFFFFFu);
  uint32_t state = ld32(self + PlacedObject2::kState);
  if (state == 1) return done(0xFFFFFFFFu);
  if (state != 0) return done(2);
  uint32_t path = ld32(self + ML::kPath);
  // The constructor leaves the path at 0, so a mover in state 0 that has been given no path ends
  // on its first update.
  if (path == 0) return done(mover_finish(c, site(1), self));
  // A motion bound above the small threshold also ends the mover; a value equal to it does not.
  if (ldf32(motion + ML::kMotionBound) > ldf32(guest_data::FloatTenThousandth)) return done(mover_finish(c, site(2), self));
  c.icall_this(site(3), guest_addr::CountdownTimer_Update, self + ML::kTimer);
  if (c.al() != 0) return done(mover_finish(c, site(4), self));
  c.icall_this(site(5), guest_addr::PathRecordD_Advance, path, kMoverQueryStep, 1u);
  // The sum is made in double, rounded by the current x87 precision and then stored as float. The
  // yaw is not wrapped here, so it keeps accumulating.
  stf32(self + ML::kYaw, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + ML::kYaw)) +
                                                    ldf32(guest_data::Float_315CB4))));
  // Comes after the yaw change so that the scene object receives this frame's rotation.
  c.icall_this(site(6), guest_addr::SceneObject_SetVector216, scene, self + ML::kRotation);
  {
    GuestLocal v(c, Vec4::kSize, 4);
    c.icall_this(site(7), guest_addr::MotionRecord_GetVector232, motion, v.addr());
    c.icall_this(site(8), guest_addr::Entity326540_PlaceEmitterPoints, self, kMoverEmitterHalfWidth, v.addr());
  }
  {
    GuestLocal d(c, Vec4::kSize, 4);
    // The scene pointer is read again from the object after the calls above, instead of reusing
    // the value from the start.
    uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    // Builds path point minus position, component by component with w included: point (3, 0, 4, 1)
    // and position (1, 0, 1, 1) give (2, 0, 3, 0).
    for (uint32_t k = 0; k < Vec4::kSize; k += 4)
      stf32(d.addr() + k, static_cast<float>(c.fprec(static_cast<double>(ldf32(path + ML::kPathPoint + k)) -
                                                     ldf32(pos + k))));
    c.icall_this(site(9), guest_addr::MotionRecord_SetFromVector, motion, d.addr());
  }
  // Tested last, so the frame of arrival still updates rotation, emitters and motion before the
  // mover ends.
  if ((ld8(path + ML::kPathFlags) & 1) != 0) return done(mover_finish(c, site(10), self));
  done(2);
}

// (hit): ends the mover and hits the active character with the mover's value.
GUEST_FUNCTION(0x16BED0, SpinningPathMover_Strike) {
  // The mover is finished before the hit is dealt, but its slot 32 is called afterwards, so the
  // object must still be usable once the finishing call returns.
  uint32_t self = c.g_ecx;
  uint32_t hit = c.arg(0);
  mover_finish(c, site(1), self);
  c.vcall(site(2), self, kSlotStrikeValue);
  // Saved at once, because the next call replaces EAX.
  uint32_t v = c.g_eax;
  c.vcall(site(3), ld32(guest_data::ActiveCharacter), kSlotCharacterStrike, kStrikeKind, 0u, 1u, hit, v, 0u);
  c.g_eax = 0;
  c.ret(4);
}

GUEST_FUNCTION(0x16BFD0, SpinningPathMover_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // Has to follow the base constructor, so that this class's table is the one left in the object.
  st32(self, guest_data::Entity326540_vtable);
  st32(self + PlacedObject2::kState, 0);
  mover_clock(self + ML::kTimer);
  st32(self + ML::kWord1032, 0);
  // Clears the four words of the rotation, yaw included, so spinning starts from zero.
  guest_fill32(self + ML::kRotation, 0, 4);
  st32(self + ML::kPath, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x16C1E0, SpinningPathMover_Create) {
  // The size, 1088, ends right after the path pointer at 1084.
  mover_create(c, site, ML::kSize, [&](uint32_t b) { c.call_this(site(2), SpinningPathMover_Construct, b); });
}
// Only forwards; the factory has already set EAX and done the return.
GUEST_FUNCTION(0x16C240, SpinningPathMover_CreateStub) { SpinningPathMover_Create(); }

GUEST_FUNCTION(0x16C030, PresetAnimObject_Create) {
  mover_create(c, site, AB::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, b);
    st32(b, guest_data::PresetAnimObject_vtable);
    // Both ids are written after the base constructor, so they replace anything it stored in these
    // fields.
    st32(b + GameObject::kModelVariantId, kPresetVariant);
    st32(b + GameObject::kModelTypeId, kPresetType);
  });
}
GUEST_FUNCTION(0x16C0B0, PresetAnimObject_CreateStub) { PresetAnimObject_Create(); }

GUEST_FUNCTION(0x16C250, OwnerAnimObject_Create) {
  mover_create(c, site, LauncherLayout::kOwnerSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, b);
    // The table is written twice, as nested constructors would do it: first the holder's, then,
    // once its fields are set, that of the final class, which is the one that stays.
    st32(b, guest_data::AnimatedChildHolder_vtable);
    mover_clock(b + LauncherLayout::kOwnerTimer);
    st32(b + LauncherLayout::kOwned, 0);
    st32(b, guest_data::OwnerAnimObject_vtable);
  });
}
GUEST_FUNCTION(0x16C2E0, OwnerAnimObject_CreateStub) { OwnerAnimObject_Create(); }

GUEST_FUNCTION(0x16C0D0, OwnerAnimObject_DeletingDestructor) {
  deleting_dtor(c, site, guest_addr::AnimatedChildHolder_DestructJump);
}

GUEST_FUNCTION(0x16C2F0, TimerAnimObject_Create) {
  mover_create(c, site, LauncherLayout::kTimerSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, b);
    st32(b, guest_data::TimerAnimObject_vtable);
    mover_clock(b + LauncherLayout::kTimer);
  });
}
GUEST_FUNCTION(0x16C370, TimerAnimObject_CreateStub) { TimerAnimObject_Create(); }

GUEST_FUNCTION(0x16BFC0, AnimGroup_GetDescriptorA) {
  c.g_eax = guest_data::AnimGroup_DescriptorA;
  c.ret(0);
}
GUEST_FUNCTION(0x16C0C0, AnimGroup_GetDescriptorB) {
  c.g_eax = guest_data::AnimGroup_DescriptorB;
  c.ret(0);
}
GUEST_FUNCTION(0x16C0F0, AnimGroup_GetDescriptorC) {
  c.g_eax = guest_data::AnimGroup_DescriptorC;
  c.ret(0);
}

// (target by value): a mover from the factory at the launcher, launched a unit above the target
// and linked behind the launcher in its group. EAX = the mover or 0.
GUEST_FUNCTION(0x16BF10, MoverLauncher_SpawnMover) {
  uint32_t self = c.g_ecx;
  // The target lies in the argument area of the stack, so raising its y below alters only this
  // call's copy, not the record it was taken from.
  uint32_t target = c.arg_addr(0);
  uint32_t obj;
  {
    GuestLocal p(c, Vec4::kSize, 4);
    guest_copy(p.addr(), ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition, Vec4::kSize);
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kMoverKey41, kMoverKey42,
                 p.addr(), 0u, 0u);
    obj = c.g_eax;
  }
  // If the factory gives nothing, the set-up and the linking are skipped and the caller gets 0.
  if (obj != 0) {
    stf32(target + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(target + Vec4::kY)) +
                                                        ldf32(guest_data::FloatOne))));
    // The four components go over as raw words, read after the raise, so y is already the higher
    // value.
    c.icall_this(site(2), guest_addr::Entity326540_Setup, obj, self, ld32(target + Vec4::kX), ld32(target + Vec4::kY),
                 ld32(target + Vec4::kZ), ld32(target + Vec4::kW));
    c.icall_this(site(3), guest_addr::ListNode_InsertAfterIfUnlinked, self + GameObject::kGroupLink,
                 obj + GameObject::kGroupLink);
  }
  c.g_eax = obj;
  c.ret(16);
}

// (record): launches on event 0x1600001A, broadcasts on 0x1600001B, and on the reach event
// restarts the hold timer or asks the reach test.
GUEST_FUNCTION(0x16C100, MoverLauncher_OnEvent) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  // The event is read again for each of the three tests, so a change made by a call in one branch
  // is seen by the next test.
  if (ld32(self + PlacedObject2::kEvent) == kEventLaunch) {
    c.call_this(site(1), MoverLauncher_SpawnMover, self, ld32(record + Vec4::kX), ld32(record + Vec4::kY),
                ld32(record + Vec4::kZ), ld32(record + Vec4::kW));
    // Sent after the spawn attempt, whether or not a mover was created, since the result is not
    // looked at. Event 0x1600001B sends the same id with 1 instead of 0.
    c.icall_this(site(2), guest_addr::SceneObject_BroadcastSlot19, ld32(self + RegisteredObject::kSceneObject),
                 kLauncherBroadcast, 0u);
  }
  if (ld32(self + PlacedObject2::kEvent) == kEventBroadcastOn)
    c.icall_this(site(3), guest_addr::SceneObject_BroadcastSlot19, ld32(self + RegisteredObject::kSceneObject),
                 kLauncherBroadcast, 1u);
  if (ld32(self + PlacedObject2::kEvent) == kEventReach) {
    // Any duration other than zero takes the timer path, a negative one included.
    if (ldf32(self + AB::kHoldDuration) != ldf32(guest_data::FloatZero)) {
      // The duration is copied as a raw word, and the clock is set with it so that the hold counts
      // from now.
      st32(self + AB::kHoldTimer + CountdownTimer::kRemaining, ld32(self + AB::kHoldDuration));
      st32(self + AB::kHoldTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      c.vcall(site(4), self, EL::kSlotMode, EL::kModeValue);
    } else {
      c.vcall(site(5), self, 177, record, 1.0f);
      // The comparison is unsigned: answers 0 and 1 switch the mode, while 2 and above, 0xFFFFFFFF
      // among them, leave it alone.
      if (c.g_eax < 2) c.vcall(site(6), self, EL::kSlotMode, EL::kModeValue);
    }
  }
  c.ret(4);
}
