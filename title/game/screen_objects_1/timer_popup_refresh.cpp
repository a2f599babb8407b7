// The timer pop-up's refresh: lays the element column out above the display's message box, shows
// the elements of the mode, formats the timer and count texts, sets the icon and re-arms the
// count run-down.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/game/screen_objects_1/text_panel.h"
#include "title/game/screen_objects_1/timer_popup.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace {

namespace TPU = TimerPopup;
namespace PE = PopupElement;
namespace PPO = PopupProgressObject;

constexpr uint8_t kRefreshRecordShown = 0x08;  // bit 3 of the game state's flags
constexpr uint8_t kRefreshRecordAlt = 0x20;    // bit 5

// Bundles the guest calls of one refresh. Each call takes the next site number from n, so the
// numbers follow the order in which calls are really made, and a skipped branch uses none. In a
// nested hide(find(id)) the lookup therefore gets the lower number.
struct RefreshCalls {
  GuestContext& c;
  GuestSite site;
  uint32_t self;
  int n = 0;
  uint32_t ret() { return site(++n); }
  // The result may be 0 for a missing element. hide and show accept that, but set_word does not
  // check, so test the element before calling it.
  uint32_t find(uint32_t id) {
    c.icall_this(ret(), guest_addr::ScreenItemB_FindElementByKey, self, id);
    return c.g_eax;
  }
  void hide(uint32_t e) {
    if (e != 0) c.icall_this(ret(), guest_addr::ScreenItemA_HideTree, e, PE::kAllKeys, 1u);
  }
  void show(uint32_t e) {
    if (e != 0) c.icall_this(ret(), guest_addr::ScreenItemA_ShowTree, e, PE::kAllKeys, 1u);
  }
  void set_word(uint32_t e, uint32_t id) { c.icall_this(ret(), guest_addr::ScreenObject_SetWord652, e, id); }
  uint32_t registered() {
    c.icall_this(ret(), guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
    return c.g_eax;
  }
  uint32_t font() {
    c.icall_cdecl(ret(), guest_addr::SortedKeyTable_Find, PE::kPackage);
    return c.g_eax;
  }
  // The timer text: minutes and seconds of the frames (0.0: the display's own timer).
  void format_time(uint32_t display, float frames) {
    // Seconds are fetched before minutes, yet the format takes minutes first.
    c.icall_this(ret(), guest_addr::ScreenGroup_TimerSeconds, display, frames, 0u);
    uint32_t seconds = c.g_eax;
    c.icall_this(ret(), guest_addr::ScreenGroup_TimerMinutes, display, frames, 0u);
    uint32_t minutes = c.g_eax;
    // The buffer holds 10 characters including the terminator; the count text starts right behind
    // it.
    c.icall_cdecl(ret(), guest_addr::Crt_sprintf, self + TPU::kTimerText, guest_data::TextMinutesSecondsFormat,
                  minutes, seconds);
  }
};

}  // namespace

// Rebuilds the pop-up's look from its mode and finished flag, the display's timer and the
// registered object. The order matters: the visibility step sets a default that the timer and
// count steps then override for single elements, and the count step reuses the time text formatted
// before it.
GUEST_FUNCTION(0x1A3EB0, TimerPopup_Refresh) {
  uint32_t self = c.g_ecx;
  RefreshCalls k{c, site, self};
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  uint32_t elements = ld32(self + TPU::kElements);
  int32_t count = lds32(self + TPU::kElementCount);
  bool finished = ld8(self + TPU::kFinished) != 0;
  uint32_t mode = ld32(self + TPU::kMode);

  // 1. Layout: the column ends just above the display's message box, or drops when finished.
  if (!finished) {
    // The box is a TextPanel embedded in the display, so this is the y of its outer rectangle.
    int32_t box_y = lds32(display + ScreenGroup::kDialogueBox + TextPanel::kY);
    float target = static_cast<float>(
        c.fprec_sub(static_cast<double>(box_y), ldf32(guest_data::Float_2F0DA4)));
    c.icall_this(k.ret(), guest_addr::ScreenLayout_UnmapY, self + TPU::kLayout, target);
    // The converted y comes back on the floating-point stack and has to be popped exactly once.
    double y = c.fpop();
    // Starting from 0 means a column that ends above 0 is measured as ending at 0.
    double bottom = 0.0;
    for (int32_t i = 0; i < count; ++i) {
      uint32_t e = ld32(elements + 4 * static_cast<uint32_t>(i));
      double end = c.fprec(static_cast<double>(ldf32(e + PE::kY)) + ldf32(e + PE::kHeight));
      if (end > bottom) bottom = end;
    }
    // One shift for all elements keeps their spacing. Ends at 120 and 180 with a y of 300 give a
    // shift of 120, so the lowest ends at 300; a repeat with the same box then shifts by 0.
    double shift = c.fprec_sub(y, bottom);
    for (int32_t i = 0; i < count; ++i) {
      uint32_t e = ld32(elements + 4 * static_cast<uint32_t>(i));
      stf32(e + PE::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(e + PE::kY)) + shift)));
    }
  } else {
    for (int32_t i = 0; i < count; ++i) {
      uint32_t e = ld32(elements + 4 * static_cast<uint32_t>(i));
      // Added to the current y, so the result depends on where the column stood before, unlike the
      // branch above, which aims at a fixed end.
      stf32(e + PE::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(e + PE::kY)) +
                                                   ldf32(guest_data::FloatFifty))));
    }
  }

  // 2. Visibility by mode.
  if (mode != 0 && !finished) {
    // A running timed mode shows its time through the second timer element, so the main timer and
    // its frame go.
    k.hide(k.find(PE::kFrame));
    k.hide(k.find(PE::kTimer));
  } else {
    // Mode 0 and a finished pop-up use the main timer instead, so all four count elements are
    // hidden.
    for (uint32_t id : {PE::kCountA, PE::kCountB, PE::kSecondTimer, PE::kCountText}) k.hide(k.find(id));
  }

  // 3. The timer element.
  uint32_t frame = k.find(PE::kFrame);
  uint32_t timer = k.find(PE::kTimer);
  // Set only when a running mode 1 has formatted its time, which the count step relies on.
  bool count_step = false;
  if (timer != 0) {
    st32(timer + PE::kFont, k.font());
    st32(timer + PE::kFontId, PE::kTimerFont);
    k.set_word(timer, PE::kPlainText);
    // The element points into the pop-up itself, so later formatting into this buffer changes the
    // text without another store.
    st32(timer + PE::kString, self + TPU::kTimerText);
    double zero = ldf32(guest_data::FloatZero);
    if (mode == 1) {
      // 4. Time remaining (or elapsed without a mode time); a finished pop-up shows the record text.
      if (!(static_cast<double>(ldf32(display + ScreenGroup::kTimer)) > zero)) {
        // No time on the display's timer means nothing to show; the negated test also catches a
        // value that is not a number.
        k.hide(timer);
        k.hide(frame);
      } else if (finished) {
        k.show(timer);
        st32(timer + PE::kFont, k.font());
        st32(timer + PE::kFontId, PE::kRecordFont);
        // Drops the buffer pointer set above, so the element no longer refers to the time text and
        // uses the record text ID set next.
        st32(timer + PE::kString, 0);
        k.set_word(timer, PE::kRecordText);
        k.hide(frame);
      } else {
        // A mode time of 5400 with 1800 on the display's timer leaves 3600 frames. Without a mode
        // time v stays 0.0, which makes format_time use the display's own timer.
        float mode_time = ldf32(self + TPU::kModeTime);
        float v = 0.0f;
        if (static_cast<double>(mode_time) != zero)
          v = static_cast<float>(c.fprec(static_cast<double>(mode_time) - ldf32(display + ScreenGroup::kTimer)));
        k.format_time(display, v);
        // The main timer is hidden here, but its text was still needed because the second timer
        // reads the same buffer.
        count_step = true;
      }
    } else if (mode == 0) {
      // 5. The mode time, else the record time of the registered object.
      uint32_t obj = k.registered();
      float mode_time = ldf32(self + TPU::kModeTime);
      uint8_t flags = ld8(guest_data::GameStateFlags);
      bool record_run = lds32(obj + PPO::kState) == PPO::kRecordRun;
      // A mode time takes precedence over any stored record.
      if (static_cast<double>(mode_time) > zero) {
        k.show(timer);
        k.format_time(display, mode_time);
      } else if ((flags & kRefreshRecordShown) != 0 || record_run) {
        c.icall_this(k.ret(), guest_addr::KeyedWordTable_Find, guest_data::BestValueTable, ld32(obj + PPO::kId));
        uint32_t r = c.g_eax;
        // An object without a record leaves the timer and frame as the visibility step left them.
        if (r != 0) {
          // The whole "or" is the condition: either the flag bit or a record run selects the
          // alternative time.
          float value = (flags & kRefreshRecordAlt) != 0 || record_run ? ldf32(r + TimeRecord::kTimeAlt)
                                                                       : ldf32(r + TimeRecord::kTime);
          k.show(timer);
          // A record of 0 means no time yet. It needs its own text, since format_time would take
          // 0.0 as a request for the display's timer.
          if (static_cast<double>(value) > zero) {
            k.format_time(display, value);
          } else {
            c.icall_cdecl(k.ret(), guest_addr::Crt_sprintf, self + TPU::kTimerText, guest_data::TextNoTimeFormat);
          }
          if (frame != 0) k.set_word(frame, PE::kRecordFrameText);
        }
      } else {
        k.hide(timer);
        k.hide(frame);
      }
    }
  }

  // 6. The count of mode 1.
  if (count_step) {
    uint32_t obj = k.registered();
    // The count is copied into the pop-up first, and the sign test and the formatting below both
    // use that copy.
    st32(self + TPU::kCount, ld32(obj + PPO::kCount));
    k.show(k.find(PE::kCountA));
    uint32_t second = k.find(PE::kSecondTimer);
    if (second != 0) {
      k.set_word(second, PE::kPlainText);
      st32(second + PE::kString, self + TPU::kTimerText);
    }
    uint32_t text = k.find(PE::kCountText);
    if (text != 0) {
      // A negative count hides the number and its companion element, while 0 is still shown. The
      // first count element stays visible either way.
      if (lds32(self + TPU::kCount) < 0) {
        k.hide(text);
        k.hide(k.find(PE::kCountB));
      } else {
        k.set_word(text, PE::kPlainText);
        st32(text + PE::kString, self + TPU::kCountText);
        // Also limited to 10 characters with the terminator, because the hidden-by-request flag
        // follows directly.
        c.icall_cdecl(k.ret(), guest_addr::Crt_sprintf, self + TPU::kCountText, guest_data::TextCountFormat,
                      ld32(self + TPU::kCount));
        k.show(k.find(PE::kCountB));
      }
    }
  }

  // 7. The icon of the registered object; 8. the run-down re-armed.
  uint32_t icon = k.find(PE::kIcon);
  uint32_t obj = k.registered();
  // Both lookups can give 0, in which case the icon keeps its earlier word.
  if (icon != 0 && obj != 0) {
    c.icall_this(k.ret(), guest_addr::SmallObject_GetAreaTableValue, obj);
    k.set_word(icon, c.g_eax);
  }
  // Zero is the resting value; it stays unless the object asks for a run-down.
  stf32(self + TPU::kTick, 0.0f);
  if (obj != 0 && ld8(obj + PPO::kRunDown) != 0) {
    double frames = x87_step::fild_unsigned(c, ld32(guest_data::BaseRate));
    // Arms the tick with one base rate's worth of frames, for example 60.0 at a rate of 60, and
    // clears the started flag so the run-down can begin anew.
    stf32(self + TPU::kTick, static_cast<float>(frames));
    st8(self + TPU::kRunDownStarted, 0);
  }
  c.g_ecx = self;
  // Leaves by a tail jump, so the base function returns to the refresh's caller and needs the
  // pop-up in ecx.
  c.ijump(guest_addr::ScreenItemB_EnsureDrawTarget);
}
