// The area menu's per-frame step: closing, the layout state machine (leave track, layout switch,
// enter track, input), the step of the opening mode, the texts and the next and previous
// markers.
#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/pad_input.h"
#include "title/common/case_rank.h"
#include "title/game/screen_classes/area_menu.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace AMS = AreaMenuScreen;
namespace AST = AreaMenuStep;

// Handed to routine_case_or_none together with the routine's name. It sits at file scope, so its
// value outlives a single step and is shared by whichever menu is stepping.
std::atomic<bool> area_step_leave_reported{false};

// The leave tracks in the order of their cases.
constexpr uint32_t kAreaLeaveTracks[AST::kLeaveTracks] = {0x6100002Bu, 0x6100002Eu, 0x61000044u, 0x61000030u,
                                                          0x61000029u};

// Bundles the guest context, call sites, menu address and opening mode for one step. The mode is a
// copy taken at entry, so later branches keep using that value even if a call changes the field.
// Layout and flags are read from guest memory on demand.
struct AreaStep {
  GuestContext& c;
  GuestSite site;
  uint32_t self;
  int32_t mode;

  // Returns the element's guest address, or 0 when the current layout has no such element, so
  // callers test the result before storing through it.
  uint32_t find(uint32_t ret, uint32_t key) {
    c.icall_this(ret, guest_addr::ScreenItemB_FindElementByKey, self, key);
    return c.g_eax;
  }
  void show(uint32_t ret, uint32_t key, bool on, uint32_t animated) {
    c.icall_this(ret, guest_addr::ScreenItemB_ShowElement, self, key, on ? 1u : 0u, animated);
  }
  // Takes two site numbers because it makes two calls. The second call is made after a successful
  // lookup, so hiding an element the layout lacks does nothing.
  void hide(uint32_t find_ret, uint32_t hide_ret, uint32_t key) {
    const uint32_t e = find(find_ret, key);
    if (e != 0) c.icall_this(hide_ret, guest_addr::ScreenItemA_HideTree, e, 0xFFFFFFFFu, 1u);
  }
  void set_text(uint32_t ret, uint32_t e, uint32_t text) {
    c.icall_this(ret, guest_addr::ScreenObject_SetWord652, e, text);
  }
  void close(uint32_t ret) { c.vcall(ret, self, AMS::kSlotClose, 0u); }
  // Read, mask and write back, so the other flag bits survive: 0x19D becomes 0x18D when the
  // display bit is 0x10.
  void clear_display_flag() { st32(self + AMS::kFlags, ld32(self + AMS::kFlags) & ~AMS::kFlagDisplayByte); }
  uint32_t layout() const { return ld32(self + AMS::kLayoutId); }

  // The next and previous markers show whether there is an area to step to in the mode's sense;
  // in mode 1 the two marker arrows show whether the area has more than one marker.
  void markers(uint32_t animated, int base) {
    // One guest buffer holds two pairs, the next area at p and the previous one at q. It belongs
    // to this call, so the pointers must not be kept after markers() returns.
    GuestLocal pairs(c, 2 * AreaKeyPair::kSize, 4);
    const uint32_t p = pairs.addr();
    const uint32_t q = pairs + AreaKeyPair::kSize;
    if (mode == AMS::kModeTravel) {
      // Each of the three lookups leaves a pair's address in g_eax. The shared test below reads
      // key A through it, so no other guest call may come between. A key A of -1 means there is no
      // area in that direction and the marker is switched off.
      c.icall_this(site(base), guest_addr::AreaFlags_NextOpenArea, guest_data::AreaFlagTable, p);
    } else if (mode == AMS::kModeChoose) {
      c.icall_this(site(base + 1), guest_addr::AreaFlags_NextAreaWithMarkers, guest_data::AreaFlagTable, p);
    } else {
      c.icall_this(site(base + 2), guest_addr::AreaFlags_FindNext, guest_data::AreaFlagTable, p, 0u, 0u);
    }
    show(site(base + 3), AST::kNextMarker, lds32(c.g_eax + AreaKeyPair::kKeyA) != -1, animated);
    if (mode == AMS::kModeTravel) {
      c.icall_this(site(base + 4), guest_addr::AreaFlags_PreviousOpenArea, guest_data::AreaFlagTable, q);
    } else if (mode == AMS::kModeChoose) {
      c.icall_this(site(base + 5), guest_addr::AreaFlags_PreviousAreaWithMarkers, guest_data::AreaFlagTable, q);
    } else {
      c.icall_this(site(base + 6), guest_addr::AreaFlags_FindPrevious, guest_data::AreaFlagTable, q, 0u, 0u);
    }
    show(site(base + 7), AST::kPrevMarker, lds32(c.g_eax + AreaKeyPair::kKeyA) != -1, animated);
    // The arrows are touched here in choose mode alone, and then only if the layout contains the
    // marker group. The other modes rely on the explicit hides near the end of the step.
    if (mode == AMS::kModeChoose && find(site(base + 8), AST::kMarkerGroup) != 0) {
      c.icall(site(base + 9), guest_addr::MapMarkers_CountCurrentArea);
      show(site(base + 10), AST::kMarkerUp, static_cast<int32_t>(c.g_eax) > AST::kMarkersShownAbove, animated);
      c.icall(site(base + 11), guest_addr::MapMarkers_CountCurrentArea);
      show(site(base + 12), AST::kMarkerDown, static_cast<int32_t>(c.g_eax) > AST::kMarkersShownAbove, animated);
    }
  }
};

// Sites 1-19 and from 60 on belong to the step itself, 20-32 to the marker update of state 0 and
// 40-52 to the one of the settled state.
constexpr int kAreaMarkersLive = 20;
// markers() uses its base plus 0 to 12, so base 20 ends at 32 and base 40 at 52. Calls added there
// must keep the two ranges apart from each other and from site 60.
constexpr int kAreaMarkersSettled = 40;

}  // namespace

// Runs one frame on the menu in ecx. A missing pad leaves early. Otherwise the close buttons, the
// state machine, the mode's own step and the texts run in that order, and both exits jump to
// ScreenItemB_Step. Texts come last so that they use area keys changed earlier in the same frame.
GUEST_FUNCTION(0x1B5200, AreaMenuScreen_Step) {
  AreaStep s{c, site, c.g_ecx, lds32(c.g_ecx + AMS::kMode)};
  const uint32_t self = s.self;
  const int32_t mode = s.mode;

  // A lost pad closes the menu and tells whoever opened it.
  c.icall_cdecl(site(1), guest_addr::Input_IsActivePadPresent);
  if (c.g_eax == 0) {
    s.close(site(2));
    // Here the timer popup is dismissed with 0 and the display flag is cleared whatever the
    // answer. The caller below is told in this mode too, unlike on the button path.
    if (mode == AMS::kModeReturn) {
      c.icall_cdecl(site(3), guest_addr::TimerPopup_Dismiss, 0u);
      s.clear_display_flag();
    }
    const uint32_t caller = ld32(self + AMS::kCaller);
    if (caller != 0) c.icall_this(site(4), guest_addr::ShopSlot_Decline, caller);
    // The calls above may have changed ecx, so the menu address is loaded again before the jump
    // hands control to the base step.
    c.g_ecx = self;
    c.ijump(guest_addr::ScreenItemB_Step);
    return;
  }

  // Closing by button; the rest of the step still runs.
  const bool by_menu_button = take_pressed_once(c, site(5), AST::kCloseMenu);
  // The two buttons are kept apart because TimerPopup_Dismiss is told which one closed the menu.
  // The back button is still polled when the menu button was seen, and with both pressed the
  // argument stays 1.
  bool close = by_menu_button;
  if ((s.layout() == AMS::kMainLayout || mode == AMS::kModeReturn) &&
      take_pressed_once(c, site(6), AST::kCloseBack)) {
    close = true;
  }
  if (close) {
    const uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) c.icall_this(site(7), guest_addr::Character_SuppressAllActions, character);
    c.icall_cdecl(site(8), guest_addr::Sound_Start, AST::kCloseSound);
    s.close(site(9));
    if (mode == AMS::kModeReturn) {
      c.icall_cdecl(site(10), guest_addr::TimerPopup_Dismiss, by_menu_button ? 1u : 0u);
      // The answer is a byte in al; the upper bits of eax carry no meaning, hence the mask. A zero
      // byte clears the display flag, a nonzero one leaves it set.
      if ((c.g_eax & 0xFFu) == 0) s.clear_display_flag();
    } else {
      const uint32_t caller = ld32(self + AMS::kCaller);
      if (caller != 0) c.icall_this(site(11), guest_addr::ShopSlot_Decline, caller);
    }
  }

  // The layout state machine.
  bool settled = false;
  // Runs at most twice. A finished leave track switches the layout, sets the live state and goes
  // round again, so the new layout's track can start in the same frame. The live and settled
  // branches both break.
  for (;;) {
    const int32_t state = lds32(self + AMS::kState);
    if (state == AMS::kSettled) {
      settled = true;
      break;
    }
    if (state == AMS::kLeaving) {
      c.icall_this(site(12), guest_addr::ScreenItemB_AllElementsFinished, self);
      if ((c.g_eax & 0xFFu) == 0) break;
      // Must be read before ChangeLayout, because the test below needs the layout being left and
      // the call replaces the stored id.
      const uint32_t old_layout = s.layout();
      c.icall_this(site(13), guest_addr::ScreenItemB_ChangeLayout, self, ld32(self + AMS::kRequested));
      // Going from layout C to layout B selects a second track on top of the enter track and
      // resets the track filter to -1. The remaining switches leave the filter as it was.
      if (old_layout == AMS::kLayoutC && ld32(self + AMS::kRequested) == AMS::kLayoutB) {
        c.icall_this(site(14), guest_addr::ScreenItemB_SelectTrack, self, AST::kEnterTrack);
        c.icall_this(site(15), guest_addr::ScreenItemB_SelectTrack, self, AST::kBackTrack);
        st32(self + AMS::kTrackFilter, 0xFFFFFFFFu);
      } else {
        c.icall_this(site(16), guest_addr::ScreenItemB_SelectTrack, self, AST::kEnterTrack);
      }
      st32(self + AMS::kState, static_cast<uint32_t>(AMS::kLive));
      // Cleared after its last use above. If the request stayed, the settled branch would find it
      // again and start another leave track.
      st32(self + AMS::kRequested, 0xFFFFFFFFu);
      continue;
    }
    c.icall_this(site(17), guest_addr::ScreenItemB_AllElementsFinished, self);
    if ((c.g_eax & 0xFFu) != 0) {
      // The local settled flag stays false, so the mode's own step first runs on the next frame.
      // Layout input below is still taken in this one.
      st32(self + AMS::kState, static_cast<uint32_t>(AMS::kSettled));
    } else {
      c.icall_this(site(18), guest_addr::ScreenItemB_AnyElementPlaying, self);
      // Neither finished nor playing means the selected track has not been started yet. Starting
      // it here also places the markers with the animated argument 0. On later frames the elements
      // are playing and this is skipped.
      if ((c.g_eax & 0xFFu) == 0) {
        c.icall_this(site(19), guest_addr::ScreenItemB_PlayElements, self, 0u, 1u);
        if (s.layout() == AMS::kMainLayout || s.layout() == AMS::kListLayout) s.markers(0, kAreaMarkersLive);
      }
    }
    if (mode == AMS::kModeBrowse) c.icall_this(site(60), guest_addr::AreaMenuScreen_LayoutInput, self);
    break;
  }

  if (settled) {
    if (mode == AMS::kModeBrowse) {
      c.icall_this(site(61), guest_addr::AreaMenuScreen_LayoutInput, self);
      if (s.layout() == AMS::kListLayout) {
        GuestLocal pair(c, AreaKeyPair::kSize, 4);
        uint32_t p = 0;
        // With both buttons pressed the next area wins and the previous button is not polled. With
        // neither, p stays 0 and the keys are left alone.
        if (take_pressed_once(c, site(62), AST::kNextArea)) {
          c.icall_this(site(63), guest_addr::AreaFlags_StepNext, guest_data::AreaFlagTable, pair.addr(), 0u);
          p = c.g_eax;
        } else if (take_pressed_once(c, site(64), AST::kPrevArea)) {
          c.icall_this(site(65), guest_addr::AreaFlags_StepPrevious, guest_data::AreaFlagTable, pair.addr(), 0u);
          p = c.g_eax;
        }
        if (p != 0) {
          c.icall_this(site(66), guest_addr::AreaKey_Matches, p, ld32(self + AMS::kAreaKeyA),
                       ld32(self + AMS::kAreaKeyB));
          // A step that lands on the area already shown changes nothing: no key write, no reward
          // view reset and no sound.
          if ((c.g_eax & 0xFFu) == 0) {
            st32(self + AMS::kAreaKeyA, ld32(p + AreaKeyPair::kKeyA));
            st32(self + AMS::kAreaKeyB, ld32(p + AreaKeyPair::kKeyB));
            c.icall_this(site(67), guest_addr::RewardTable_ResetView, guest_data::RewardTable, 0u);
            c.icall_cdecl(site(68), guest_addr::Sound_Start, AST::kStepSound);
          }
        }
      }
      if (s.layout() == AMS::kMainLayout || s.layout() == AMS::kListLayout) s.markers(1, kAreaMarkersSettled);
      // Read after LayoutInput and the area step, so a layout requested during either can start
      // its leave track in this frame.
      const uint32_t requested = ld32(self + AMS::kRequested);
      // The subtraction is unsigned, so an id below the first leave layout wraps to a huge value
      // and fails the range test as well. The offset then picks a byte, and that byte picks the
      // jump table word.
      if (requested != 0xFFFFFFFFu && requested - AST::kFirstLeaveLayout <= AST::kLeaveLayoutSpan) {
        const uint32_t index = ld8(guest_data::AreaMenuScreen_Step_CaseIndex + (requested - AST::kFirstLeaveLayout));
        const int32_t rank = routine_case_or_none(guest_data::AreaMenuScreen_Step_JumpTable, AST::kJumpWords,
                                                  guest_addr::AreaMenuScreen_Step,
                                                  guest_data::AreaMenuScreen_Step_JumpTable, index, AST::kLeaveTracks,
                                                  "AreaMenuScreen_Step", area_step_leave_reported);
        // A negative rank means this layout has no leave track. The state stays settled and the
        // request stays stored, so the lookup is repeated next frame.
        if (rank >= 0) {
          c.icall_this(site(69), guest_addr::ScreenItemB_SelectTrack, self, kAreaLeaveTracks[rank]);
          c.icall_this(site(70), guest_addr::ScreenItemB_PlayElements, self, 0u, 1u);
          st32(self + AMS::kState, static_cast<uint32_t>(AMS::kLeaving));
        }
      }
    } else if (mode == AMS::kModeChoose || mode == AMS::kModeTravel) {
      s.markers(1, kAreaMarkersSettled);
      if (take_pressed_once(c, site(71), AST::kConfirm)) {
        c.icall_this(site(72), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry,
                     ld32(self + AMS::kAreaKeyA), ld32(self + AMS::kAreaKeyB));
        const uint32_t o = c.g_eax;
        // Choosing needs an area object and a choice other than -1. Travelling needs an area
        // object that is not the one the character is at. A refusal plays a sound and leaves the
        // menu open.
        bool refused = o == 0;
        if (mode == AMS::kModeChoose) {
          refused = refused || lds32(self + AMS::kChoice) == -1;
        } else if (!refused) {
          c.icall_cdecl(site(73), guest_addr::FindSmallObjectAtCharacter, 0u);
          refused = c.g_eax == o;
        }
        if (refused) {
          c.icall_cdecl(site(74), guest_addr::Sound_Start, AST::kRefuseSound);
        } else {
          c.icall_cdecl(site(75), guest_addr::Sound_Start, AST::kCloseSound);
          s.close(site(76));
          if (mode == AMS::kModeChoose) {
            const uint32_t caller = ld32(self + AMS::kCaller);
            if (caller != 0) {
              c.icall_this(site(77), guest_addr::ShopSlot_Accept, caller, ld32(o + AST::kSmallObjectIndex),
                           ld32(self + AMS::kChoice));
            }
          } else {
            // The progress index and the record word are written even without an active character;
            // the travel sound and the behaviour state depend on there being one.
            st32(guest_data::GameProgressAreaIndex, ld32(o + AST::kSmallObjectIndex));
            c.icall_this(site(78), guest_addr::SmallObject_SetRecordWord0, o, AST::kTravelRecordWord);
            const uint32_t character = ld32(guest_data::ActiveCharacter);
            if (character != 0) {
              c.icall_cdecl(site(79), guest_addr::Sound_Start, AST::kTravelSound);
              c.icall_this(site(80), guest_addr::Character_SetBehaviourState, character, AST::kTravelState, 0u, 0u);
            }
          }
        }
      }
    }
  }

  // Texts and visibility, every frame.
  c.icall_this(site(81), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry,
               ld32(self + AMS::kAreaKeyA), ld32(self + AMS::kAreaKeyB));
  // Looked up afresh because stepping may have replaced the keys. Without an area object the name
  // element keeps its previous text.
  const uint32_t area = c.g_eax;
  if (area != 0) {
    const uint32_t name = s.find(site(82), AST::kAreaName);
    if (name != 0) {
      if (mode == AMS::kModeTravel) {
        c.icall_this(site(83), guest_addr::SmallObject_GetRowTableValue, area);
      } else {
        c.icall_this(site(84), guest_addr::SmallObject_GetAreaTableValue, area);
      }
      s.set_text(site(85), name, c.g_eax);
    }
  }
  bool extras = false;
  if (mode == AMS::kModeReturn) {
    const uint32_t e = s.find(site(86), AST::kReturnText);
    if (e != 0) s.set_text(site(87), e, AST::kReturnTextId);
  } else if (mode == AMS::kModeChoose) {
    uint32_t e = s.find(site(88), AST::kCaption);
    if (e != 0) {
      st32(e + AST::kItemMode, 1);
      s.set_text(site(89), e, AST::kChooseCaptionText);
    }
    e = s.find(site(90), AST::kChoiceCaption);
    if (e != 0) s.set_text(site(91), e, ld32(self + AMS::kCaption));
    extras = true;
  } else if (mode == AMS::kModeTravel) {
    const uint32_t e = s.find(site(92), AST::kCaption);
    if (e != 0) {
      st32(e + AST::kItemMode, 1);
      s.set_text(site(93), e, AST::kTravelCaptionText);
    }
    // An arrow or caption that the layout lacks is skipped inside hide(), so these calls need no
    // check of their own.
    s.hide(site(94), site(95), AST::kChoiceCaption);
    s.hide(site(96), site(97), AST::kMarkerUp);
    s.hide(site(98), site(99), AST::kMarkerDown);
    extras = true;
  } else {
    s.hide(site(100), site(101), AST::kChoiceCaption);
    s.hide(site(102), site(103), AST::kMarkerUp);
    s.hide(site(104), site(105), AST::kMarkerDown);
    const uint32_t e = s.find(site(106), AST::kCaption);
    // A 16-bit store, so the neighbouring halfword is untouched. Browsing also leaves extras
    // false, and the two extra elements keep their visibility.
    if (e != 0) st16(e + AST::kItemVariant, AST::kBrowseVariant);
  }
  if (extras) {
    s.hide(site(107), site(108), AST::kExtraA);
    s.hide(site(109), site(110), AST::kExtraB);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItemB_Step);
}
