// The seeker's per-frame update: the goal of the frame (home, the target or the next point of
// its path), then the step of its current animation.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"

namespace {

// The table covers offsets 0 to 0xB9 from this id, and 0x09000027 + 0xB9 = 0x090000E0, so the walk
// animation is its last entry.
constexpr uint32_t kSeekUpFirstAnim = 0x09000027;
constexpr uint32_t kSeekUpLastCase = 0xB9;
// The six case bodies of the update's animation switch.
constexpr uint32_t kSeekUpBodyWait = 0x68A36;
constexpr uint32_t kSeekUpBodyTurn = 0x68AF3;
// The idle body has no branch in the update: an animation mapped to it gets only the goal choice,
// the counter and the virtual step.
constexpr uint32_t kSeekUpBodyIdle = 0x68B78;
constexpr uint32_t kSeekUpBodyWalk = 0x68BEA;
constexpr uint32_t kSeekUpBodyTake = 0x68D44;
constexpr uint32_t kSeekUpBodyEnd = 0x68DAE;
constexpr uint32_t kSeekUpAnimTake = 0x09000027;
constexpr uint32_t kSeekUpAnimIdle = 0x0900002A;
constexpr uint32_t kSeekUpAnimStop = 0x0900003B;
constexpr uint32_t kSeekUpAnimWalk = 0x090000E0;
constexpr uint32_t kSeekUpEventStart = 0x16000001;
constexpr uint32_t kSeekUpEventTake = 0x16000008;
constexpr uint32_t kSeekUpEventHome = 0x16000017;
constexpr uint32_t kSeekUpEventTurn = 0x16000018;
constexpr uint32_t kSeekUpEventEnd = 0x16000020;
constexpr uint32_t kSeekUpSpawn = 0x0400006A;
// Raw bit patterns of 1.0 and 10.0, because guest call arguments are passed as 32-bit words.
constexpr uint32_t kSeekUpOne = 0x3F800000u;
constexpr uint32_t kSeekUpTen = 0x41200000u;
constexpr uint32_t kSeekUpRateTurn = 0x3D4CCCCDu;   // 0.05
constexpr uint32_t kSeekUpRateWalk = 0x3D8F5C29u;   // 0.07
constexpr uint32_t kSeekUpTake = 100;
constexpr uint32_t kSeekUpReplanAfter = 5;
constexpr uint32_t kSeekUpSlotStep = 43;
constexpr uint32_t kSeekUpSlotPoint = 1;
constexpr float kSeekUpRetry = 3.0f;
constexpr float kSeekUpRest = 10.0f;

uint32_t seek_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Clears the mode bits and the pointer together. The walk step then steers to the frame's goal
// again, since it uses kTargetPoint only while kTargetPointer is nonzero. The other bits of the
// byte are kept.
void seek_no_target(uint32_t self) {
  st8(self + GameObject::kTargetModeFlags,
      static_cast<uint8_t>(ld8(self + GameObject::kTargetModeFlags) & ~SeekerObject::kTargetModeBits));
  st32(self + GameObject::kTargetPointer, 0);
}

// Writes both timer words, the seconds left and the clock value that goes with them. The clock is
// copied as a raw word, so its bits stay exact.
void seek_restart(uint32_t self, float seconds) {
  stf32(self + SeekerObject::kTimer + CountdownTimer::kRemaining, seconds);
  st32(self + SeekerObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// The point count of the path record's asset (0 when the record holds none).
int32_t seek_path_count(uint32_t path) {
  // A record without an item, or an item without an asset, counts as zero points, which makes the
  // end-of-path check in the update end the path at once.
  uint32_t item = ld32(path + AssetRefLocal::kItem);
  uint32_t asset = item == 0 ? 0 : ld32(item + AssetRefCacheItem::kAsset);
  return asset == 0 ? 0 : lds32(asset + PointListAsset::kCount);
}

}  // namespace

// EAX = 2, or -1 right after the final spawn.
GUEST_FUNCTION(0x687E0, SeekerObject_Update) {
  // The frame runs in a fixed order: choose the goal point p, react to a lost target, count the
  // frame and make the virtual step, then run the body mapped to the current animation. The path,
  // the event and the found target are read once, so clearing the target id on the way does not
  // take the object from the later bodies.
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t own = scene + SceneObjectApi::kPosition;
  uint32_t home = self + GameObject::kHomePosition;
  uint32_t path = ld32(self + SeekerObject::kPath);
  uint32_t event = ld32(self + GameObject::kEventId);
  uint32_t result = 2;
  bool clear_event = true;
  {
    GuestLocal p(c, Vec4::kSize);
    GuestLocal q(c, Vec4::kSize);
    GuestLocal h(c, Vec4::kSize);
    guest_copy(p.addr(), home, Vec4::kSize);
    c.icall_cdecl(site(1), guest_addr::FindObjectByIdOfClass, ld32(self + SeekerObject::kTargetId));
    uint32_t found = c.g_eax;
    bool owner = false;
    if (found != 0) {
      c.icall_cdecl(site(2), guest_addr::TestOwnerClassState, ld32(self + RegisteredObject::kResourceNode));
      owner = (c.g_eax & 0xFF) != 0;
    }
    if (owner) {
      guest_copy(p.addr(), ld32(found + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition, Vec4::kSize);
      // An index of -1 means that no path is being followed, and the goal stays the target's own
      // position. The index is read as signed for this reason.
      if (path != 0 && lds32(self + SeekerObject::kPathIndex) >= 0) {
        c.vcall(site(3), path, kSeekUpSlotPoint, q.addr(), ld32(self + SeekerObject::kPathIndex));
        c.icall_cdecl(site(4), guest_addr::DistanceXZ, own, c.g_eax);
        double d = c.fpop();
        if (d < static_cast<double>(ldf32(guest_data::FloatTwo))) {
          // At most one point is passed per frame. With three points, passing index 2 gives 3,
          // which is not below the count, so the index becomes -1. The comparison above is strict,
          // so a distance equal to FloatTwo does not pass the point.
          int32_t next = lds32(self + SeekerObject::kPathIndex) + 1;
          if (next >= seek_path_count(path)) next = -1;
          st32(self + SeekerObject::kPathIndex, static_cast<uint32_t>(next));
        }
        if (lds32(self + SeekerObject::kPathIndex) >= 0) {
          c.vcall(site(5), path, kSeekUpSlotPoint, q.addr(), ld32(self + SeekerObject::kPathIndex));
          guest_copy(p.addr(), c.g_eax, Vec4::kSize);
        }
      }
    } else if (ld32(self + SeekerObject::kTargetId) != 0) {
      // The id is cleared on the first frame without a usable target, so this homeward reaction
      // runs once per loss and not on each later frame.
      st32(self + SeekerObject::kTargetId, 0);
      guest_copy(h.addr(), home, Vec4::kSize);
      c.icall_this(site(6), guest_addr::GameObject_DistanceTo, self, h.addr());
      double d = c.fpop();
      uint32_t anim = ld32(self + GameObject::kCurrentAnimation);
      // Being exactly at the limit counts as home. Only the stop and walk animations are answered
      // there; in another one neither the animation nor the path index changes.
      if (!(d > static_cast<double>(ldf32(guest_data::Float_2F7754)))) {
        if (anim == kSeekUpAnimStop || anim == kSeekUpAnimWalk) {
          c.icall_this(site(7), guest_addr::RequestAnimationEx, self, kSeekUpAnimWalk, kSeekUpOne, 1u);
          st32(self + SeekerObject::kPathIndex, 0xFFFFFFFFu);
        }
      } else {
        st32(self + SeekerObject::kPathIndex, 0xFFFFFFFFu);
        c.icall_this(site(8), guest_addr::SeekerObject_ChooseFreeDirection, self, home);
        if ((c.g_eax & 0xFF) == 0) seek_no_target(self);
        // A walk already running is requested anew only when its model value equals FloatOne, the
        // stop animation is left to go on, and anything else is switched to walking.
        if (anim == kSeekUpAnimWalk) {
          c.icall_this(site(9), guest_addr::GameObject_GetModelValueSlot, self);
          double v = c.fpop();
          if (v == static_cast<double>(ldf32(guest_data::FloatOne))) {
            c.icall_this(site(10), guest_addr::RequestAnimationEx, self, kSeekUpAnimWalk, 0u, 0u);
          }
        } else if (anim != kSeekUpAnimStop) {
          c.icall_this(site(11), guest_addr::RequestAnimationEx, self, kSeekUpAnimWalk, 0u, 0u);
        }
      }
    }

    // Counted before the bodies run, so the walk body sees the new value: a stored 5 becomes 6 and
    // triggers the re-plan in this same frame.
    st32(self + SeekerObject::kCounter, ld32(self + SeekerObject::kCounter) + 1);
    c.vcall(site(12), self, kSeekUpSlotStep);

    auto walk = [&](uint32_t rate) {
      c.icall_this(site(13), guest_addr::GameObject_MoveLocalAndSnap, self);
      uint32_t g = ld32(self + GameObject::kTargetPointer) != 0 ? self + GameObject::kTargetPoint : p.addr();
      c.icall_this(site(14), guest_addr::GameObject_YawFromPoint, self, g);
      float yaw = static_cast<float>(c.fpop());
      // The yaw is blended and not set outright: the rate, 0.05 in the turn body and 0.07 in the
      // walk body, is applied once per frame. kWorldValid is zeroed with each yaw write here, and
      // the two must stay together.
      c.icall_cdecl(site(15), guest_addr::AngleLerp, ld32(scene + SceneObjectApi::kYaw), seek_bits(yaw), rate);
      stf32(scene + SceneObjectApi::kYaw, static_cast<float>(c.fpop()));
      st8(scene + SceneObjectApi::kWorldValid, 0);
    };

    uint32_t body = 0;
    // Read afresh, because the calls above may have changed it. The subtraction is unsigned, so
    // one comparison covers both ends: 0x09000026 wraps to 0xFFFFFFFF and 0x090000E1 gives 0xBA,
    // both above 0xB9. body then stays 0 and matches no case.
    uint32_t index = ld32(self + GameObject::kCurrentAnimation) - kSeekUpFirstAnim;
    if (index <= kSeekUpLastCase) {
      uint32_t entry = ld8(guest_data::SeekerObject_Update_CaseIndex + index);
      body = ld32(guest_data::SeekerObject_Update_JumpTable + 4 * entry);
    }
    if (body == kSeekUpBodyWait) {
      c.icall_this(site(16), guest_addr::CountdownTimer_Update, self + SeekerObject::kTimer);
      if ((c.g_eax & 0xFF) != 0 && event == kSeekUpEventStart) {
        c.icall_this(site(17), guest_addr::SeekerObject_AcquireTarget, self, 0u);
        bool started = (c.g_eax & 0xFF) != 0;
        if (started) {
          c.icall_cdecl(site(18), guest_addr::TestOwnerClassState, ld32(self + RegisteredObject::kResourceNode));
          started = (c.g_eax & 0xFF) != 0;
        }
        if (started) {
          st32(self + SeekerObject::kCounter, 0);
          if (path != 0) {
            st32(self + SeekerObject::kPathIndex, 0);
            uint32_t count = ld32(self + SeekerObject::kPathCount);
            // A zero count skips the modulo and takes the first id. Otherwise a random 7 with
            // three ids gives 7 % 3 = 1, the second id.
            uint32_t i = 0;
            if (count != 0) {
              c.icall_this(site(19), guest_addr::Random_Int, guest_data::GameRandomSeed);
              i = c.g_eax % count;
            }
            c.icall_this(site(20), guest_addr::AssetRef_Acquire, path, ld32(self + SeekerObject::kPathIds + 4 * i));
          }
        } else {
          seek_restart(self, kSeekUpRetry);
        }
      }
    } else if (body == kSeekUpBodyTurn) {
      walk(kSeekUpRateTurn);
      if (event == kSeekUpEventTurn) {
        c.icall_this(site(21), guest_addr::GameObject_GetModelValueSlot, self);
        // Exact comparisons: 0 leads to the stop animation, 1 to taking the target or, without a
        // target id, to a rest of 10 seconds; a value between them changes nothing.
        double v = c.fpop();
        if (v == static_cast<double>(ldf32(guest_data::FloatZero))) {
          c.icall_this(site(22), guest_addr::RequestAnimationEx, self, kSeekUpAnimStop, 0u, 0u);
        } else {
          c.icall_this(site(23), guest_addr::GameObject_GetModelValueSlot, self);
          v = c.fpop();
          if (v == static_cast<double>(ldf32(guest_data::FloatOne))) {
            if (ld32(self + SeekerObject::kTargetId) != 0) {
              c.icall_this(site(24), guest_addr::RequestAnimationEx, self, kSeekUpAnimTake, 0u, 0u);
            } else {
              c.icall_this(site(25), guest_addr::RequestAnimationEx, self, kSeekUpAnimIdle, kSeekUpTen, 0u);
              seek_restart(self, kSeekUpRest);
            }
          }
        }
      }
    } else if (body == kSeekUpBodyWalk) {
      walk(kSeekUpRateWalk);
      // Arrival is tested only once no path points remain, since until then p is a point on the
      // way and not the destination.
      if (path == 0 || lds32(self + SeekerObject::kPathIndex) == -1) {
        c.icall_cdecl(site(26), guest_addr::DistanceXZ, own, p.addr());
        double d = c.fpop();
        // Two radii: inside FloatFour the chosen direction is dropped and the seeker steers to p
        // from the next frame on; if it is also no farther than Float_30A208, the walk animation
        // is requested with 1.0.
        if (d < static_cast<double>(ldf32(guest_data::FloatFour))) {
          if (!(d > static_cast<double>(ldf32(guest_data::Float_30A208)))) {
            c.icall_this(site(27), guest_addr::RequestAnimationEx, self, kSeekUpAnimWalk, kSeekUpOne, 0u);
          }
          seek_no_target(self);
        }
      }
      if (ld32(self + GameObject::kTargetPointer) != 0) {
        c.icall_this(site(28), guest_addr::GameObject_DistanceToTargetOrCharacter, self);
        double d2 = c.fpop();
        bool near = d2 < static_cast<double>(ldf32(guest_data::FloatTwo));
        if (near || ld32(self + SeekerObject::kCounter) > kSeekUpReplanAfter) {
          st32(self + SeekerObject::kCounter, 0);
          c.icall_this(site(29), guest_addr::SeekerObject_ChooseFreeDirection, self, p.addr());
          // With no free direction, the target point is placed from the seeker's own position and
          // present heading, so the next step still has a point to steer to.
          if ((c.g_eax & 0xFF) == 0) {
            guest_copy(self + GameObject::kTargetPoint, own, Vec4::kSize);
            c.icall_cdecl(site(30), guest_addr::Vector_SubtractHeadingOffset, self + GameObject::kTargetPoint,
                          ld32(scene + SceneObjectApi::kYaw), kSeekUpOne);
          }
        }
      }
    } else if (body == kSeekUpBodyTake) {
      if (event == kSeekUpEventTake) {
        if (found != 0) {
          c.icall_this(site(31), guest_addr::ReservableTarget_TakeAmount, found, kSeekUpTake);
          c.icall_this(site(32), guest_addr::ReservableTarget_ReleaseReservation, found);
        }
        st32(self + SeekerObject::kTargetId, 0);
      } else if (event == kSeekUpEventHome) {
        c.icall_this(site(33), guest_addr::SeekerObject_ChooseFreeDirection, self, home);
        if ((c.g_eax & 0xFF) == 0) seek_no_target(self);
        c.icall_this(site(34), guest_addr::RequestAnimationEx, self, kSeekUpAnimWalk, 0u, 0u);
      }
    } else if (body == kSeekUpBodyEnd) {
      if (found != 0) {
        // The guard keeps the 16-bit count from wrapping from 0 to 65535. Clearing the id with it
        // keeps the next frame from looking up the same target and dropping a second reservation.
        uint16_t n = ld16(found + ReservableTarget::kReservations);
        if (n > 0) st16(found + ReservableTarget::kReservations, static_cast<uint16_t>(n - 1));
        st32(self + SeekerObject::kTargetId, 0);
      }
      if (event == kSeekUpEventEnd) {
        c.icall_cdecl(site(35), guest_addr::SpawnTypedObjectAtObject, kSeekUpSpawn, scene, 0u);
        result = 0xFFFFFFFFu;
        // The one exit that keeps the event: kEventId still holds the end event after the -1
        // return.
        clear_event = false;
      }
    }
    (void)kSeekUpBodyIdle;
  }
  if (clear_event) st32(self + GameObject::kEventId, 0);
  c.g_eax = result;
  c.ret(0);
}
