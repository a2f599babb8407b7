// The message-box forwarders of the in-game display: fixed presentations of the dialogue box,
// the question and caption calls, the box-state accessors and the name-plate lookup.
#include "runtime/core/guest.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace DP = DialoguePresentation;

// DialogueBox_ShowText on the group's dialogue box; EAX = its result.
void messages_show(GuestContext& c, uint32_t ret, uint32_t self, uint32_t kind, uint32_t text, uint32_t flags,
                   float reveal, float extra) {
  c.icall_this(ret, guest_addr::DialogueBox_ShowText, self + ScreenGroup::kDialogueBox, kind, text, flags, reveal,
               extra);
}

}  // namespace

GUEST_FUNCTION(0x19DFC0, ScreenGroup_ShowTextKind12) {
  messages_show(c, site(1), c.g_ecx, c.arg(0), c.arg(1), DP::kMeasuredFading, c.arg_f32(2), c.arg_f32(3));
  c.ret(16);
}

GUEST_FUNCTION(0x19DFF0, ScreenGroup_ShowText264) {
  messages_show(c, site(1), c.g_ecx, DP::kNoKind, c.arg(0), DP::kMeasuredToState, c.arg_f32(1), c.arg_f32(2));
  c.ret(12);
}

GUEST_FUNCTION(0x19E020, ScreenGroup_ShowTextFlags) {
  messages_show(c, site(1), c.g_ecx, DP::kNoKind, c.arg(0), c.arg(2), c.arg_f32(1), DP::kLongExtraTime);
  c.ret(12);
}

GUEST_FUNCTION(0x19E050, ScreenGroup_ShowTextKind3) {
  messages_show(c, site(1), c.g_ecx, c.arg(0), c.arg(1), DP::kTimedFixed, c.arg_f32(2), c.arg_f32(3));
  c.ret(16);
}

GUEST_FUNCTION(0x19E080, ScreenObject_Member396Request) {
  messages_show(c, site(1), c.g_ecx, DP::kPlainKind, c.arg(0), DP::kGreenTimed, 0.0f, c.arg_f32(1));
  c.ret(8);
}

// AL = 1 whether or not the box opened.
GUEST_FUNCTION(0x19E0B0, ScreenGroup_AskQuestion) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::DialogueBox_Ask, self + ScreenGroup::kDialogueBox, c.arg(0),
               static_cast<uint8_t>(c.arg(1)));
  c.set_al(1);
  c.ret(8);
}

GUEST_FUNCTION(0x19E0D0, ScreenObject_UpdateMember396) {
  c.g_ecx += ScreenGroup::kDialogueBox;
  c.ijump(guest_addr::DialogueBox_HandleQuestionInput, 4);
}

GUEST_FUNCTION(0x19E0E0, ScreenObject_StepMember396) {
  c.g_ecx += ScreenGroup::kDialogueBox;
  c.ijump(guest_addr::DialogueBox_Close, 4);
}

GUEST_FUNCTION(0x19DF90, ScreenObject_SetUpMember508) {
  c.g_ecx += ScreenGroup::kCaptionBox;
  c.ijump(guest_addr::CaptionBox_Show, 8);
}

GUEST_FUNCTION(0x19DFA0, ScreenObject_ResetMember508) {
  c.g_ecx += ScreenGroup::kCaptionBox;
  c.ijump(guest_addr::CaptionBox_Reset);
}

GUEST_FUNCTION(0x19DFB0, ScreenGroup_IsCaptionShowing) {
  c.g_ecx += ScreenGroup::kCaptionBox;
  c.ijump(guest_addr::CaptionBox_IsShowing);
}

// AL = 1 while the dialogue box is open and not fading out; the rest of EAX keeps the state's bits.
GUEST_FUNCTION(0x19F890, ScreenObject_IsModeActive) {
  uint32_t state = ld32(c.g_ecx + ScreenGroup::kDialogueState);
  c.g_eax = state;
  int32_t s = static_cast<int32_t>(state);
  c.set_al(s != DP::kStateClosed && s != DP::kStateFading ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x19F8B0, ScreenObject_GetWord456) {
  c.g_eax = ld32(c.g_ecx + ScreenGroup::kDialogueText);
  c.ret(0);
}

GUEST_FUNCTION(0x19DF70, ScreenObject_SetByte585Word616) {
  uint32_t self = c.g_ecx;
  uint32_t first = c.arg(0);
  uint32_t second = c.arg(1);
  st8(self + ScreenGroup::kByte585, static_cast<uint8_t>(first));
  st32(self + ScreenGroup::kPictureKind, second);
  c.set_al(static_cast<uint8_t>(first));
  c.g_edx = second;
  c.ret(8);
}

// The name-plate text of a message kind, or 0.
GUEST_FUNCTION(0x19E0F0, LookupKindNameId) {
  uint32_t kind = c.arg(0);
  uint32_t text = 0;
  for (uint32_t p = guest_data::MessageKindNameTable; ld32(p + KindNamePair::kKind) != 0; p += KindNamePair::kSize) {
    if (ld32(p + KindNamePair::kKind) == kind) {
      text = ld32(p + KindNamePair::kText);
      break;
    }
  }
  c.g_eax = text;
  c.ret(0);
}
