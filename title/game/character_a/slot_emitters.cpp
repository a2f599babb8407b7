// Character A's two slot emitters: a smoothed request spawns them, model points lay them out
// each frame, and a request that has died away marks them.
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/game/character_a/character_a.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"

namespace {

// Carried over from call to call; this is the level that is compared with the threshold.
inline constexpr uint32_t kEmitterSmoothed = 4884;  // f32
// Holds a request for one update: it is read at the start and zeroed at the end, so a lasting
// effect needs a new request before each call.
inline constexpr uint32_t kEmitterRequest = 4888;   // f32
inline constexpr uint32_t kEmitterKey = 0x01000040;
inline constexpr uint32_t kEmitterEffect = 0x19000003;
inline constexpr uint32_t kEmitterNone = 0xFFFFFFFFu;
inline constexpr uint32_t kEmitterSegments = 20;
// The slot number is the key under which an emitter is spawned and later found again, so look-up
// and spawn must use the same one.
inline constexpr uint32_t kEmitterSlot1 = 1;
inline constexpr uint32_t kEmitterSlot2 = 2;
inline constexpr uint32_t kPoint13 = 0x10000013;
inline constexpr uint32_t kPoint18 = 0x10000018;
inline constexpr uint32_t kPoint14 = 0x10000014;
inline constexpr uint32_t kPoint19 = 0x10000019;
inline constexpr uint32_t kPointRecord = 16;  // four floats

}  // namespace

// No arguments, no result.
GUEST_FUNCTION(0xDCE20, CharacterA_UpdateSlotEmitters) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterA::kSceneObject);
  float smoothed = ldf32(self + kEmitterSmoothed);
  // Moves the smoothed level a fixed share of the way to the request: with a factor of 0.5, level
  // 0 and request 0.75 give 0.375. Each step passes through c.fprec, so joining the steps could
  // change the stored bits.
  double diff = c.fprec(double(ldf32(self + kEmitterRequest)) - double(smoothed));
  double step = c.fprec(diff * double(ldf32(guest_data::Float_2F61A0)));
  stf32(self + kEmitterSmoothed, static_cast<float>(c.fprec(double(smoothed) + step)));

  // Both items are looked up anew on each call, which overwrites whatever the last update stored;
  // an emitter that has gone since then reads as zero here.
  c.icall_cdecl(site(1), guest_addr::FindEmitterByOwnerAndKey, scene, kEmitterSlot1);
  st32(self + CharacterA::kSlotItem1, c.g_eax);
  c.icall_cdecl(site(2), guest_addr::FindEmitterByOwnerAndKey, scene, kEmitterSlot2);
  st32(self + CharacterA::kSlotItem2, c.g_eax);

  // Stays true unless the level is strictly above the threshold, so a level equal to it already
  // counts as falling.
  bool falling = true;
  if (ldf32(self + kEmitterSmoothed) > ldf32(guest_data::Float_2F0AA4)) {
    falling = false;
    // Spawns only into an empty slot. A spawn that fails stores zero and is tried again on the
    // next call above the threshold.
    if (ld32(self + CharacterA::kSlotItem1) == 0) {
      c.icall_cdecl(site(3), guest_addr::SpawnEmitterByKey, kEmitterKey, kEmitterEffect, scene,
                    kEmitterSlot1, kEmitterNone, kEmitterNone, kEmitterSegments);
      st32(self + CharacterA::kSlotItem1, c.g_eax);
    }
    if (ld32(self + CharacterA::kSlotItem2) == 0) {
      c.icall_cdecl(site(4), guest_addr::SpawnEmitterByKey, kEmitterKey, kEmitterEffect, scene,
                    kEmitterSlot2, kEmitterNone, kEmitterNone, kEmitterSegments);
      st32(self + CharacterA::kSlotItem2, c.g_eax);
    }
  }

  uint32_t e1 = ld32(self + CharacterA::kSlotItem1);
  uint32_t e2 = ld32(self + CharacterA::kSlotItem2);
  // Points are laid out only for a complete pair; a single emitter gets none. This also runs while
  // the level is falling, as long as both emitters exist.
  if (e1 != 0 && e2 != 0) {
    // Six point records; a point the model lacks is handed on as zeros.
    GuestLocal points(c, 6 * kPointRecord, 4);
    guest_fill32(points.addr(), 0, 6 * 4);
    // The six records lie back to back in one local block, in the order 13, 18, 14, 19, then the
    // two middle points.
    uint32_t p13 = points.addr();
    uint32_t p18 = p13 + kPointRecord;
    uint32_t p14 = p18 + kPointRecord;
    uint32_t p19 = p14 + kPointRecord;
    uint32_t m2 = p19 + kPointRecord;
    uint32_t m1 = m2 + kPointRecord;
    c.icall_this(site(5), guest_addr::Character_GetModelPointById, self, kPoint13, 0u, p13);
    c.icall_this(site(6), guest_addr::Character_GetModelPointById, self, kPoint18, 0u, p18);
    c.icall_this(site(7), guest_addr::Character_GetModelPointById, self, kPoint14, 0u, p14);
    c.icall_this(site(8), guest_addr::Character_GetModelPointById, self, kPoint19, 0u, p19);
    // Indices 0 and 2 are the ends of an emitter's row and index 1 the middle. Points 14 and 19
    // belong to emitter 2, points 13 and 18 to emitter 1.
    c.icall_this(site(9), guest_addr::PointGrid_SetPoint, e2, p14, 0u);
    c.icall_this(site(10), guest_addr::PointGrid_SetPoint, e2, p19, 2u);
    c.icall_this(site(11), guest_addr::PointGrid_SetPoint, e1, p13, 0u);
    c.icall_this(site(12), guest_addr::PointGrid_SetPoint, e1, p18, 2u);
    double half = ldf32(guest_data::FloatHalf);
    GuestVec4 a14{p14}, a19{p19}, a13{p13}, a18{p18}, b2{m2}, b1{m1};
    for (int k = 0; k < 4; ++k) {
      // Starts at the second end and goes a share of the way to the first: for 20 and 25 with a
      // factor of 0.5 that is 25 + (20 - 25) * 0.5 = 22.5. All four floats are treated alike, w
      // included.
      double d2 = c.fprec(c.fprec(double(a14.get(k)) - double(a19.get(k))) * half);
      b2.set(k, static_cast<float>(c.fprec(double(a19.get(k)) + d2)));
      double d1 = c.fprec(c.fprec(double(a13.get(k)) - double(a18.get(k))) * half);
      b1.set(k, static_cast<float>(c.fprec(double(a18.get(k)) + d1)));
    }
    c.icall_this(site(13), guest_addr::PointGrid_SetPoint, e2, m2, 1u);
    c.icall_this(site(14), guest_addr::PointGrid_SetPoint, e1, m1, 1u);
  }
  if (falling) {
    // Each slot is tested by itself, so a lone emitter is marked although it received no points.
    if (ld32(self + CharacterA::kSlotItem1) != 0) {
      c.icall_this(site(15), guest_addr::PointGrid_SetChanged, ld32(self + CharacterA::kSlotItem1));
    }
    if (ld32(self + CharacterA::kSlotItem2) != 0) {
      c.icall_this(site(16), guest_addr::PointGrid_SetChanged, ld32(self + CharacterA::kSlotItem2));
    }
  }
  stf32(self + kEmitterRequest, 0.0f);
  c.ret(0);
}
