// The dialogue box's per-frame step and its pad input: the timed line, the revealed text waiting
// for the confirm button, the fade-out and the yes/no question.
#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/screen_objects_1/dialogue_box.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace DB = DialogueBox;
namespace DPad = DialoguePad;

bool update_group_hidden() {
  return ld8(ld32(guest_data::GameStateInGameScreen) + ScreenGroup::kSuspended) != 0;
}

// The active port's newly pressed buttons. Without a pad manager no button is pressed (the title
// would read through the null pointer).
uint32_t update_pressed() {
  uint32_t pads = ld32(guest_data::PadManagerObject);
  if (pads == 0) return 0;
  return ld32(pads + PadManagerBase::kPressed + 4 * ld8(guest_data::ActivePadIndex));
}

float update_add_step(GuestContext& c, float value) {
  return static_cast<float>(
      c.fprec(static_cast<double>(value) + static_cast<double>(ldf32(guest_data::TickOverFrameRate))));
}

void update_stamp() { st32(guest_data::ScreenInputStamp, ld32(guest_data::ItemModeCounter)); }

}  // namespace

// State 1: the line closes once its elapsed time reaches the limit; no limit keeps it open.
GUEST_FUNCTION(0x1A3050, DialogueBox_UpdateLine) {
  uint32_t self = c.g_ecx;
  float limit = ldf32(self + DB::kTimeLimit);
  if (limit > ldf32(guest_data::FloatZero) && ldf32(self + DB::kElapsed) < limit) {
    float elapsed = update_add_step(c, ldf32(self + DB::kElapsed));
    stf32(self + DB::kElapsed, elapsed);
    if (elapsed >= ldf32(self + DB::kTimeLimit)) c.icall_this(site(1), guest_addr::DialogueBox_Close, self, 0u);
  }
  c.ret(0);
}

// State 2: the text comes in (15 seconds a frame once the button sped it up), then closes by itself
// or on the confirm button, unless it is a long text.
GUEST_FUNCTION(0x1A30A0, DialogueBox_UpdateText) {
  uint32_t self = c.g_ecx;
  float limit = ldf32(self + DB::kTimeLimit);
  if (!(limit > ldf32(guest_data::FloatZero))) {
    c.ret(0);
    return;
  }
  float elapsed = ldf32(self + DB::kElapsed);
  if (elapsed < limit) {
    uint32_t flags = ld32(self + DB::kFlags);
    if ((flags & DialogueFlag::kNoSpeedUp) == 0 &&
        ((update_pressed() & DPad::kConfirm) != 0 || (flags & DialogueFlag::kSpedUp) != 0)) {
      st32(self + DB::kFlags, flags | DialogueFlag::kSpedUp);
      stf32(self + DB::kElapsed,
            static_cast<float>(c.fprec(static_cast<double>(elapsed) + static_cast<double>(DB::kFastReveal))));
    } else {
      stf32(self + DB::kElapsed, update_add_step(c, elapsed));
    }
    c.ret(0);
    return;
  }
  uint32_t flags = ld32(self + DB::kFlags);
  if ((flags & DialogueFlag::kLongText) != 0) {
    // Only the caller closes a long text.
  } else if ((flags & DialogueFlag::kAutoClose) != 0) {
    c.icall_this(site(1), guest_addr::DialogueBox_Close, self, 0u);
  } else {
    update_stamp();
    if ((update_pressed() & DPad::kConfirm) != 0) {
      c.icall_cdecl(site(2), guest_addr::Sound_Start, DPad::kConfirmSound);
      c.icall_this(site(3), guest_addr::DialogueBox_Close, self, 0u);
    }
  }
  stf32(self + DB::kElapsed, update_add_step(c, ldf32(self + DB::kElapsed)));
  c.ret(0);
}

GUEST_FUNCTION(0x1A3240, DialogueBox_Update) {
  uint32_t self = c.g_ecx;
  if (update_group_hidden()) {
    c.ret(0);
    return;
  }
  int32_t state = static_cast<int32_t>(ld32(self + DB::kState));
  if (state == DialogueState::kFading) {
    float left = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + DB::kTimeLimit)) -
                                            static_cast<double>(ldf32(guest_data::TickOverFrameRate))));
    stf32(self + DB::kTimeLimit, left);
    if (left <= ldf32(guest_data::FloatZero)) c.icall_this(site(1), guest_addr::DialogueBox_Close, self, 0u);
    c.ret(0);
    return;
  }
  if (state == DialogueState::kLine) {
    DialogueBox_UpdateLine();
    return;
  }
  if (state == DialogueState::kText) {
    DialogueBox_UpdateText();
    return;
  }
  c.ret(0);
}

// Moves the question's choice with the direction buttons and takes the answer on the confirm
// button: AL = 1 and the answer byte (1 = first option) once answered, else AL = 0.
GUEST_FUNCTION(0x1A3160, DialogueBox_HandleQuestionInput) {
  uint32_t self = c.g_ecx;
  uint32_t answer = c.arg(0);
  update_stamp();
  uint32_t pads = ld32(guest_data::PadManagerObject);
  if (!update_group_hidden() && static_cast<int32_t>(ld32(self + DB::kState)) == DialogueState::kQuestion &&
      pads != 0) {
    uint32_t w = update_pressed();
    if ((w & DPad::kFirstOption) != 0 && ld32(self + DB::kAnswer) == 0) {
      c.icall_cdecl(site(1), guest_addr::Sound_Start, DPad::kMoveSound);
      st32(self + DB::kAnswer, 1);
    }
    if ((w & DPad::kSecondOption) != 0 && ld32(self + DB::kAnswer) == 1) {
      c.icall_cdecl(site(2), guest_addr::Sound_Start, DPad::kMoveSound);
      st32(self + DB::kAnswer, 0);
    }
    if ((w & DPad::kConfirm) != 0) {
      c.icall_cdecl(site(3), guest_addr::Sound_Start, DPad::kConfirmSound);
      st32(self + DB::kFlags, ld32(self + DB::kFlags) | DialogueFlag::kFadeOut);
      c.icall_this(site(4), guest_addr::DialogueBox_Close, self, 0u);
      st8(answer, ld32(self + DB::kAnswer) != 0 ? 1 : 0);
      c.set_al(1);
      c.ret(4);
      return;
    }
  }
  c.set_al(0);
  c.ret(4);
}
