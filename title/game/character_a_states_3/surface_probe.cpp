// Character A's per-frame surface probe: a segment cast straight up from just above the character
// finds a surface; when its attributes mark it as one to stand in, a second cast down from just
// under it measures it, and the probe record and the surface-attribute bits are set. Also the
// action-1 test that the surface's attribute can veto.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"

namespace {
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace SQ = SegmentQuery;

constexpr uint32_t kProbeQuerySize = 208;         // the query record on the stack
constexpr uint32_t kProbeFirstState = 25;
constexpr uint32_t kProbeLastCase = 28;           // states 25..53 go through the title's table
constexpr uint32_t kProbeLabelClear = 0x5C;       // label offsets into the routine
constexpr uint32_t kProbeLabelKeep = 0x66;
constexpr uint32_t kSurfaceBits = S3::kSurfaceBit12 | S3::kSurfaceBit13;
constexpr uint16_t kSurfaceStand = 0x10;          // the attribute of a surface to measure
constexpr uint16_t kSurfaceAttr12 = 0x20;         // raises bit 12 of +1356
constexpr uint16_t kSurfaceAttr13 = 0x02;         // raises bit 13 of +1356
constexpr float kProbeUp = 20.0f;
constexpr float kProbeDown = -10.0f;
constexpr uint32_t kProbeAction = 1;

bool probe_ask(GuestContext& c, uint32_t ret, uint32_t self, uint32_t kind) {
  c.icall_this(ret, guest_addr::ReturnTrueForArg, self, kind);
  return c.al() != 0;
}

uint16_t probe_attributes(GuestContext& c, uint32_t ret, uint32_t record) {
  c.icall_this(ret, guest_addr::EntryRef_GetU16At6, record + SQ::kHitPartRef);
  return static_cast<uint16_t>(c.g_eax);
}

void probe_segment(GuestContext& c, uint32_t ret, uint32_t record, uint32_t start, uint32_t delta, float dy) {
  stf32(delta + Vec4::kX, 0.0f);
  stf32(delta + Vec4::kY, dy);
  stf32(delta + Vec4::kZ, 0.0f);
  stf32(delta + Vec4::kW, 0.0f);
  c.icall_this(ret, guest_addr::Segment_Set, record, start, delta, 0u, 0u, 0u, 0u);
}
}  // namespace

// No arguments; pops nothing.
GUEST_FUNCTION(0xFDF00, CharacterA_UpdateSurfaceProbe) {
  uint32_t self = c.g_ecx;
  st8(self + S3::kProbeHit, 0);
  bool by_package = probe_ask(c, site(1), self, 0);
  bool by_objects = probe_ask(c, site(2), self, 1);
  probe_ask(c, site(3), self, 2);

  // The surface-attribute bits are cleared unless the title's table keeps them for the state.
  uint32_t s = ld32(self + CA::kBehaviourState) - kProbeFirstState;
  bool clear = true;
  if (s <= kProbeLastCase) {
    uint32_t k = ld8(guest_data::CharacterA_UpdateSurfaceProbe_CaseIndex + s);
    uint32_t label = ld32(guest_data::CharacterA_UpdateSurfaceProbe_JumpTable + 4 * k);
    if (label == site.entry + kProbeLabelKeep) {
      clear = false;
    } else if (label != site.entry + kProbeLabelClear) {
      c.ijump(label);  // a label the title's table does not hold: continue there
      return;
    }
  }
  if (clear) st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~kSurfaceBits);

  GuestLocal record(c, kProbeQuerySize, 4);
  GuestLocal start(c, Vec4::kSize, 4);
  GuestLocal delta(c, Vec4::kSize, 4);
  uint32_t p = ld32(self + CA::kSceneObject) + CS::kPosition;
  stf32(start + Vec4::kX, ldf32(p + Vec4::kX));
  stf32(start + Vec4::kY,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(p + Vec4::kY)) + ldf32(guest_data::FloatHundredth))));
  stf32(start + Vec4::kZ, ldf32(p + Vec4::kZ));
  stf32(start + Vec4::kW, ldf32(p + Vec4::kW));
  st32(record + SQ::kHitPart, 0);
  probe_segment(c, site(4), record.addr(), start.addr(), delta.addr(), kProbeUp);
  if (by_package) c.icall_this(site(5), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager,
                               record.addr(), 0u);
  if (by_objects) c.icall_this(site(6), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager,
                               record.addr());
  float h = static_cast<float>(
      c.fprec(static_cast<double>(ldf32(record + SQ::kLimit)) * ldf32(guest_data::FloatTwenty)));
  if (ld8(record + SQ::kResult) != 0 && (probe_attributes(c, site(7), record.addr()) & kSurfaceStand) != 0) {
    if ((probe_attributes(c, site(8), record.addr()) & kSurfaceAttr12) != 0) {
      st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) | S3::kSurfaceBit12);
    }
    if ((probe_attributes(c, site(9), record.addr()) & kSurfaceAttr13) != 0) {
      st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) | S3::kSurfaceBit13);
    }
    stf32(self + S3::kProbeOffset, h);
    double below = c.fprec(static_cast<double>(h) - ldf32(guest_data::FloatThousandth));
    stf32(start + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(start + Vec4::kY)) + below)));
    probe_segment(c, site(10), record.addr(), start.addr(), delta.addr(), kProbeDown);
    c.icall_this(site(11), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, record.addr(), 0u);
    stf32(self + S3::kProbeMeasure,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(record + SQ::kLimit)) * ldf32(guest_data::FloatTen))));
    st8(self + S3::kProbeHit, 1);
  }
  delta.release();
  start.release();
  record.release();
  c.ret(0);
}

// (ignored); AL; pops 4. Action 1 is refused on a surface with attribute bit 12 unless the
// progress bits say to ignore the surface.
GUEST_FUNCTION(0xFBB90, CharacterA_TestAction1PressGated) {
  uint32_t self = c.g_ecx;
  if ((ld32(guest_data::ProgressDerivedBits) & S3::kProgressIgnoreSurface) == 0 &&
      (ld32(self + CA::kInputFlags) & S3::kSurfaceBit12) != 0) {
    c.set_al(0);
  } else {
    c.icall_this(site(1), guest_addr::Character_WasActionPressed, self, kProbeAction);
    c.set_al(c.al() != 0 ? 1 : 0);
  }
  c.ret(4);
}
