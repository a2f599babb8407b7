// The five-mode object: a spinner, a wheel of attachments, a vertical shuttle, a falling and
// re-appearing object, or (with no mode bit) a pusher of the active character driving a linked
// effect object. Its creator, set-up and per-frame update.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/lists/lists.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// Setup first sets mask 1 whatever the mode is, and its shuttle branch then replaces that with 3.
constexpr uint32_t kFiveGroupMask = 1;
constexpr uint32_t kFiveShuttleGroupMask = 3;
constexpr uint32_t kFiveFlags = 0x3F;
constexpr uint32_t kFiveSlotWheelStart = 37;
constexpr uint32_t kFiveSlotFalling = 40;
// Setup creates the falling object's extra attachment under this key, and Update finds it again by
// the same key to show or hide it, so both must use one value.
constexpr uint32_t kFiveAttachKey = 0x0200005F;
constexpr uint32_t kFiveAttachType = 0x0100000D;
constexpr uint32_t kFiveShuttleSound = 0x1AF0013F;
constexpr uint32_t kFiveSpawnReturn = 0x0400016A;
constexpr uint32_t kFiveSpawnFall = 0x0400006A;
// These are float bit patterns written with st32, so the words reach guest memory without passing
// through a float conversion.
constexpr uint32_t kFiveWheelStep = 0xBCA3D70Au;     // -0.02
constexpr uint32_t kFiveWheelRadius = 0x40466666u;   // 3.1
constexpr uint32_t kFiveWheelAngle = 0xC0733333u;    // -3.8
constexpr uint32_t kFiveLinkRate = 0x3B3295EAu;      // 0.002725
constexpr uint32_t kFiveSideAngle = 0xBFC90FDBu;     // -1.5707964
// Replaces a resource speed of exactly 0, before Setup divides by the base rate.
constexpr float kFiveSpinDefault = 4.0f;
// Replaces a shuttle pause of 0 or less, so that the shuttle does wait at the end of its stroke.
constexpr float kFivePauseDefault = 2.0f;
constexpr float kFiveShuttleCap = 0.2f;
constexpr float kFiveReturnCap = 1.0f;
constexpr float kFiveHomePause = 0.5f;
constexpr float kFiveFinishPause = 2.0f;
constexpr float kFiveInteractPause = 10.0f;
constexpr float kFiveAimPush = -4.0f;
// The falling object's tilt is kept in the state word: 1, 2 or 3 shifted left by 8 gives 0x100,
// 0x200 or 0x300, so the third choice tilts about both axes. The mask 0xF01 covers bits 8 to 11
// and bit 0, which are cleared before a new tilt is drawn.
constexpr uint32_t kFiveWobbleShift = 8;
constexpr uint32_t kFiveWobbleMask = 0xF01;
constexpr uint32_t kFiveWobbleA = 0x100;
constexpr uint32_t kFiveWobbleB = 0x200;
constexpr uint32_t kFiveWobbleNegative = 0x400;
constexpr uint16_t kFiveShownBit = 0x1;

// TICKS: the base rate word loaded as an unsigned integer (2^32 added under the precision
// control when it is negative as a signed word).
double five_ticks(GuestContext& c) {
  // The unsigned load matters from 0x80000000 up: that word must give 2147483648.0 and not a
  // negative rate.
  return x87_step::fild_unsigned(c, ld32(guest_data::BaseRate));
}

uint32_t five_state(uint32_t self) { return ld32(self + GameObject::kBehaviourState); }
// Replaces the whole word, so a caller that means to change one bit has to read the state and mask
// it first.
void five_set_state(uint32_t self, uint32_t v) { st32(self + GameObject::kBehaviourState, v); }

// The falling timer F(a, +1044): the constant times the scaled conversion of a and the
// truncated step.
float five_fall_time(GuestContext& c, uint32_t ret_ftol, uint32_t ret_scale, uint32_t self, uint32_t a) {
  // The step travels on the x87 stack: Crt_ftol takes it from there and leaves the truncated
  // integer in EAX, so a step of 2.9 becomes 2.
  c.fpush(static_cast<double>(ldf32(self + FiveModeObject::kStep)));
  c.icall(ret_ftol, guest_addr::Crt_ftol);
  uint32_t b = c.g_eax;
  c.icall_cdecl(ret_scale, guest_addr::FramesUntilCyclePoint, a, b);
  // The result comes back in ST0 and is popped at once to keep the x87 stack level. The product is
  // rounded to the current precision first and to float last.
  double v = c.fpop();
  return static_cast<float>(c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2F0A98)), v));
}

void five_restart(uint32_t self, float seconds) {
  // Seconds and clock are written as a pair; with the seconds alone, the timer would keep the
  // clock reading of its previous run.
  stf32(self + FiveModeObject::kTimer + CountdownTimer::kRemaining, seconds);
  st32(self + FiveModeObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// v = (0, 0, z, 0) turned by the rotation block rot (mode 4), into out.
void five_turn(GuestContext& c, uint32_t ret_matrix, uint32_t ret_transform, uint32_t rot, uint32_t x, uint32_t y,
               uint32_t z, uint32_t out) {
  // Both temporaries live on the guest stack, because the guest calls need guest addresses for
  // them, and they are given back when this scope ends.
  GuestLocal m(c, Matrix4::kSize);
  GuestLocal v(c, Vec4::kSize);
  c.icall_this(ret_matrix, guest_addr::BuildRotationMatrix, m.addr(), rot, kObjectInterfaceRotationMode);
  // x, y and z arrive as raw float bits, so a plain 0 from a caller is 0.0f. W stays 0, which
  // keeps a translation in the matrix out of the result.
  guest_fill32(v.addr(), 0, 4);
  st32(v + Vec4::kX, x);
  st32(v + Vec4::kY, y);
  st32(v + Vec4::kZ, z);
  c.icall_std(ret_transform, guest_addr::Xgx_VectorTransform, out, v.addr(), m.addr());
}

uint32_t five_neg_bits(float f) {
  float n = -f;
  uint32_t b;
  std::memcpy(&b, &n, 4);
  return b;
}

// Configures the linked object from the data table entry of the model item's key: the 0 that
// ends the configuration's arguments is pushed before the lookup's argument.
void five_configure_link(GuestContext& c, uint32_t ret_find, uint32_t ret_configure, uint32_t root, uint32_t key,
                         uint32_t linked) {
  c.push(0);
  c.icall_this(ret_find, guest_addr::DataTable20_FindEntryB, root, key);
  // The entry goes on top of the 0 pushed earlier, so the callee sees the entry first and the 0
  // second. ECX is loaded after the lookup, because that call needed it for root.
  c.push(c.g_eax);
  c.g_ecx = linked;
  c.icall(ret_configure, guest_addr::Cloth_BuildFromModel);
  st32(linked + LinkedEffectFields::kActive, 1);
  st32(linked + LinkedEffectFields::kRate, kFiveLinkRate);
}

}  // namespace

// No construction frame: no handler address is known for this creator's exception record.
GUEST_FUNCTION(0x67740, FiveModeObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, FiveModeObject::kSize, 0u);
  uint32_t self = c.g_eax;
  // A failed allocation skips construction, and the caller gets 0 in EAX.
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    // The vtable is written after the base constructor, so this class's table is the one that
    // stays in place.
    st32(self, guest_data::FiveModeObject_vtable);
    five_restart(self, 0.0f);
  }
  c.g_eax = self;
  c.ret(0);
}

// The forwarded function performs the guest return itself; a second ret here would pop the guest
// stack twice.
GUEST_FUNCTION(0x677C0, FiveModeObject_CreateStub) { FiveModeObject_Create(); }

// The mode from the placement, its models and its start; EAX = 2, or -1 without a scene object
// or resource.
GUEST_FUNCTION(0x66330, FiveModeObject_Setup) {
  // The object pointer is taken from ECX before the first guest call, since the calls below load
  // ECX with their own objects.
  uint32_t self = c.g_ecx;
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (rec == 0 || scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t flags = ld32(rec + FiveModeResource::kModeFlags);
  st32(self + FiveModeObject::kModeFlags, flags);
  // The mode bits are tested in a fixed order and the first match wins. The resource fields that
  // are copied, and what they mean, depend on the branch: kStep is a change of radius for the
  // wheel but a pause for the shuttle.
  if ((flags & FiveModeObject::kModeSpinner) != 0) {
    st32(self + FiveModeObject::kSpeed, ld32(rec + FiveModeResource::kSpeed));
    if (ldf32(self + FiveModeObject::kSpeed) == 0.0f) stf32(self + FiveModeObject::kSpeed, kFiveSpinDefault);
    // Turns the speed into an angle for one update: with a base rate of 60 the default 4.0 becomes
    // about 0.0667.
    stf32(self + FiveModeObject::kSpeed, static_cast<float>(c.fprec_div(
                                             static_cast<double>(ldf32(self + FiveModeObject::kSpeed)), five_ticks(c))));
  } else if ((flags & FiveModeObject::kModeWheel) != 0) {
    st32(self + FiveModeObject::kModelVariant, ld32(rec + FiveModeResource::kVariant));
    st32(self + FiveModeObject::kCount, ld32(rec + FiveModeResource::kCount));
    // The wheel takes its radius, step and angle from constants, not from the resource. The step
    // is negative, so once the radius is set moving it shrinks from 3.1.
    st32(self + FiveModeObject::kStep, kFiveWheelStep);
    st32(self + FiveModeObject::kDistance, kFiveWheelRadius);
    st32(scene + SceneObjectApi::kRotation + Vec4::kZ, kFiveWheelAngle);
    // The rotation was written directly, so the world transform is marked out of date; the other
    // direct writes to position and rotation pair with the same store.
    st8(scene + SceneObjectApi::kWorldValid, 0);
  } else if ((flags & FiveModeObject::kModeShuttle) != 0) {
    c.icall_this(site(1), guest_addr::Object_SaveModelTransform, self);
    st32(self + FiveModeObject::kDistance, ld32(rec + FiveModeResource::kDistance));
    st32(self + FiveModeObject::kStep, ld32(rec + FiveModeResource::kStep));
    stf32(self + FiveModeObject::kSpeed, 0.0f);
    if (ldf32(self + FiveModeObject::kStep) <= 0.0f) stf32(self + FiveModeObject::kStep, kFivePauseDefault);
  } else if ((flags & FiveModeObject::kModeFalling) != 0) {
    c.icall_this(site(2), guest_addr::Object_SaveModelTransform, self);
    st32(self + FiveModeObject::kDistance, ld32(rec + FiveModeResource::kDistance));
    st32(self + FiveModeObject::kStep, ld32(rec + FiveModeResource::kStep));
    st32(self + FiveModeObject::kCount, ld32(rec + FiveModeResource::kCount));
    // The first wait is worked out from the count and step just stored, with the same helper that
    // Update uses after each fall.
    float t = five_fall_time(c, site(3), site(4), self, ld32(rec + FiveModeResource::kCount));
    five_restart(self, t);
  } else {
    st32(self + FiveModeObject::kModelVariant, ld32(rec + FiveModeResource::kVariant));
    st32(self + FiveModeObject::kDistance, ld32(rec + FiveModeResource::kDistance));
    st32(self + FiveModeObject::kStep, ld32(rec + FiveModeResource::kStep));
    st32(self + FiveModeObject::kCount, ld32(rec + FiveModeResource::kCount));
  }

  uint32_t kept = 0;
  if ((flags & FiveModeObject::kModeWheel) != 0) {
    uint32_t count = ld32(self + FiveModeObject::kCount);
    // The wheel gets one attachment for each count, with the same variant and type. A count of 0
    // attaches nothing and leaves kept at 0.
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t type = ld32(ld32(rec + FiveModeResource::kTypeRecord) + FiveModeResource::kTypeRecordModel);
      c.icall_this(site(5), guest_addr::GameObject_AttachModelResource, self, ld32(self + FiveModeObject::kModelVariant),
                   type, 0u, 0u, 0u);
      kept = c.g_eax;
      // The attach call can give back 0, so the flag is set only on a real attachment.
      if (kept != 0) st8(kept + FirstAttachment::kFlags, ld8(kept + FirstAttachment::kFlags) | 1u);
    }
  } else {
    c.icall_this(site(6), guest_addr::Object_CreateModelFromMember16, self);
    kept = c.g_eax;
  }
  five_set_state(self, 0);
  // The scene pointer is read again after the model calls, so the steps below work with the
  // object's current one.
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(7), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kFiveGroupMask);

  if ((flags & FiveModeObject::kModeSpinner) != 0) {
    c.icall_this(site(8), guest_addr::Random_Float, guest_data::GameRandomSeed);
    double r = c.fpop();
    // The random draw scales a full turn, so spinners do not all start at the same angle: a draw
    // of 0.25 gives about 1.5708, a quarter turn.
    stf32(scene + SceneObjectApi::kRotation + Vec4::kZ,
          static_cast<float>(c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatTwoPi)), r)));
    st8(scene + SceneObjectApi::kWorldValid, 0);
  } else if ((flags & FiveModeObject::kModeWheel) != 0) {
    if (scene != 0) c.icall_this(site(9), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kFiveGroupMask);
    // Runs after the attachments exist and the state has been cleared.
    c.vcall(site(10), self, kFiveSlotWheelStart, 0u, 0u);
  } else if ((flags & FiveModeObject::kModeShuttle) != 0) {
    if (scene != 0) {
      c.icall_this(site(11), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kFiveShuttleGroupMask);
    }
  } else if ((flags & FiveModeObject::kModeFalling) != 0) {
    c.icall_this(site(12), guest_addr::GameObject_SetFlags, self, kFiveFlags);
    c.icall_this(site(13), guest_addr::GameObject_EnsureAttachment, self, 1u, 0u, kFiveAttachKey, kFiveAttachType);
  } else {
    c.icall_this(site(14), guest_addr::GameObject_SetFlags, self, kFiveFlags);
    // Without a model there is no record to take the table from.
    uint32_t record = kept == 0 ? 0 : ld32(kept + FiveModeItem::kRecord);
    // The table root hangs off the model's record, so a missing model or record leaves both at 0.
    uint32_t root = record == 0 ? 0 : ld32(record + FiveModeItem::kRecordRoot);
    // The creator is a function pointer held in guest data and is read at the moment of the call;
    // the new object comes back in EAX.
    c.icall(site(15), ld32(guest_data::LinkedEffectCreator));
    uint32_t link = c.g_eax;
    c.icall_this(site(16), guest_addr::SceneObject_SetLink328, scene, link);
    c.icall_this(site(17), guest_addr::PackageRef_SetPackage, scene + ScenePackageRef::kRef, record);
    // The linked object is read back from the scene instead of reusing the creator's result, so
    // what gets configured is what the scene really holds.
    uint32_t linked = ld32(scene + SceneObject::kLinkB);
    // No linked object: nothing to configure (the title would configure through a null object).
    if (linked != 0 && kept != 0) {
      five_configure_link(c, site(18), site(19), root, ld32(kept + FiveModeItem::kKey), linked);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

namespace {

// Bit 0 of byte +16 of the first model attachment and of the attachment keyed 0x0200005F cleared.
void five_hide_attachments(GuestContext& c, uint32_t ret_first, uint32_t ret_find, uint32_t self, uint32_t scene) {
  c.icall_this(ret_first, guest_addr::Object_GetFirstModelAttachment, self);
  // EAX has to be saved before the second lookup overwrites it.
  uint32_t first = c.g_eax;
  c.icall_this(ret_find, guest_addr::SceneObject_FindAttachmentByKey, scene, kFiveAttachKey);
  uint32_t keyed = c.g_eax;
  // Either lookup may give 0. If both return the same attachment, clearing the bit twice does no
  // harm.
  for (uint32_t a : {first, keyed}) {
    if (a != 0) st8(a + FiveModeItem::kNodeFlags, ld8(a + FiveModeItem::kNodeFlags) & ~1u);
  }
}

// CountdownTimer_Update on the mode timer: true when it has run out.
bool five_timer_out(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CountdownTimer_Update, self + FiveModeObject::kTimer);
  // The answer is a byte in AL, so the upper bits of EAX are masked off before the test.
  return (c.g_eax & 0xFF) != 0;
}

}  // namespace

// One frame by mode (spinner, shuttle, wheel, falling object, pusher); EAX = 2, or -1 when the
// pusher has finished.
GUEST_FUNCTION(0x66640, FiveModeObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(self + FiveModeObject::kModeFlags);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t rot = scene + SceneObjectApi::kRotation;
  uint32_t yaddr = scene + SceneObjectApi::kPosition + Vec4::kY;
  uint32_t result = 2;
  auto small = [&]() { return static_cast<double>(ldf32(guest_data::FloatHundredth)); };
  // Reads guest memory on each use, so a test that follows a store sees the speed just written,
  // already rounded to float.
  auto speed = [&]() { return ldf32(self + FiveModeObject::kSpeed); };
  // Height changes go through here in the shuttle and falling modes, so the world transform is
  // marked out of date along with the store.
  auto set_y = [&](double y) {
    stf32(yaddr, static_cast<float>(y));
    st8(scene + SceneObjectApi::kWorldValid, 0);
  };
  if ((flags & FiveModeObject::kModeSpinner) != 0) {
    // The new angle is the sum of the old one and the speed, passed through WrapAngle, which hands
    // its result back in ST0.
    c.icall_cdecl(site(1), guest_addr::WrapAngle, ldf32(rot + Vec4::kZ) + speed());
    stf32(rot + Vec4::kZ, static_cast<float>(c.fpop()));
    st8(scene + SceneObjectApi::kWorldValid, 0);
  } else if ((flags & FiveModeObject::kModeShuttle) != 0) {
    // The shuttle moves only on frames where the timer is out, so the restarts further down act as
    // its pauses at the far end and at home.
    if (five_timer_out(c, site(2), self)) {
      double y0 = static_cast<double>(ldf32(self + GameObject::kHomePosition + Vec4::kY));
      bool down_first = (flags & FiveModeObject::kModeDownFirst) != 0;
      // The speed is set to 0 at both ends of the stroke, so a zero here marks the start of a new
      // leg and the sound is started for that leg.
      if (speed() == 0.0f) c.icall_cdecl(site(3), guest_addr::Sound_StartAtObject, kFiveShuttleSound, scene);
      // In this mode a clear kStatePushing bit means the outward leg and a set one the way back
      // home.
      if ((five_state(self) & FiveModeObject::kStatePushing) == 0) {
        float step = ldf32(guest_data::Float_2F7768);
        float cap = ldf32(guest_data::Float_2F61A0);
        // The speed is signed and builds up step by step, downwards or upwards, until it is held
        // at 0.2 in size.
        if (down_first) {
          stf32(self + FiveModeObject::kSpeed, speed() - step);
          if (speed() < ldf32(guest_data::Float_3090D8)) stf32(self + FiveModeObject::kSpeed, -kFiveShuttleCap);
        } else {
          stf32(self + FiveModeObject::kSpeed, speed() + step);
          if (speed() > cap) stf32(self + FiveModeObject::kSpeed, kFiveShuttleCap);
        }
        double y = static_cast<double>(ldf32(yaddr));
        // The finishing mark left by the previous return is dropped once the height, before this
        // frame's move, is at least the cap away from home on either side.
        if (y >= c.fprec(y0 + static_cast<double>(cap)) || y <= c.fprec(y0 - static_cast<double>(cap))) {
          five_set_state(self, five_state(self) & ~FiveModeObject::kStateFinishing);
        }
        set_y(c.fprec(y + static_cast<double>(speed())));
        // The height is read back after the store, so the end tests see the float in memory and
        // not the wider sum.
        y = static_cast<double>(ldf32(yaddr));
        double range = static_cast<double>(ldf32(self + FiveModeObject::kDistance));
        // Both limits lie a hundredth inside the range: with home at 10 and a distance of 3 they
        // are 12.99 and 7.01. They are tested whatever the direction, and the height is clamped to
        // the limit it reaches.
        double top = c.fprec(c.fprec(y0 + range) - small());
        double bottom = c.fprec(c.fprec(y0 - range) + small());
        bool at_end = false;
        if (y >= top) {
          set_y(top);
          at_end = true;
        } else if (y <= bottom) {
          set_y(bottom);
          at_end = true;
        }
        if (at_end) {
          five_set_state(self, five_state(self) | FiveModeObject::kStatePushing);
          // For the shuttle kStep is the pause at the far end, so it goes straight into the timer.
          st32(self + FiveModeObject::kTimer + CountdownTimer::kRemaining, ld32(self + FiveModeObject::kStep));
          st32(self + FiveModeObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
          stf32(self + FiveModeObject::kSpeed, 0.0f);
        }
      } else {
        // The way back has its own acceleration and a cap of 1.0, and its signs are the reverse of
        // the outward leg.
        float step = ldf32(guest_data::Float_2FCE58);
        if (!down_first) {
          stf32(self + FiveModeObject::kSpeed, speed() - step);
          if (speed() < ldf32(guest_data::FloatMinusOne)) stf32(self + FiveModeObject::kSpeed, -kFiveReturnCap);
        } else {
          stf32(self + FiveModeObject::kSpeed, speed() + step);
          if (speed() > ldf32(guest_data::FloatOne)) stf32(self + FiveModeObject::kSpeed, kFiveReturnCap);
        }
        five_set_state(self, five_state(self) | FiveModeObject::kStateReturning);
        set_y(c.fprec(static_cast<double>(ldf32(yaddr)) + static_cast<double>(speed())));
        double y = static_cast<double>(ldf32(yaddr));
        // A down-first shuttle comes home from below and the other kind from above, so the test
        // changes side: with home at 10 the first is home from 9.99 up, the second from 10.01
        // down.
        bool home = down_first ? y >= c.fprec(y0 - small()) : y <= c.fprec(y0 + small());
        if (home) {
          // Snapping to the saved height keeps rounding and overshoot from adding up over many
          // strokes.
          set_y(y0);
          // Clearing the pushing bit makes the next leg an outward one, after the half-second
          // pause set here.
          five_set_state(self, (five_state(self) & ~(FiveModeObject::kStatePushing | FiveModeObject::kStateReturning)) |
                                   FiveModeObject::kStateFinishing);
          five_restart(self, kFiveHomePause);
          stf32(self + FiveModeObject::kSpeed, 0.0f);
          c.icall_cdecl(site(4), guest_addr::SpawnTypedObjectAtObject, kFiveSpawnReturn, scene, 0u);
        }
      }
    }
  } else if ((flags & FiveModeObject::kModeWheel) != 0) {
    // Holds the angle of the current attachment around the wheel. It grows by a full turn divided
    // by the count, so four items stand at 0, 1.5708, 3.1416 and 4.7124.
    double a = 0.0;
    uint32_t node = ld32(scene + SceneObject::kAttachHead);
    uint32_t count = ld32(self + FiveModeObject::kCount);
    while (node != 0) {
      // The list links a node embedded in the attachment, so the item's start is found by
      // subtracting the node's offset.
      uint32_t item = node - AttachedItem::kNode;
      {
        // The inner scope frees both guest stack blocks before the next item, so the guest stack
        // does not grow with the list.
        GuestLocal angles(c, Vec4::kSize);
        GuestLocal out(c, Vec4::kSize);
        guest_fill32(angles.addr(), 0, 4);
        stf32(angles + Vec4::kZ, static_cast<float>(a));
        // Turns the vector (0, radius, 0) about Z by the item's angle, which places the item on
        // the rim.
        five_turn(c, site(5), site(6), angles.addr(), 0, ld32(self + FiveModeObject::kDistance), 0, out.addr());
        guest_copy(item + SceneObjectApi::kPosition, out.addr(), Vec4::kSize);
      }
      uint32_t irot = item + SceneObjectApi::kRotation;
      // The item's own turn follows the wheel's angle through a scale factor, then adds its place
      // on the rim and an eighth of a turn.
      double z = c.fprec(static_cast<double>(ldf32(rot + Vec4::kZ)) * static_cast<double>(ldf32(guest_data::Float_3090D4)));
      z = c.fprec(c.fprec(z + a) + static_cast<double>(ldf32(guest_data::FloatQuarterPi)));
      stf32(irot + Vec4::kX, 0.0f);
      stf32(irot + Vec4::kY, 0.0f);
      stf32(irot + Vec4::kZ, static_cast<float>(z));
      stf32(irot + Vec4::kW, 0.0f);
      st8(item + SceneObjectApi::kWorldValid, 0);
      double turn = ldf32(guest_data::FloatTwoPi);
      a = c.fprec_add(a, c.fprec_div(turn, x87_step::fild_unsigned(c, count)));  // count unsigned
      node = ld32(node + ListNode::kNext);
    }
    if ((five_state(self) & FiveModeObject::kStatePushing) != 0) {
      // The new radius is tested against its limits as the x87 holds it.
      double radius = ldf32(self + FiveModeObject::kDistance);
      double s = c.fprec_add(radius, ldf32(self + FiveModeObject::kStep));
      // A step that would reach or pass a limit is cut to the distance left. With a limit of 1.0,
      // a radius of 1.25 and a step of -0.5, the step becomes -0.25 and the radius lands on 1.0.
      // On the next frame the step is cut to 0 and the wheel rests there, with its state bit still
      // set.
      if (s <= ldf32(guest_data::Float_308ED0)) {
        stf32(self + FiveModeObject::kStep, static_cast<float>(c.fprec_sub(ldf32(guest_data::Float_308ED0), radius)));
      } else if (s >= ldf32(guest_data::Float_2F7754)) {
        stf32(self + FiveModeObject::kStep, static_cast<float>(c.fprec_sub(ldf32(guest_data::Float_2F7754), radius)));
      }
      // The step is loaded again so that a shortened one is used, as the float that was stored.
      double step = ldf32(self + FiveModeObject::kStep);
      stf32(self + FiveModeObject::kDistance, static_cast<float>(c.fprec_add(radius, step)));
      // The wheel turns by twice the radius step, so its turning stops together with the radius
      // change.
      stf32(rot + Vec4::kZ, static_cast<float>(c.fprec_add(ldf32(rot + Vec4::kZ), step + step)));
      st8(scene + SceneObjectApi::kWorldValid, 0);
    }
  } else if ((flags & FiveModeObject::kModeFalling) != 0) {
    uint32_t s = five_state(self);
    // Handled ahead of the rest test, so an object at rest can still be made to vanish. The
    // branches below go by the state as it was on entry, held in s.
    if ((s & FiveModeObject::kStateAfter) != 0) {
      c.icall_cdecl(site(7), guest_addr::SpawnTypedObjectAtObject, kFiveSpawnFall, scene, 0u);
      five_hide_attachments(c, site(8), site(9), self, scene);
      five_set_state(self, five_state(self) & ~FiveModeObject::kStateAfter);
    }
    if ((s & FiveModeObject::kStatePushing) != 0) {
      // at rest: nothing
    } else if ((s & FiveModeObject::kStateFinishing) != 0) {
      c.icall_this(site(10), guest_addr::SceneObject_FindAttachmentByKey, scene, kFiveAttachKey);
      uint32_t keyed = c.g_eax;
      // The virtual call is made only while the keyed attachment is present and still shown.
      if (keyed != 0 && (ld8(keyed + FiveModeItem::kNodeFlags) & 1u) != 0) c.vcall(site(11), self, kFiveSlotFalling);
      stf32(self + FiveModeObject::kSpeed, speed() + ldf32(guest_data::Float_2FCE70));
      double y0 = static_cast<double>(ldf32(self + GameObject::kHomePosition + Vec4::kY));
      double y = static_cast<double>(ldf32(yaddr));
      // The speed has just been raised, so this frame's fall already includes the gain.
      double fallen = c.fprec(y - static_cast<double>(speed()));
      double floor = c.fprec(y0 - static_cast<double>(ldf32(self + FiveModeObject::kDistance)));
      // Past the floor the new height is not stored: the object is hidden where it was last drawn
      // and waits for the timer to bring it back home.
      if (fallen < floor) {
        float t = five_fall_time(c, site(12), site(13), self, ld32(self + FiveModeObject::kCount));
        five_restart(self, t);
        five_set_state(self, five_state(self) & ~FiveModeObject::kStateFinishing);
        c.icall_cdecl(site(14), guest_addr::SpawnTypedObjectAtObject, kFiveSpawnFall, scene, 0u);
        five_hide_attachments(c, site(15), site(16), self, scene);
      } else {
        set_y(fallen);
        uint32_t st = five_state(self);
        // One sign bit serves both axes, so a tilt about X and Z together goes the same way on
        // both.
        double d = (st & kFiveWobbleNegative) != 0 ? -small() : small();
        if ((st & kFiveWobbleA) != 0) {
          stf32(rot + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(ldf32(rot + Vec4::kX)) + d)));
          st8(scene + SceneObjectApi::kWorldValid, 0);
        }
        if ((st & kFiveWobbleB) != 0) {
          stf32(rot + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(ldf32(rot + Vec4::kZ)) + d)));
          st8(scene + SceneObjectApi::kWorldValid, 0);
        }
      }
    } else if (five_timer_out(c, site(17), self)) {
      // Position and orientation are put back before the new fall begins, which also removes the
      // tilt built up during the last one.
      c.icall_this(site(18), guest_addr::SceneObject_SetPosition, scene, self + GameObject::kHomePosition);
      c.icall_this(site(19), guest_addr::SceneObject_SetVector216, scene, guest_data::DefaultOrientation);
      // The old tilt bits must go before the new ones are ORed in, or the choices of several falls
      // would pile up.
      five_set_state(self, (five_state(self) & ~kFiveWobbleMask) | FiveModeObject::kStateFinishing);
      c.icall_this(site(20), guest_addr::Random_Int, guest_data::GameRandomSeed);
      // A remainder of 1 gives 1 + 1 = 2, shifted to 0x200, so that fall tilts about Z alone.
      five_set_state(self, five_state(self) | ((1 + c.g_eax % 3) << kFiveWobbleShift));
      c.icall_this(site(21), guest_addr::Random_Int, guest_data::GameRandomSeed);
      // Remainders 6 to 9 choose the negative direction, four of the ten.
      if (c.g_eax % 10 > 5) five_set_state(self, five_state(self) | kFiveWobbleNegative);
      stf32(self + FiveModeObject::kSpeed, 0.0f);
      c.icall_this(site(22), guest_addr::Object_GetFirstModelAttachment, self);
      uint32_t first = c.g_eax;
      c.icall_this(site(23), guest_addr::SceneObject_FindAttachmentByKey, scene, kFiveAttachKey);
      uint32_t keyed = c.g_eax;
      for (uint32_t a : {first, keyed}) {
        if (a == 0) continue;
        // Sets the same bit 0 that five_hide_attachments clears with a byte write; in
        // little-endian memory the low byte of this 16-bit word is that byte.
        st16(a + FiveModeItem::kNodeFlags, ld16(a + FiveModeItem::kNodeFlags) | kFiveShownBit);
        st8(a + SceneObjectApi::kWorldValid, 0);
      }
    }
  } else {
    // The linked object may be missing, so its uses below are guarded while the character is still
    // pushed without it.
    uint32_t linked = ld32(scene + SceneObject::kLinkB);
    uint32_t character = ld32(guest_data::ActiveCharacter);
    {
      GuestLocal angles(c, Vec4::kSize);
      GuestLocal out(c, Vec4::kSize);
      if ((five_state(self) & FiveModeObject::kStatePushing) != 0) {
        // The quarter turn is taken off a copy, so the object itself does not turn.
        guest_copy(angles.addr(), rot, Vec4::kSize);
        stf32(angles + Vec4::kY, ldf32(rot + Vec4::kY) - ldf32(guest_data::FloatHalfPi));
        five_turn(c, site(24), site(25), angles.addr(), 0, 0, five_neg_bits(speed()), out.addr());
        c.icall_this(site(26), guest_addr::SceneObject_Translate, ld32(guest_data::ActiveCharacterSceneObject), out.addr());
        double div = c.fprec_mul(static_cast<double>(ldf32(self + FiveModeObject::kStep)), five_ticks(c));
        // Spreads the slow-down over kStep times the base rate: 2.5 over 2 x 60 takes off about
        // 0.0208 a frame. If the speed also starts at 2.5, it reaches 0 after about 120 frames.
        double drop = c.fprec(static_cast<double>(ldf32(self + FiveModeObject::kSlowDown)) / div);
        stf32(self + FiveModeObject::kSpeed, static_cast<float>(c.fprec(static_cast<double>(speed()) - drop)));
        // The last subtraction can overshoot, and a negative speed would pull the character the
        // other way.
        if (speed() < 0.0f) stf32(self + FiveModeObject::kSpeed, 0.0f);
        if (linked != 0) {
          // The block still holds the object's rotation, so it is cleared first: the grabbed part
          // moves along a fixed sideways angle, by the speed already reduced this frame.
          guest_fill32(angles.addr(), 0, 4);
          st32(angles + Vec4::kY, kFiveSideAngle);
          five_turn(c, site(27), site(28), angles.addr(), 0, 0, five_neg_bits(speed()), out.addr());
          c.icall_this(site(29), guest_addr::Cloth_MoveGrabbed, linked, out.addr());
        }
        if (five_timer_out(c, site(30), self)) {
          // The contact tests expect 1 in this argument when pushing starts; here 0 is passed as
          // it ends.
          c.icall_this(site(31), guest_addr::CharacterB_EnterState102Or103, character, 0u);
          five_set_state(self, (five_state(self) & ~FiveModeObject::kStatePushing) | FiveModeObject::kStateFinishing);
          five_restart(self, kFiveFinishPause);
          if (linked != 0) c.icall_this(site(32), guest_addr::Cloth_ReleaseGrab, linked);
        }
      }
      // The timer is advanced here only when the finishing bit is set, because && stops at a clear
      // bit. When it runs out, the result becomes -1 and the remaining steps are skipped.
      if ((five_state(self) & FiveModeObject::kStateFinishing) != 0 && five_timer_out(c, site(33), self)) {
        result = 0xFFFFFFFFu;
      } else {
        if ((five_state(self) & FiveModeObject::kStateAim) != 0) {
          if (linked != 0) {
            // Grab, pull and release happen within one frame, so the linked object gets a single
            // tug.
            c.icall_this(site(34), guest_addr::Cloth_GrabNearestParticle, linked, guest_data::DefaultOrientation);
            uint32_t char_scene = ld32(guest_data::ActiveCharacterSceneObject);
            five_turn(c, site(35), site(36), char_scene + SceneObjectApi::kRotation, 0, 0,
                      five_neg_bits(-kFiveAimPush), out.addr());
            c.icall_this(site(37), guest_addr::Cloth_MoveGrabbed, linked, out.addr());
            c.icall_this(site(38), guest_addr::Cloth_ReleaseGrab, linked);
          }
          // Cleared even without a linked object, so the request is used up on the frame that sees
          // it.
          five_set_state(self, five_state(self) & ~FiveModeObject::kStateAim);
        }
        uint32_t item = object_interface_model_item_of_scene(scene);
        // Without a model item the request bit stays set and is looked at again on the next frame.
        if ((five_state(self) & FiveModeObject::kStateInteract) != 0 && item != 0) {
          c.icall_this(site(39), guest_addr::CharacterB_EnterState102Or103, character, 0u);
          c.vcall(site(40), item, FiveModeItem::kSlotAccept, ld32(item + FiveModeItem::kRecord),
                  ld32(self + FiveModeObject::kModelVariant));
          // If the item does not accept, the interaction bit is left set and the call is made
          // again next frame.
          if ((c.g_eax & 0xFF) != 0) {
            five_restart(self, kFiveInteractPause);
            uint32_t record = ld32(item + FiveModeItem::kRecord);
            uint32_t root = record == 0 ? 0 : ld32(record + FiveModeItem::kRecordRoot);
            // The previous linked object is released before the creator is called for its
            // replacement.
            if (linked != 0) c.vcall(site(41), linked, LinkedEffectFields::kSlotRelease, 1u);
            c.icall(site(42), ld32(guest_data::LinkedEffectCreator));
            uint32_t link = c.g_eax;
            if (link != 0) {
              c.icall_this(site(43), guest_addr::SceneObject_SetLink328, scene, link);
              five_configure_link(c, site(44), site(45), root, ld32(item + FiveModeItem::kKey), link);
            }
            // Swapping the two bits keeps the interaction from running twice and starts the wait
            // on the 10.0 set above.
            five_set_state(self, (five_state(self) & ~FiveModeObject::kStateInteract) | FiveModeObject::kStateAfter);
          }
        }
        // The timer is shared with the push and finishing phases; in this phase its end reports -1
        // to the caller.
        if ((five_state(self) & FiveModeObject::kStateAfter) != 0 && five_timer_out(c, site(46), self)) {
          result = 0xFFFFFFFFu;
        }
      }
    }
  }
  c.g_eax = result;
  c.ret(0);
}
