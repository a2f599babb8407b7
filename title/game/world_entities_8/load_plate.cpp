// The load plate: its creator, its two set-up methods and its per-frame update, which sinks the
// plate while the load on it reaches the threshold and raises it again when the load falls away.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace LP = LoadPlate;

// Offsets of the update's step bodies from its entry, as the title's table names them.
constexpr uint32_t kPlateBodyRising = 0x7E;
constexpr uint32_t kPlateBodySinking = 0xDB;
constexpr uint32_t kPlateBodyRest = 0x1BF;
// With kPlateRecordHalf, written into the model record by Reset: this one as 16 bits, the other as
// the raw bits of a float.
constexpr uint32_t kPlateRecordWord = 16;
constexpr uint32_t kPlateRecordHalf = 0x3F000000u;  // 0.5
// Modes 0 to 4 have an entry in the update's jump table. A larger value must not be used as an
// index, so the update tests against this first.
constexpr uint32_t kPlateModes = 5;
constexpr uint32_t kPlateRecordKey = 0;
constexpr uint32_t kPlateRecordCapacity = 10;

// Copies one placement word as raw bits, so floats and integers pass through alike. A word equal
// to LP::kNone means the placement gives no value, and the field keeps what it already held.
void copy_plate_word(uint32_t self, uint32_t field, uint32_t node, uint32_t word) {
  uint32_t v = ld32(node + word);
  if (v != LP::kNone) st32(self + field, v);
}

}  // namespace

// Returns the plate in eax, or 0 when the allocation fails, in which case the constructor is not
// run. The pointer handed back is the one the constructor answers, not the allocator's.
GUEST_FUNCTION(0x1979B0, LoadPlateObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, LP::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::WeightSwitch_Construct, self);
    self = c.g_eax;
  }
  c.g_eax = self;
  c.ret(0);
}

// A second entry address with the same behaviour; it shares the body, so a change to the creator
// reaches both.
GUEST_FUNCTION(0x197A10, LoadPlateObject_CreateAlias) { LoadPlateObject_Create(); }

// Overwrites the plate's defaults with the words of its resource node. Without a node nothing is
// written, so the values set at construction stand.
GUEST_FUNCTION(0x196A70, LoadPlateObject_SetupFromPlacement) {
  uint32_t self = c.g_ecx;
  uint32_t n = ld32(self + RegisteredObject::kResourceNode);
  if (n != 0) {
    // The flags are the one word taken without the kNone test: a node always replaces them.
    st32(self + LP::kPlacementFlags, ld32(n + LP::kNodeFlags));
    copy_plate_word(self, LP::kThreshold, n, LP::kNodeThreshold);
    copy_plate_word(self, LP::kSinkStep, n, LP::kNodeSinkStep);
    copy_plate_word(self, LP::kDepth, n, LP::kNodeDepth);
    copy_plate_word(self, LP::kRiseStep, n, LP::kNodeRiseStep);
    // Picks which of the two message numbers belongs to which end. Word 0 gives bottom 1 and top
    // 2, any other word except kNone gives bottom 2 and top 1, and kNone leaves both as they were.
    uint32_t swap = ld32(n + LP::kNodeSwapMessages);
    if (swap != LP::kNone) {
      st16(self + LP::kBottomMessage, swap != 0 ? 2 : 1);
      st16(self + LP::kTopMessage, swap != 0 ? 1 : 2);
    }
    copy_plate_word(self, LP::kProgressFlag, n, LP::kNodeProgressFlag);
    copy_plate_word(self, LP::kSetupValue, n, LP::kNodeSetupValue);
    copy_plate_word(self, LP::kRecordValue, n, LP::kNodeRecordValue);
  }
  c.ret(0);
}

// Attaches the plate's model and fixes its top and bottom from where it stands; a plate placed
// locked starts at the bottom.
GUEST_FUNCTION(0x196970, LoadPlateObject_Reset) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Fails with -1 before anything is written, since both the model and the resting position come
  // from the scene object.
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, LP::kModelVariant, LP::kModelType, 0u, 0u,
               1u);
  // Read again after the attach call, so the record and position below come from the scene object
  // the plate holds now.
  scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t record = ld32(scene + LP::kSceneModelRecord);
  if (record != 0) {
    st16(record + LP::kRecordWord224, kPlateRecordWord);
    st32(record + LP::kRecordFloat228, kPlateRecordHalf);
  }
  // A state of 0 would match no message in the lock test below, so it becomes 2 first. A fresh
  // plate whose bottom message is 2 can therefore start locked.
  if (ld32(self + LP::kState) == 0) st32(self + LP::kState, 2u);
  // Top and bottom both start as the scene position, and only the bottom's y is then lowered by
  // the depth: y 4.0 with depth 1.5 gives top 4.0 and bottom 2.5.
  GuestVec4{self + LP::kBottom}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
  GuestVec4{self + LP::kTop}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
  float bottom = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + LP::kBottom + Vec4::kY)) -
                                            static_cast<double>(ldf32(self + LP::kDepth))));
  stf32(self + LP::kBottom + Vec4::kY, bottom);
  // The message and state are compared by bits, not for equality: state 3 with bottom message 2
  // locks, state 2 with bottom message 1 does not. Only the locked case writes the height and mode
  // here.
  if ((ld32(self + LP::kPlacementFlags) & LP::kFlagLock) != 0 &&
      (ld16(self + LP::kBottomMessage) & ld32(self + LP::kState)) != 0) {
    stf32(self + LP::kHeight, bottom);
    st16(self + LP::kMode, LP::kModeLocked);
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x197A20, LoadPlateObject_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
  // A locked plate skips the load test, movement and messages, but still gets the calls before and
  // after this block.
  if (ld16(self + LP::kMode) != LP::kModeLocked) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    c.icall_this(site(4), guest_addr::Object_SumChainedFloat564, ld32(scene + LP::kSceneModelRecord));
    double load = c.fpop();
    uint16_t mode = ld16(self + LP::kMode);
    // Written as a negated >= so that a load that is not a number counts as below the threshold; a
    // load equal to it counts as enough. Only a plate at rest changes mode here, so a move once
    // begun runs to its end.
    if (!(load >= static_cast<double>(ldf32(self + LP::kThreshold)))) {
      if (mode == LP::kModeBottom) st16(self + LP::kMode, LP::kModeRising);
    } else if (mode == LP::kModeTop) {
      st16(self + LP::kMode, LP::kModeSinking);
    }
    // Read again because the test above may just have changed it; the first step of a move is thus
    // taken in the same update.
    mode = ld16(self + LP::kMode);
    if (mode >= kPlateModes) {
      st16(self + LP::kMode, LP::kModeTop);
    } else {
      uint32_t base = guest_addr::LoadPlateObject_Update;
      uint32_t target = ld32(guest_data::LoadPlateObject_Update_JumpTable + 4 * mode);
      if (target == base + kPlateBodyRising) {
        float h = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + LP::kHeight)) +
                                             static_cast<double>(ldf32(self + LP::kRiseStep))));
        stf32(self + LP::kHeight, h);
        // Arrival copies the top's y over the height, so no overshoot stays. The state is stored
        // before the listeners are told, while at the bottom it is stored after them.
        if (h >= ldf32(self + LP::kTop + Vec4::kY)) {
          st32(self + LP::kHeight, ld32(self + LP::kTop + Vec4::kY));
          st16(self + LP::kMode, LP::kModeTop);
          st32(self + LP::kState, ld16(self + LP::kTopMessage));
          c.icall_this(site(5), guest_addr::Object_NotifyListeners, self, ld16(self + LP::kTopMessage), 0u);
        }
      } else if (target == base + kPlateBodySinking) {
        float h = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + LP::kHeight)) -
                                             static_cast<double>(ldf32(self + LP::kSinkStep))));
        stf32(self + LP::kHeight, h);
        // Strictly below: a step that lands exactly on the bottom leaves the plate sinking for one
        // more update.
        if (h < ldf32(self + LP::kBottom + Vec4::kY)) {
          st32(self + LP::kHeight, ld32(self + LP::kBottom + Vec4::kY));
          bool lock = (ld8(self + LP::kPlacementFlags) & LP::kFlagLock) != 0;
          st16(self + LP::kMode, lock ? LP::kModeLocked : LP::kModeBottom);
          uint32_t flag = ld32(self + LP::kProgressFlag);
          if (flag != 0) c.icall_this(site(6), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
          c.icall_this(site(7), guest_addr::Object_NotifyListeners, self, ld16(self + LP::kBottomMessage), 0u);
          // Must come before the record is sent, because that call passes kState as its message.
          st32(self + LP::kState, ld16(self + LP::kBottomMessage));
          if ((ld32(self + LP::kPlacementFlags) & LP::kFlagRecord) != 0) {
            // The record lives only for this block: it is created, given one pair, sent and
            // deleted. If creation answers 0 the sending is skipped, and the sound below still
            // plays.
            c.icall_std(site(8), guest_addr::SmallRecord28_Create, kPlateRecordCapacity);
            uint32_t record = c.g_eax;
            if (record != 0) {
              c.icall_this(site(9), guest_addr::PairArray_Append, record, ld32(self + LP::kRecordValue), kPlateRecordKey);
              c.icall_this(site(10), guest_addr::Object_NotifyAllAttachments, self, ld32(self + LP::kState), record);
              c.icall_std(site(11), guest_addr::SmallRecord28_Delete, record);
            }
          }
          c.icall_cdecl(site(12), guest_addr::Sound_StartAtObject, LP::kArrivalSound,
                        ld32(self + RegisteredObject::kSceneObject));
        }
      } else if (target != base + kPlateBodyRest) {
        // Any other table entry is run as guest code at that address, and the return skips the
        // shared ending below.
        c.ijump(target);
        return;
      }
    }
  }
  c.icall_this(site(13), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}
