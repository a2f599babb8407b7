// The satellite ring object's spawn slots: each satellite's countdown, re-armed when it runs out,
// when an object is created at the satellite's attachment point.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_progress_flags.h"

namespace {
namespace SR = SatelliteRing;
namespace SS = SatelliteRingSpawn;
}  // namespace

// One float stack word, not read; pops 4.
GUEST_FUNCTION(0x111EB0, SatelliteRing_RunSpawnSlots) {
  uint32_t self = c.g_ecx;
  const int32_t count = lds32(self + SR::kSlotCount);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t item = ld32(self + SR::kSlotItems + 4 * static_cast<uint32_t>(i));
    if (item == 0) continue;
    uint32_t timer = self + SR::kSlotTimers + 4 * static_cast<uint32_t>(i);
    const double t = ldf32(timer);
    if (t > ldf32(guest_data::FloatZero)) {
      stf32(timer, static_cast<float>(c.fprec(t - ldf32(guest_data::BaseOverFrameRate))));
      continue;
    }
    uint32_t node = ld32(self + SR::kNode);
    if (node == 0) {
      stf32(timer, 120.0f);
    } else {
      c.icall_this(site(1), guest_addr::Random_Float, guest_data::GameRandomSeed);
      double rnd = c.fpop();
      stf32(timer, static_cast<float>(c.fprec(c.fprec_mul(ldf32(node + SS::kNodeSpread), rnd) +
                                              ldf32(node + SS::kNodeShortest))));
    }
    GuestLocal answer(c, 4), record(c, SS::kRecordSize), matrix(c, SS::kMatrixSize), zero(c, 16), angles(c, 16);
    st32(answer.addr(), 0);
    // A satellite that does not answer leaves the record as it was: it starts cleared, so the
    // object then appears at the ring object's own origin.
    guest_fill32(record.addr(), 0, SS::kRecordSize / 4);
    c.vcall(site(2), item, SS::kSlotPointQuery, SS::kPointId, record.addr(), 0u, answer.addr());
    uint32_t scene = ld32(self + SR::kSceneObject);
    c.icall_this(site(3), guest_addr::SceneNode_BuildLocalMatrix, scene, matrix.addr());
    c.icall_this(site(4), guest_addr::TransformRecord_ApplyMatrix, record.addr(), matrix.addr());
    c.icall_this(site(5), guest_addr::RegisteredObject_CreateFromFactory, self, SS::kSpawnKey,
                 CharacterCLaunch::kAnySecondKey, record.addr(), 0u, 0u);
    uint32_t obj = c.g_eax;
    if (obj == 0) continue;
    guest_fill32(zero.addr(), 0, 4);
    c.icall_this(site(6), guest_addr::Character_SetMotionFromVector, obj, zero.addr());
    GuestVec4{angles.addr()}.copy_from(GuestVec4{ld32(self + SR::kSceneObject) + CharacterCSetup::kSceneOrientation});
    c.icall_this(site(7), guest_addr::ObjectModel_SetVector216, obj, angles.addr());
    st32(obj + SS::kLaunchedWord1024, ld32(obj + SS::kLaunchedWord1024) | 1);
  }
  c.ret(4);
}
