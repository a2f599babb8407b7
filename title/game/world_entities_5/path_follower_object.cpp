// EntityE12: an object that travels along a path asset with a banking motion, waits at points
// that ask for a pause and reacts when the player's character comes near.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/random_step.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

constexpr uint32_t kE12ModelVariant = 0x03000002;
constexpr uint32_t kE12SlotParams = 83;
constexpr uint32_t kE12SlotSource = 32;
constexpr uint32_t kE12ReportSlot = 121;
constexpr uint32_t kE12ReportKind = 0x20;
constexpr float kE12FirstStep = 0.01f;
constexpr float kE12LevelDivisor = 30.0f;
constexpr float kE12TurnDivisor = 10.0f;
constexpr float kE12MaxBank = 0.5235988f;
constexpr uint32_t kE12Event = 0x16000004;
constexpr uint32_t kE12Anim0 = 0x09000159;
constexpr uint32_t kE12Anim1 = 0x09000002;
constexpr uint32_t kE12Anim2 = 0x09000003;
constexpr uint32_t kE12Anim3 = 0x09000134;
constexpr uint32_t kE12Anim4 = 0x09000027;
constexpr uint8_t kE12Reacting = 0x20;
constexpr uint8_t kE12PassedPoint = 0x04;
constexpr uint32_t kE12NearMask = 0x103;
constexpr uint32_t kE12SpawnType = 0x0400006A;
constexpr uint32_t kE12DeltaAxes = 2;
constexpr uint32_t kE12States = 6;
constexpr float kE12HoldTime = 5.0f;
constexpr uint32_t kE12Fail = 0xFFFFFFFFu;
constexpr uint32_t kE12Case[6] = {0x19, 0x6F, 0xCA, 0x123, 0x19E, 0x1E9};

// The point-list asset's entry table and a point's pause.
namespace E12PointList {
inline constexpr uint32_t kTableOffset = 76;      // s32 self-relative
inline constexpr uint32_t kEntrySize = 40;
inline constexpr uint32_t kPauseSeconds = 20;     // u16 of an entry
}  // namespace E12PointList

// The scene object's bank angle and fourth rotation word.
namespace E12Scene {
inline constexpr uint32_t kBank = 224;
inline constexpr uint32_t kFourth = 228;
}  // namespace E12Scene

namespace E12Placement {
inline constexpr uint32_t kPathId = 52;
inline constexpr uint32_t kSpeed = 64;
}  // namespace E12Placement

namespace E12HitRecord {
inline constexpr uint32_t kPosition = 24;         // Vec4
inline constexpr uint32_t kSize = 76;
}  // namespace E12HitRecord

uint32_t e12_scene(uint32_t self) { return ld32(self + EntityFamilyE::kSceneObject); }

void e12_invalidate(uint32_t scene) { st8(scene + SceneObjectApi::kWorldValid, 0); }

// The tail of every state entry: event cleared, the animation requested, model entry 0 bound to
// +1172 and the state stored. Sites ret, ret + 1.
void e12_enter(GuestContext& c, uint32_t ret, uint32_t self, uint32_t anim, uint32_t state) {
  st32(self + EntityE12::kEventId, 0);
  c.icall_this(ret, guest_addr::GameObject_RequestAnimation, self, anim);
  c.icall_this(ret + 1, guest_addr::GameObject_SetModelEntryValue, self, self + EntityE12::kEntryValue, 0u);
  st32(self + EntityE12::kState, state);
}

}  // namespace

// (The title keeps exception-unwind frames around the creator, the destructor and the set-up; no
// document gives their handler, so none is linked here.)
GUEST_FUNCTION(0x183D50, EntityE12_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, EntityE12::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    st32(self, guest_data::EntityE12_vtable);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, self + EntityE12::kParamBlock);
    st32(self + EntityE12::kPathRecord, 0);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x183DD0, EntityE12_CreateStub) { EntityE12_Create(); }

GUEST_FUNCTION(0x183460, EntityE12_GetDescriptor) {
  c.g_eax = guest_data::EntityE12_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x1833F0, EntityE12_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::EntityE12_vtable);
  uint32_t record = ld32(self + EntityE12::kPathRecord);
  if (record != 0) {
    c.vcall(site(1), record, 0, 1u);
    st32(self + EntityE12::kPathRecord, 0);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_Destruct);
}

GUEST_FUNCTION(0x183550, EntityE12_DeletingDestruct) { deleting_dtor(c, site, EntityE12_Destruct); }

GUEST_FUNCTION(0x183DE0, EntityE12_GetWord34dd80) {
  c.g_eax = ld32(guest_data::EntityE12_Word34DD80);
  c.ret(0);
}

GUEST_FUNCTION(0x183570, EntityE12_FollowPath) {
  uint32_t self = c.g_ecx;
  float step = c.arg_f32(0);
  bool level = (c.arg(1) & 0xFF) != 0;
  uint32_t record = ld32(self + EntityE12::kPathRecord);
  uint32_t scene = e12_scene(self);
  c.icall_this(site(1), guest_addr::PathRecordE_AdvanceRerolling, record, step, 1u, 1u);
  guest_copy(scene + SceneObjectApi::kPosition, record + E12PathRecord::kPosition, Vec4::kSize);
  e12_invalidate(scene);
  float first = -ldf32(record + E12PathRecord::kPitch);
  uint32_t yaw = ld32(record + E12PathRecord::kYaw);
  float target = 0.0f;
  float divisor = kE12LevelDivisor;
  if (!level) {
    float v = static_cast<float>(
        c.fprec(static_cast<double>(ldf32(record + E12PathRecord::kTurn)) * ldf32(guest_data::Float_2FD964)));
    if (v > ldf32(guest_data::FloatSixthPi)) {
      v = kE12MaxBank;
    } else if (v < ldf32(guest_data::Float_306E64)) {
      v = -kE12MaxBank;
    }
    target = v;
    divisor = kE12TurnDivisor;
  }
  {
    GuestLocal bank(c, 4);
    st32(bank.addr(), ld32(scene + E12Scene::kBank));
    c.icall_cdecl(site(2), guest_addr::EaseAngleTowards, bank.addr(), target, divisor);
    stf32(scene + SceneObjectApi::kRotation, first);
    st32(scene + SceneObjectApi::kYaw, yaw);
    st32(scene + E12Scene::kBank, ld32(bank.addr()));
    st32(scene + E12Scene::kFourth, 0);
  }
  e12_invalidate(scene);
  c.ret(8);
}

GUEST_FUNCTION(0x183810, EntityE12_StepAlongPath) {
  uint32_t self = c.g_ecx;
  uint32_t level = c.arg(0);
  float step;
  {
    GuestLocal out(c, Vec4::kSize);
    c.icall_this(site(1), guest_addr::GameObject_ApplyModelOffset, self, out.addr(), 0u);
    step = static_cast<float>(c.fprec(std::fabs(static_cast<double>(ldf32(out + Vec4::kZ))) *
                                      ldf32(self + EntityE12::kSpeedScale)));
  }
  c.call_this(site(2), EntityE12_FollowPath, self, step, level);
  c.ret(4);
}

GUEST_FUNCTION(0x1837D0, EntityE12_LevelBank) {
  uint32_t scene = e12_scene(c.g_ecx);
  {
    GuestLocal bank(c, 4);
    st32(bank.addr(), ld32(scene + E12Scene::kBank));
    c.icall_cdecl(site(1), guest_addr::EaseAngleTowards, bank.addr(), 0.0f, kE12LevelDivisor);
    st32(scene + E12Scene::kBank, ld32(bank.addr()));
  }
  e12_invalidate(scene);
  c.ret(0);
}

// An asset without an entry table has no pause to read: the pause becomes 0 (the title would
// read the asset's own header as the table).
GUEST_FUNCTION(0x1838A0, EntityE12_ReadPointPause) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + EntityE12::kPathRecord);
  uint32_t asset = ld32(ld32(record + E12PathRecord::kItem) + AssetRefCacheItem::kAsset);
  int32_t offset = lds32(asset + E12PointList::kTableOffset);
  float pause = 0.0f;
  if (offset != 0) {
    uint32_t table = asset + E12PointList::kTableOffset + static_cast<uint32_t>(offset);
    uint32_t entry = table + E12PointList::kEntrySize * ld32(record + E12PathRecord::kIndex);
    pause = static_cast<float>(ld16(entry + E12PointList::kPauseSeconds));
  }
  stf32(self + EntityE12::kPause, pause);
  if (!(pause == ldf32(guest_data::FloatZero))) st8(self + EntityE12::kPausePending, 1);
  c.ret(0);
}

GUEST_FUNCTION(0x183BA0, EntityE12_SetUp) {
  uint32_t self = c.g_ecx;
  auto fail = [&] {
    c.g_eax = kE12Fail;
    c.ret(0);
  };
  uint32_t scene = e12_scene(self);
  if (scene == 0) return fail();
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kE12ModelVariant, 0u, 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item == 0) return fail();
  for (uint32_t i = 0; i < 3; ++i)
    c.icall_this(site(2 + i), guest_addr::AnimatedModel_SetChannelPruning, item, i, 6u, 1u);
  c.icall_this(site(5), guest_addr::RateNode_SetRate, item, 60.0f);
  c.vcall(site(6), self, kE12SlotParams, self + EntityE12::kParamBlock);
  uint32_t place = ld32(self + EntityE12::kPlacement);
  if (place == 0) return fail();
  c.icall_cdecl(site(7), guest_addr::MemAlloc, PathRecordE::kSize, 0u);
  uint32_t record = c.g_eax;
  if (record != 0) {
    c.icall_this(site(8), guest_addr::PathRecordE_Construct, record);
    record = c.g_eax;
  }
  st32(self + EntityE12::kPathRecord, record);
  if (record == 0) return fail();
  c.icall_this(site(9), guest_addr::PathRecordE_Init, record, ld32(place + E12Placement::kPathId), 1u);
  if (c.al() == 0) return fail();
  c.icall_this(site(10), guest_addr::RandomInRecordRange, record);
  uint32_t pos = scene + SceneObjectApi::kPosition;
  c.icall_this(site(11), guest_addr::PathFollower_PlaceObject, record, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
               ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), scene);
  uint32_t speed = ld32(place + E12Placement::kSpeed);
  if (std::bit_cast<float>(speed) == ldf32(guest_data::FloatZero)) {
    stf32(self + EntityE12::kSpeedScale, 1.0f);
  } else {
    st32(self + EntityE12::kSpeedScale, speed);
  }
  c.icall_this(site(12), guest_addr::Object_SetModelGroupMask, self, 1u);
  c.icall_this(site(13), guest_addr::RegisteredObject_SetFlag4, self);
  c.call_this(site(14), EntityE12_ReadPointPause, self);
  c.call_this(site(15), EntityE12_FollowPath, self, kE12FirstStep, 0u);
  c.call_this(site(16), EntityE12_EnterState1, self);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x1834C0, EntityE12_EnterState0) {
  uint32_t self = c.g_ecx;
  st32(self + EntityE12::kEntryValue, c.arg(0));
  st32(self + EntityE12::kNext, c.arg(1));
  e12_enter(c, site(1), self, kE12Anim0, 0);
  c.ret(8);
}

GUEST_FUNCTION(0x1836A0, EntityE12_EnterState1) {
  uint32_t self = c.g_ecx;
  st32(self + EntityE12::kWaitTimer + CountdownTimer::kRemaining, ld32(self + EntityE12::kPause));
  st32(self + EntityE12::kWaitTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + EntityE12::kPause, 0);
  st8(self + EntityE12::kPausePending, 0);
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, seed);
  stf32(self + EntityE12::kEntryValue,
        static_cast<float>(c.fprec_mul(static_cast<double>(seed >> 1), ldf32(guest_data::RandomFloatScale))));
  e12_enter(c, site(1), self, kE12Anim1, 1);
  c.ret(0);
}

GUEST_FUNCTION(0x183480, EntityE12_EnterState2) {
  uint32_t self = c.g_ecx;
  stf32(self + EntityE12::kEntryValue, 0.0f);
  e12_enter(c, site(1), self, kE12Anim2, 2);
  c.ret(0);
}

GUEST_FUNCTION(0x183730, EntityE12_EnterState3) {
  uint32_t self = c.g_ecx;
  float value = c.arg_f32(0);
  bool two = value == ldf32(guest_data::FloatTwo);
  if (value == ldf32(guest_data::FloatZero) || two) {
    st8(self + EntityE12::kModeBits, static_cast<uint8_t>(ld8(self + EntityE12::kModeBits) | kE12Reacting));
    st8(self + EntityE12::kFromMoving, two ? 1 : 0);
  } else {
    st8(self + EntityE12::kFromMoving, 0);
  }
  st32(self + EntityE12::kEntryValue, c.arg(0));
  st32(self + EntityE12::kNext, c.arg(1));
  e12_enter(c, site(1), self, kE12Anim3, 3);
  c.ret(8);
}

GUEST_FUNCTION(0x183510, EntityE12_EnterState4) {
  uint32_t self = c.g_ecx;
  stf32(self + EntityE12::kEntryValue, 0.0f);
  e12_enter(c, site(1), self, kE12Anim4, 4);
  c.ret(0);
}

GUEST_FUNCTION(0x183850, EntityE12_IsCharacterNear) {
  uint32_t self = c.g_ecx;
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, ch, kE12NearMask);
    if (c.g_eax != 0) {
      c.set_al(0);
      c.ret(0);
      return;
    }
  }
  c.icall_cdecl(site(2), guest_addr::DistanceFromActiveCharacter, e12_scene(self) + SceneObjectApi::kPosition, 0.0f);
  double d = c.fpop();
  c.set_al(d <= ldf32(guest_data::FloatTen) ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x183470, EntityE12_StateBelow5) {
  c.set_al(ld32(c.g_ecx + EntityE12::kState) < 5 ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x1838F0, EntityE12_Update) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + EntityE12::kState);
  auto event = [&] { return ld32(self + EntityE12::kEventId) == kE12Event; };
  auto near = [&](uint32_t at) {
    c.call_this(site(at), EntityE12_IsCharacterNear, self);
    return c.al() != 0;
  };
  if (state < kE12States) {
    uint32_t target = ld32(guest_data::EntityE12_Update_JumpTable + 4 * state);
    uint32_t at = target - guest_addr::EntityE12_Update;
    int block = -1;
    for (int k = 0; k < 6; ++k)
      if (kE12Case[k] == at) block = k;
    switch (block) {
      case 0:
        c.call_this(site(1), EntityE12_StepAlongPath, self, 1u);
        if (event()) {
          int32_t next = lds32(self + EntityE12::kNext);
          if (next == 2) {
            if (near(2)) {
              c.call_this(site(3), EntityE12_EnterState3, self, 2.0f, 4u);
            } else {
              c.call_this(site(4), EntityE12_EnterState2, self);
            }
          } else if (next == 1) {
            if (near(2)) {
              c.call_this(site(3), EntityE12_EnterState3, self, 0.0f, 4u);
            } else {
              c.call_this(site(5), EntityE12_EnterState1, self);
            }
          }
        }
        break;
      case 1:
        if (!event()) {
          c.call_this(site(6), EntityE12_LevelBank, self);
        } else if (near(2)) {
          c.call_this(site(3), EntityE12_EnterState3, self, 0.0f, 4u);
        } else {
          c.icall_this(site(7), guest_addr::CountdownTimer_Update, self + EntityE12::kWaitTimer);
          if (c.al() == 0) {
            c.call_this(site(5), EntityE12_EnterState1, self);
          } else {
            c.call_this(site(8), EntityE12_EnterState0, self, 0.0f, 2u);
          }
        }
        break;
      case 2:
        c.call_this(site(1), EntityE12_StepAlongPath, self, 0u);
        if ((ld8(ld32(self + EntityE12::kPathRecord) + E12PathRecord::kFlags) & kE12PassedPoint) != 0)
          c.call_this(site(9), EntityE12_ReadPointPause, self);
        if (event()) {
          if (near(2)) {
            c.call_this(site(3), EntityE12_EnterState3, self, 2.0f, 4u);
          } else if (ld8(self + EntityE12::kPausePending) != 0) {
            c.call_this(site(8), EntityE12_EnterState0, self, 1.0f, 1u);
          }
        }
        break;
      case 3:
        if (!event()) {
          c.call_this(site(1), EntityE12_StepAlongPath, self, 1u);
        } else {
          int32_t next = lds32(self + EntityE12::kNext);
          uint8_t bits = ld8(self + EntityE12::kModeBits);
          if (next == 4) {
            stf32(self + EntityE12::kWaitTimer + CountdownTimer::kRemaining, kE12HoldTime);
            st32(self + EntityE12::kWaitTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
            c.call_this(site(10), EntityE12_EnterState4, self);
          } else if (next == 1) {
            st8(self + EntityE12::kModeBits, static_cast<uint8_t>(bits & ~kE12Reacting));
            c.call_this(site(5), EntityE12_EnterState1, self);
          } else if (next == 2) {
            st8(self + EntityE12::kModeBits, static_cast<uint8_t>(bits & ~kE12Reacting));
            c.call_this(site(4), EntityE12_EnterState2, self);
          }
        }
        break;
      case 4: {
        bool done = false;
        if (event()) {
          c.icall_this(site(7), guest_addr::CountdownTimer_Update, self + EntityE12::kWaitTimer);
          if (c.al() != 0) {
            done = true;
            if (ld8(self + EntityE12::kFromMoving) == 0) {
              c.call_this(site(3), EntityE12_EnterState3, self, 1.0f, 1u);
            } else {
              c.call_this(site(3), EntityE12_EnterState3, self, 3.0f, 2u);
            }
          }
        }
        if (!done) c.call_this(site(6), EntityE12_LevelBank, self);
        break;
      }
      case 5:
        c.icall_this(site(11), guest_addr::GameObject_ApplyModelDeltaFull, self, kE12DeltaAxes);
        if (event()) {
          c.icall_cdecl(site(12), guest_addr::SpawnTypedObjectAtObject, kE12SpawnType, e12_scene(self), 0u);
          c.g_eax = kE12Fail;
          c.ret(0);
          return;
        }
        break;
      default:
        c.ijump(target);
        return;
    }
  }
  c.icall_this(site(13), guest_addr::GameObject_ApplyCameraAxes, self, self + EntityE12::kParamBlock);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x183B30, EntityE12_HitCharacterWhileReacting) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + EntityE12::kModeBits) & kE12Reacting) != 0) {
    GuestLocal rec(c, E12HitRecord::kSize);
    guest_copy(rec + E12HitRecord::kPosition, e12_scene(self) + SceneObjectApi::kPosition, Vec4::kSize);
    c.vcall(site(1), self, kE12SlotSource);
    uint32_t source = c.g_eax;
    c.vcall(site(2), ld32(guest_data::ActiveCharacter), kE12ReportSlot, kE12ReportKind, 0u, 1u, rec.addr(), source, 0u);
  }
  c.g_eax = 2;
  c.ret(4);
}
