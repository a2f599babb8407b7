// Character F's launch readiness tests: a charged launch in the asked phase with launches left,
// and the aimed launch once the facing-target record is refreshed.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"

// thiscall (phase); AL = launches are left and the charge is in that phase (1: charging, any
// other: just ended).
GUEST_FUNCTION(0x1205A0, CharacterF_TestLaunchCharge) {
  namespace L = CharacterFLaunchTest;
  uint32_t self = c.g_ecx;
  int32_t phase = static_cast<int32_t>(c.arg(0));
  bool ready = false;
  if (lds16(guest_data::GameProgressRecord + CharacterFProgress::kLaunchCounter) > 0) {
    int32_t charge = lds32(self + CharacterF::kChargeState);
    ready = phase == L::kChargePhase ? charge == L::kCharging : charge == L::kChargeEnded;
  }
  c.set_al(ready ? 1 : 0);
  c.ret(4);
}

// thiscall (unread); AL = the launch meter is within its limit, countdown A has run out and
// action 4 is held. The facing-target record is refreshed whenever the meter allows.
GUEST_FUNCTION(0x120480, CharacterF_ScanAheadAndTestAction4) {
  namespace L = CharacterFLaunchTest;
  uint32_t self = c.g_ecx;
  if (ldf32(guest_data::GameProgressRecord + CharacterFProgress::kLaunchMeter) > ldf32(guest_data::Float_31DAAC)) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t scene = ld32(self + CharacterF::kSceneObject);
  {
    GuestLocal axis(c, Vec4::kSize, 4);
    GuestVec4 rot{scene + CharacterFScene::kRotation};
    c.icall_cdecl(site(1), guest_addr::RotateVector, axis.addr(), 0.0f, 0.0f, -1.0f, 0.0f, ld32(rot.at(0)),
                  ld32(rot.at(1)), ld32(rot.at(2)), ld32(rot.at(3)), L::kRotateMode);
    GuestVec4 pos{scene + CharacterFScene::kPosition};
    GuestVec4 dir{axis.addr()};
    float y = static_cast<float>(c.fprec(static_cast<double>(pos.get(1)) + ldf32(guest_data::FloatOne)));
    c.icall_this(site(2), guest_addr::Character_LargeStep12E440, self + CharacterF::kFacingTarget, L::kTargetMask,
                 pos.get(0), y, pos.get(2), pos.get(3), dir.get(0), dir.get(1), dir.get(2), dir.get(3), L::kTargetMode,
                 L::kTargetRange, L::kTargetCosine);
  }
  if (static_cast<double>(ldf32(self + CharacterF::kCountdownA)) <= ldf32(guest_data::FloatZero)) {
    c.icall_this(site(3), guest_addr::Character_IsActionHeld, self, CharacterF::kAction4);
    c.set_al(c.al() != 0 ? 1 : 0);
  } else {
    c.set_al(0);
  }
  c.ret(4);
}
