// The path spawner's set-up (its placement turned into the spawn record its riders read) and the
// path rider: initialisation from that record, restart at the path's first point and the ride.
#include <bit>

#include "runtime/core/guest.h"
#include "runtime/core/guest_vec.h"
#include "title/common/layouts.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// The spawner's fields (over the link-set layout); +1060..+1099 is the riders' spawn record.
namespace RiderSpawner {
inline constexpr uint32_t kRecord = 1060;
// This is the record's own reload word: 1060 + 16. A rider can therefore read it through its
// record pointer.
inline constexpr uint32_t kReload = 1076;     // i32 interval in frames
// Covers +36 and +37 of the record, just short of the two flag bytes at +38 and +39.
inline constexpr uint32_t kFlags16 = 1096;    // u16 copy of the placement flags
inline constexpr uint32_t kCountdown = 1100;  // i32
// 134,217,727 frames, a count too long to run out in ordinary play.
inline constexpr uint32_t kNever = 0x7FFFFFF;
inline constexpr uint32_t kOnce = 0x1;        // placement flag bit 0
// Placement record words.
inline constexpr uint32_t kRecFlags = 36;
inline constexpr uint32_t kRecPath = 56;
inline constexpr uint32_t kRecInterval = 60;
inline constexpr uint32_t kRecSpeed = 64;
inline constexpr uint32_t kRecWordA = 68;
inline constexpr uint32_t kRecSpawnType = 72;
inline constexpr uint32_t kRecLinked = 84;
}  // namespace RiderSpawner

// The spawn record a rider reads, from its start.
namespace RiderRecord {
// The spawner fills this record and the rider keeps a pointer to it. The rider also writes back
// its end height, the linked value and the ended byte, so the block carries state from one ride to
// the next.
inline constexpr uint32_t kPathId = 0;
inline constexpr uint32_t kWordA = 4;
inline constexpr uint32_t kSpawnType = 8;
inline constexpr uint32_t kPlacement = 12;
inline constexpr uint32_t kReload = 16;
inline constexpr uint32_t kSpeed = 20;        // f32
inline constexpr uint32_t kLinkedArg = 24;
inline constexpr uint32_t kHeight = 28;       // f32
inline constexpr uint32_t kLinkedValue = 32;  // f32
inline constexpr uint32_t kEnded = 38;        // byte
inline constexpr uint32_t kFixedHeight = 39;  // byte
inline constexpr uint32_t kNoSpawn = 0x02000000;
}  // namespace RiderRecord

// The rider's fields.
namespace Rider {
inline constexpr uint32_t kFollower = 1020;
inline constexpr uint32_t kRecord = 1024;
inline constexpr uint32_t kSpeed = 1028;      // f32
// Set once the end of the ride has been dealt with, and cleared by PathRider_Restart.
inline constexpr uint32_t kEndHandled = 1032; // byte
inline constexpr uint32_t kFailed = 1033;     // byte
inline constexpr uint32_t kModel = 0x02000016;
inline constexpr uint32_t kLinkedMode = 4;
}  // namespace Rider

// The scene object's linked object as the rider uses it.
namespace RiderLinked {
inline constexpr uint32_t kFlags = 8;         // byte
inline constexpr uint32_t kActive = 10;       // byte, bit 0
inline constexpr uint32_t kSwing = 124;       // f32
inline constexpr uint32_t kScale = 128;       // f32
inline constexpr uint32_t kHeld = 142;        // byte, bit 0
inline constexpr uint8_t kNoForward = 0x20;
}  // namespace RiderLinked

// An attachment item's flag byte.
namespace RiderItem {
inline constexpr uint32_t kFlags = 16;
inline constexpr uint32_t kRecord = 28;
}  // namespace RiderItem

double pr_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// The list head points at the node inside an item, so the node's offset is taken off to reach the
// item's start. An empty list gives 0, not a negative offset.
uint32_t first_item(uint32_t scene) {
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  return head != 0 ? head - TreeNode::kListNode : 0;
}

// Scene +216 = a random angle in [0, pi).
void random_spin(GuestContext& c, uint32_t ret, uint32_t scene) {
  // The draw comes back on the x87 stack, where fpop takes it. A draw of 0.5 gives pi / 2.
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  stf32(scene + SceneNode::kRotation,
        static_cast<float>(c.fprec_mul(c.fpop(), pr_f(guest_data::FloatPi))));
  // Cleared after a change of rotation or position throughout this code, so that the world
  // transform is not taken as current.
  st8(scene + SceneNode::kWorldValid, 0);
}

}  // namespace

// Turns the placement into the record and moves the spawner to the path's first point, then
// chooses between repeated and single spawning. EAX is 2 on success and also without a placement,
// when nothing is touched. It is -1 when the path ID finds no asset, and by then only the record's
// path ID has been written.
GUEST_FUNCTION(0x5EDA0, PathSpawner_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  if (rec == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t r = self + RiderSpawner::kRecord;
  st32(r + RiderRecord::kPathId, ld32(rec + RiderSpawner::kRecPath));
  c.icall_cdecl(site(1), guest_addr::LookupIdOrNone, ld32(rec + RiderSpawner::kRecPath));
  uint32_t asset = c.g_eax;
  if (asset == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // The points are found through an offset counted from the field that holds it, so the address of
  // the field is passed, not its value.
  uint32_t p = guest_self_relative(asset + AssetRecord::kPoints);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneNode::kPosition;
  // Copied as raw words, which keeps the bits exact. The w is not taken from the path but set to
  // zero.
  st32(pos + Vec4::kX, ld32(p + Vec4::kX));
  st32(pos + Vec4::kY, ld32(p + Vec4::kY));
  st32(pos + Vec4::kZ, ld32(p + Vec4::kZ));
  stf32(pos + Vec4::kW, 0.0f);
  st8(scene + SceneNode::kWorldValid, 0);
  uint32_t flags = ld32(rec + RiderSpawner::kRecFlags);
  st16(self + RiderSpawner::kFlags16, static_cast<uint16_t>(flags));
  if ((flags & RiderSpawner::kOnce) == 0) {
    float v = ldf32(rec + RiderSpawner::kRecInterval);
    // An interval of zero means the default of 2. It is multiplied by the frame rate and cut to a
    // whole number: at 30 frames a second, 2.0 becomes 60 frames.
    if (v == 0.0f) v = 2.0f;
    st32(self + RiderSpawner::kCountdown, 0);
    // Crt_ftol takes its argument from the x87 stack and answers in EAX, hence the push with no
    // ordinary argument.
    c.fpush(c.fprec(static_cast<double>(v) * pr_f(guest_data::FrameRateF)));
    c.icall(site(2), guest_addr::Crt_ftol);
    st32(self + RiderSpawner::kReload, c.g_eax);
  } else {
    // A placement with bit 0 set uses slot 37 directly, here and now, and both counters are then
    // put out of reach.
    c.vcall(site(3), self, 37, 0u, 0u);
    // Makes PathRider_Restart take height and swing from the record instead of from the path.
    st8(r + RiderRecord::kFixedHeight, 1);
    st32(self + RiderSpawner::kCountdown, RiderSpawner::kNever);
    st32(self + RiderSpawner::kReload, RiderSpawner::kNever);
  }
  float speed = ldf32(rec + RiderSpawner::kRecSpeed);
  // A zero speed in the placement stands for the default of 0.25.
  stf32(r + RiderRecord::kSpeed, speed == 0.0f ? 0.25f : speed);
  st32(r + RiderRecord::kWordA, ld32(rec + RiderSpawner::kRecWordA));
  st32(r + RiderRecord::kSpawnType, ld32(rec + RiderSpawner::kRecSpawnType));
  st32(r + RiderRecord::kPlacement, rec);
  st32(r + RiderRecord::kLinkedArg, ld32(rec + RiderSpawner::kRecLinked));
  c.g_eax = 2;
  c.ret(0);
}

// Puts the rider back at the start of its path and undoes what the end of a ride changed. It reads
// the follower, the record and the scene object, so PathRider_Init calls it only once all three
// are in place.
GUEST_FUNCTION(0x5EEF0, PathRider_Restart) {
  uint32_t self = c.g_ecx;
  uint32_t follower = ld32(self + Rider::kFollower);
  // Both follower calls come before its point is read below, so the position reflects the return
  // to point 0 and the small step.
  c.icall_this(site(1), guest_addr::PathFollower_SetPoint, follower, 0u);
  c.icall_this(site(2), guest_addr::PathFollower_Advance, follower, 0.01f, 0u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  random_spin(c, site(3), scene);
  uint32_t rec = ld32(self + Rider::kRecord);
  uint32_t at = follower + PathFollower::kPoint;
  uint32_t y = ld32(at + Vec4::kY);
  uint32_t v = 0;
  // With the flag set, the ride begins at the height and swing that PathRider_Update saved at the
  // end of the one before. Otherwise it begins at the path's height with a swing of zero.
  if (ld8(rec + RiderRecord::kFixedHeight) != 0) {
    y = ld32(rec + RiderRecord::kHeight);
    v = ld32(rec + RiderRecord::kLinkedValue);
  }
  uint32_t pos = scene + SceneNode::kPosition;
  st32(pos + Vec4::kX, ld32(at + Vec4::kX));
  st32(pos + Vec4::kY, y);
  st32(pos + Vec4::kZ, ld32(at + Vec4::kZ));
  st32(pos + Vec4::kW, ld32(at + Vec4::kW));
  st8(scene + SceneNode::kWorldValid, 0);
  uint32_t linked = ld32(scene + SceneObject::kLinkB);
  if (linked != 0) {
    // Clears the bit that PathRider_Update sets at the end, leaving the other flags alone.
    st8(linked + RiderLinked::kFlags, static_cast<uint8_t>(ld8(linked + RiderLinked::kFlags) & ~RiderLinked::kNoForward));
    st32(linked + RiderLinked::kSwing, v);
  }
  uint32_t item = first_item(scene);
  // Bit 0 is cleared at the end of a ride and has to be set again for the next.
  st8(item + RiderItem::kFlags, static_cast<uint8_t>(ld8(item + RiderItem::kFlags) | 1));
  // Allows the end to be handled again. Without this the second ride would end with no spawn and
  // nothing saved.
  st8(self + Rider::kEndHandled, 0);
  c.ret(0);
}

// (spawn record): AL = 1 when the rider is ready to ride.
GUEST_FUNCTION(0x5FA40, PathRider_Init) {
  uint32_t self = c.g_ecx;
  uint32_t r = c.arg(0);
  uint32_t eh = guest_eh_link(c, guest_addr::PathRider_Init_Unwind);
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, Rider::kModel, 0u, 0u,
               ld32(r + RiderRecord::kPlacement), 1u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  random_spin(c, site(2), scene);
  st8(self + Rider::kFailed, 0);
  st32(self + Rider::kSpeed, ld32(r + RiderRecord::kSpeed));
  // Only the address is kept, and later updates read and write through it, so the record must
  // outlive the rider.
  st32(self + Rider::kRecord, r);
  c.icall_this(site(3), guest_addr::GameObject_CreateLinkedObject, self, ld32(r + RiderRecord::kLinkedArg), 0u);
  // A rider without a linked object is marked as failed, which also skips the follower below.
  if (c.g_eax == 0) {
    st8(self + Rider::kFailed, 1);
  } else {
    uint32_t linked = ld32(scene + SceneObject::kLinkB);
    if (linked != 0) {
      c.icall_this(site(4), guest_addr::MotionBody_QueryShape, linked, Rider::kLinkedMode);
      // The scale is read after the shape call, so the factor applies to whatever that call leaves
      // there.
      stf32(linked + RiderLinked::kScale,
            static_cast<float>(c.fprec(pr_f(linked + RiderLinked::kScale) * pr_f(guest_data::FloatOneAndHalf))));
    }
    c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  }
  // A rider that already has a follower keeps it, and neither the path set-up nor the restart runs
  // again.
  if (ld32(self + Rider::kFollower) == 0 && ld8(self + Rider::kFailed) == 0) {
    c.icall_cdecl(site(6), guest_addr::MemAlloc, PathFollower::kSize, 0u);
    uint32_t follower = c.g_eax;
    if (follower != 0) {
      // State 0 covers the constructor alone: if it throws, the unwind code knows that a block has
      // been allocated. -1 means there is nothing to undo.
      guest_eh_set_state(eh, 0);
      c.icall_this(site(7), guest_addr::PathFollower_Construct, follower);
      follower = c.g_eax;
      guest_eh_set_state(eh, -1);
    }
    // Stored even when the allocation gave 0. In that case ok stays false and the rider is marked
    // as failed.
    st32(self + Rider::kFollower, follower);
    bool ok = false;
    if (follower != 0) {
      c.icall_this(site(8), guest_addr::PathFollower_Init, follower, ld32(r + RiderRecord::kPathId), 0u, 1u);
      ok = c.al() != 0;
    }
    if (!ok) {
      st8(self + Rider::kFailed, 1);
    } else {
      // The restart reads the follower and the record from the fields, so it must come after both
      // stores.
      c.call_this(site(9), PathRider_Restart, self);
    }
  }
  guest_eh_unlink(c, eh);
  // Sets only the low byte, so a caller has to test AL and not the whole of EAX.
  c.set_al(ld8(self + Rider::kFailed) == 0 ? 1 : 0);
  c.ret(4);
}

// EAX = -1 for a rider that failed to start, else 2.
GUEST_FUNCTION(0x5EFE0, PathRider_Update) {
  uint32_t self = c.g_ecx;
  if (ld8(self + Rider::kFailed) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t follower = ld32(self + Rider::kFollower);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t linked = ld32(scene + SceneObject::kLinkB);
  // Tested before the advance, so the update that reaches the last point still moves the rider,
  // and the end is handled on the next one.
  c.icall_this(site(1), guest_addr::PathFollower_AtEnd, follower);
  if (c.al() == 0) {
    c.icall_this(site(2), guest_addr::PathFollower_Advance, follower, ldf32(self + Rider::kSpeed), 0u);
    // Only x and z follow the path. The height is left as it stands, which is why it is saved
    // separately when the ride ends.
    st32(scene + SceneNode::kPosition + Vec4::kX, ld32(follower + PathFollower::kPoint + Vec4::kX));
    st32(scene + SceneNode::kPosition + Vec4::kZ, ld32(follower + PathFollower::kPoint + Vec4::kZ));
    st32(scene + SceneNode::kRotation + Vec4::kY, ld32(follower + PathFollower::kYaw));
    // The first angle turns back by the speed on each moving update: at 0.25, four updates take
    // off 1.0 radian.
    stf32(scene + SceneNode::kRotation,
          static_cast<float>(c.fprec(pr_f(scene + SceneNode::kRotation) - pr_f(self + Rider::kSpeed))));
    st8(scene + SceneNode::kWorldValid, 0);
    // Runs only while bit 0 of the active byte is set and bit 0 of the held byte is clear. The
    // swing changes sign and is scaled by a partly random factor: with a factor of 0.5, 2.0
    // becomes -1.0.
    if (linked != 0 && (ld8(linked + RiderLinked::kActive) & 1) != 0 && (ld8(linked + RiderLinked::kHeld) & 1) == 0) {
      c.icall_this(site(3), guest_addr::Random_Float, guest_data::GameRandomSeed);
      // Product and sum are each rounded to the current x87 precision, as separate steps. Joining
      // them into one expression could change the last bits.
      double k = c.fprec(c.fprec_mul(c.fpop(), pr_f(guest_data::Float_306E78)) +
                         pr_f(guest_data::Float_2F61A0));
      stf32(linked + RiderLinked::kSwing, static_cast<float>(-c.fprec(pr_f(linked + RiderLinked::kSwing) * k)));
    }
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  // The end is handled once per ride. Later updates pass over this block and still answer 2 until
  // a restart.
  if (ld8(self + Rider::kEndHandled) == 0) {
    st8(self + Rider::kEndHandled, 1);
    uint32_t rec = ld32(self + Rider::kRecord);
    // Saved for a restart that uses the fixed height.
    st32(rec + RiderRecord::kHeight, ld32(scene + SceneNode::kPosition + Vec4::kY));
    st8(rec + RiderRecord::kEnded, 1);
    uint32_t item = first_item(scene);
    if (item != 0) {
      uint32_t type = ld32(rec + RiderRecord::kSpawnType);
      // Two values mean that nothing is to be spawned: all bits set, and kNoSpawn.
      if (type != 0xFFFFFFFFu && type != RiderRecord::kNoSpawn) {
        GuestVec4 p{scene + SceneNode::kPosition};
        GuestVec4 o{guest_data::DefaultOrientation};
        c.icall_cdecl(site(4), guest_addr::SpawnAtPosition, ld32(item + RiderItem::kRecord), type, p.get(0), p.get(1),
                      p.get(2), p.get(3), o.get(0), o.get(1), o.get(2), o.get(3), 0u, 1.0f);
      }
      // Cleared whether or not something was spawned.
      st8(item + RiderItem::kFlags, static_cast<uint8_t>(ld8(item + RiderItem::kFlags) & ~1u));
    }
    if (linked != 0) {
      // The swing has to be saved before it is zeroed below, or a restart from the record would
      // always get 0.
      st32(rec + RiderRecord::kLinkedValue, ld32(linked + RiderLinked::kSwing));
      st8(linked + RiderLinked::kFlags, static_cast<uint8_t>(ld8(linked + RiderLinked::kFlags) | RiderLinked::kNoForward));
      stf32(linked + RiderLinked::kSwing, 0.0f);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
