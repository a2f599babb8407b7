// The message box's open method: the message child (plain, by ID, or formatted with a number),
// one answer entry per answer of a descriptor, the highlighted answer and the layout.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/game_state/save_screens.h"
#include "title/game/game_state/task_node.h"
#include "title/game/global_setup/menu_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/game_object_core.h"

namespace {

// Stores the address of the box's own layout record in both anchor slots, not a copy of its
// contents. The message child linked before step 7 therefore still refers to the same record after
// that step has rewritten it. The linked bit is added with OR, so other mode bits of the child
// survive.
void anchor_child(uint32_t child, uint32_t layout) {
  st32(child + SaveScreenObject::kAnchor, layout);
  st32(child + SaveScreenObject::kAnchor2, layout);
  st32(child + SaveScreenObject::kLayoutMode, ld32(child + SaveScreenObject::kLayoutMode) | SaveScreenObject::kAnchorLinked);
  st32(child + SaveScreenObject::kLayoutMode2,
       ld32(child + SaveScreenObject::kLayoutMode2) | SaveScreenObject::kAnchorLinked);
}

// A static template as it stands before its first text: no number, no text and no typed ID, the
// default descriptor, every other word 0. (The class's four-word constructor would give it a text
// at once; these start without one.)
void build_static_template(uint32_t t, uint32_t vtable, uint32_t size) {
  // size is in bytes and the fill counts words. The fill has to come first, as it would wipe the
  // vtable and the 0xFFFFFFFF markers.
  guest_fill32(t, 0u, size / 4);
  st32(t, vtable);
  st32(t + ChildTemplateFields::kNumber, 0xFFFFFFFFu);
  st32(t + ChildTemplateFields::kDescriptor, guest_data::PanelHolder_DefaultDescriptor);
  st32(t + ChildTemplateFields::kTypedId, 0xFFFFFFFFu);
  st32(t + ChildTemplateFields::kTextId, 0xFFFFFFFFu);
}

// Gives the record a zero origin and the full screen size, 1280 by 960. It also clears the whole
// mode word, so a caller that wants the anchor link must set that bit afterwards, as steps 1-2 do.
void reset_layout(uint32_t self) {
  guest_fill32(self + SaveScreenObject::kLayoutX, 0u, 3);
  stf32(self + SaveScreenObject::kLayoutW, MessageBoxOpen::kScreenWidth);
  stf32(self + SaveScreenObject::kLayoutH, MessageBoxOpen::kScreenHeight);
  st32(self + SaveScreenObject::kLayoutMode, 0);
}

void set_flags(uint32_t at, uint32_t bits) { st32(at, ld32(at) | bits); }

}  // namespace

// Takes the box in ecx and has two paths. Without a descriptor, the message comes from the box's
// own text fields and the box stays anchored to its parent. With one, the text comes from the
// descriptor, the parent anchor is dropped once the message child is attached, and the answers are
// added. Both paths end in MenuScreen_Build.
GUEST_FUNCTION(0x27460, MessageBoxScreen_Open) {
  uint32_t self = c.g_ecx;
  uint32_t layout = self + SaveScreenObject::kAnchor;
  // 1-2. Layout record and the anchor on the parent's.
  reset_layout(self);
  uint32_t list = ld32(self + MessageBoxOpen::kOwnLinkList);
  uint32_t parent = 0;
  // Two loads are needed: the owner reference is the address of a word, and that word holds the
  // parent. Without a list or an owner, parent stays 0 and the anchor becomes the bare offset 192,
  // which this method stores but does not read through.
  if (list != 0 && ld32(list + MessageBoxOpen::kListOwnerRef) != 0) parent = ld32(ld32(list + MessageBoxOpen::kListOwnerRef));
  st32(self + SaveScreenObject::kAnchor, parent + SaveScreenObject::kAnchor);
  st32(self + SaveScreenObject::kAnchor2, parent + SaveScreenObject::kAnchor);
  set_flags(self + SaveScreenObject::kLayoutMode, SaveScreenObject::kAnchorLinked);
  set_flags(self + SaveScreenObject::kLayoutMode2, SaveScreenObject::kAnchorLinked);
  st32(self + SaveScreenObject::kScreenFlags, ld32(self + SaveScreenObject::kScreenFlags) & ~SaveScreenObject::kFlagBuilt);
  // 3. The two static templates, built on first use.
  uint32_t message = guest_data::MessageChildTemplate;
  uint32_t answer = guest_data::AnswerChildTemplate;
  uint8_t guard = ld8(guest_data::MessageBoxTemplateGuard);
  // Each template has its own bit in the guard byte, so the build and its exit routine
  // registration happen once per template. Later opens find whatever the previous open left in the
  // templates.
  if ((guard & MessageBoxOpen::kGuardMessage) == 0) {
    st8(guest_data::MessageBoxTemplateGuard, guard | MessageBoxOpen::kGuardMessage);
    build_static_template(message, guest_data::PanelHolder_vtable, ChildTemplateFields::kSize);
    c.icall_cdecl(site(2), guest_addr::Crt_atexit, static_cast<uint32_t>(guest_addr::ExitRoutine_2823A0));
  }
  // The byte must be read again because the block above may have changed it. Using the old value
  // in the store below would drop the message bit, and the next open would build that template a
  // second time.
  guard = ld8(guest_data::MessageBoxTemplateGuard);
  if ((guard & MessageBoxOpen::kGuardAnswer) == 0) {
    st8(guest_data::MessageBoxTemplateGuard, guard | MessageBoxOpen::kGuardAnswer);
    build_static_template(answer, guest_data::MenuListEntry_vtable, ChildTemplateFields::kSizeWithWord68);
    c.icall_cdecl(site(4), guest_addr::Crt_atexit, static_cast<uint32_t>(guest_addr::ExitRoutine_282390));
  }
  // 4. The message text.
  st32(self + SaveScreenObject::kStateFlags, ld32(self + SaveScreenObject::kStateFlags) & ~MessageBoxOpen::kFlagKindOne);
  uint32_t descriptor = ld32(self + MessageBoxScreen::kDescriptor);
  // A missing descriptor counts as kind 0, which keeps it out of the kind 1 branches. The bit
  // cleared just above would otherwise remain from an earlier open with a kind 1 descriptor.
  uint32_t kind = descriptor != 0 ? ld32(descriptor + MessageDescriptor::kKind) : 0u;
  if (descriptor == 0) {
    c.icall_this(site(5), guest_addr::PanelHolder_Init, message, ld32(self + MessageBoxScreen::kExtra),
                 ld32(self + MessageBoxScreen::kTextId), MessageBoxOpen::kTextSize, MessageBoxOpen::kTextSize, 1.0f);
  } else {
    if (kind == 1) {
      set_flags(self + SaveScreenObject::kStateFlags, MessageBoxOpen::kFlagKindOne);
      set_flags(self + MessageBoxScreen::kFlags, MessageBoxOpen::kButtonInput);
    }
    uint32_t id = ld32(descriptor + MessageDescriptor::kTextId);
    // Just this one text ID takes a number. Other descriptors pass on both the raw text pointer
    // and the ID, in that order.
    if (id != MessageBoxOpen::kNumberedMessage) {
      c.icall_this(site(6), guest_addr::PanelHolder_Init, message, ld32(descriptor + MessageDescriptor::kText), id,
                   MessageBoxOpen::kTextSize, MessageBoxOpen::kTextSize, 1.0f);
    } else {
      c.icall_this(site(7), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer, id, 0u, 0u);
      c.icall_cdecl(site(8), guest_addr::WideStrLen, c.g_eax);
      // The length measured is that of the text before the number goes in, so the slack is the
      // room for growth. A text of 7 units gives 7 + 10 = 17 units, which is 34 bytes; the
      // allocator is given bytes and the formatter units.
      uint32_t units = c.g_eax + MessageBoxOpen::kBufferSlack;
      c.icall_cdecl(site(9), guest_addr::MemAlloc, units * 2, 0u);
      uint32_t buffer = c.g_eax;
      // The box records the buffer address, and the message template is given the same pointer
      // below, so the memory must outlive this call.
      st32(self + MessageBoxScreen::kBuffer, buffer);
      // The title formats into the buffer without testing the allocation; without one the
      // message stays unformatted rather than being written to address 0.
      if (buffer != 0) {
        c.icall_cdecl(site(10), guest_addr::IdContainer_ResolveAndApply, static_cast<uint32_t>(guest_data::TextIdContainer),
                      id, buffer, units, ld32(descriptor + MessageDescriptorOpen::kNumber));
      }
      c.icall_this(site(11), guest_addr::TextItem_Init, message, buffer, MessageBoxOpen::kTextSize,
                   MessageBoxOpen::kTextSize, 1.0f);
    }
  }
  // 5. The message child.
  c.icall_this(site(12), guest_addr::TaskHolder_GetOrCreate, message);
  uint32_t child = c.g_eax;
  anchor_child(child, layout);
  // The child goes into two lists: the task tree takes the child itself, and the draw list takes
  // the address of the link inside it.
  c.icall_this(site(13), guest_addr::TaskNode_AddChild, self, child, MessageBoxOpen::kAddFlags);
  c.icall_this(site(14), guest_addr::ListInsert, self + ScreenDrawList::kList, child + ScreenDrawList::kLink,
               MessageBoxOpen::kAddFlags);
  if (descriptor != 0) {
    // 7. Absolute layout for the answers.
    st32(self + SaveScreenObject::kChoices, 0);
    st32(self + SaveScreenObject::kChoiceCount, 0);
    // Undoes steps 1-2: the anchors become 0 instead of pointing into the parent, and the reset
    // that follows leaves the linked bit off. The answers below still link to the box's own
    // record.
    guest_fill32(self + SaveScreenObject::kAnchor, 0u, MessageBoxOpen::kAbsoluteWords);
    reset_layout(self);
    // 8. One entry per answer.
    uint32_t answers = self + MessageBoxOpen::kAnswers;
    uint32_t count = ld16(descriptor + MessageDescriptorOpen::kAnswerCount);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t id = ld32(descriptor + MessageDescriptorOpen::kAnswerIds + 4 * i);
      uint32_t text = ld32(descriptor + MessageDescriptorOpen::kAnswerTexts + 4 * i);
      uint32_t cls = id & MessageBoxOpen::kIdClassMask;
      // An ID outside the two text classes is treated as no ID. Such an answer still gets an entry
      // if it has raw text; with neither, it is skipped.
      if (cls != MessageBoxOpen::kIdClassText && cls != MessageBoxOpen::kIdClassPrompt) id = 0xFFFFFFFFu;
      if (id != 0xFFFFFFFFu || text != 0) {
        // The number follows the position in the descriptor, so skipped answers leave gaps: if the
        // second of three is skipped, the entries are numbered 1 and 3. The template is shared by
        // all answers, so its fields are written again each time to keep out values from the
        // previous one.
        st32(answer + ChildTemplateFields::kNumber, i + 1);
        st32(answer + ChildTemplateFields::kReuse, 0);
        st32(answer + ChildTemplateFields::kCreator, 0);
        st32(answer + ChildTemplateFields::kDescriptor, guest_data::ClassDescriptor_33627C);
        st32(answer + ChildTemplateFields::kTypedId, ChildTemplateFields::kTypedIdText);
        st32(answer + ChildTemplateFields::kTextId, id);
        st32(answer + ChildTemplateFields::kWord28, 0);
        st32(answer + ChildTemplateFields::kWord32, 0);
        st32(answer + ChildTemplateFields::kText, text);
        guest_fill32(answer + ChildTemplateFields::kWords40, 0u, ChildTemplateFields::kWords40Count);
        st32(answer + ChildTemplateFields::kWord68, 0);
        c.icall(site(15), ld32(guest_data::ClassDescriptor_33627C + ClassDescriptorFields::kCreator));
        uint32_t entry = c.g_eax;
        st32(entry + AnswerEntry::kFlags, ld32(entry + AnswerEntry::kFlags) | AnswerEntry::kFlagChild);
        st32(entry + AnswerEntry::kNumber, ld32(answer + ChildTemplateFields::kNumber));
        // Here the template is bound to the entry, then the entry receives the template. The
        // owning box and the extra word are in place before the finishing call.
        c.vcall(site(16), answer, ChildTemplateFields::kSlotBind, entry);
        c.vcall(site(17), entry, AnswerEntry::kSlotTemplate, answer);
        st32(entry + AnswerEntry::kBox, self);
        st32(entry + AnswerEntry::kWord748, ld32(answer + ChildTemplateFields::kWord68));
        c.vcall(site(18), entry, AnswerEntry::kSlotFinish, answer);
        anchor_child(entry, layout);
        uint32_t link = entry + AnswerEntry::kLink;
        // Appends the entry at the tail of the doubly linked answer list. Nodes are addresses of
        // the link inside the entry, not of the entry itself. An empty list has last 0, and then
        // first must be set too.
        uint32_t last = ld32(answers + CountedList::kLast);
        st32(link + CountedList::kNodeList, answers);
        st32(link + CountedList::kNodeNext, 0);
        st32(link + CountedList::kNodePrevious, last);
        st32(answers + CountedList::kLast, link);
        if (last != 0) {
          st32(last + CountedList::kNodeNext, link);
        } else {
          st32(answers + CountedList::kFirst, link);
        }
        uint32_t n = ld32(answers + CountedList::kCount) + 1;
        st32(answers + CountedList::kCount, n);
        // n already includes this entry, so an entry left without a number gets its zero-based
        // position in the list.
        if (ld32(entry + AnswerEntry::kNumber) == 0xFFFFFFFFu) st32(entry + AnswerEntry::kNumber, n - 1);
        c.icall_this(site(19), guest_addr::TaskNode_AddChild, self, entry, MessageBoxOpen::kAddFlags);
        c.icall_this(site(20), guest_addr::ListInsert, self + ScreenDrawList::kList, entry + ScreenDrawList::kLink,
                     MessageBoxOpen::kAddFlags);
      }
      // The highlight is a zero-based descriptor index while entries are numbered from 1, hence i
      // + 1: highlight 2 selects number 3. The test sits after the insertion, so an entry made for
      // this answer is already in the list.
      if (i == ld16(descriptor + MessageDescriptorOpen::kHighlight)) {
        c.icall_this(site(21), guest_addr::MenuScreen_SelectById, self, i + 1);
      }
    }
    // 9-10. The layout pairs and the box width.
    c.icall_this(site(22), guest_addr::ScreenObject_SetLayout, self, ld32(self + MessageBoxOpen::kPairA + WordPair::kFirst),
                 ld32(self + MessageBoxOpen::kPairA + WordPair::kSecond), ld32(self + MessageBoxOpen::kPairB + WordPair::kFirst),
                 ld32(self + MessageBoxOpen::kPairB + WordPair::kSecond));
    // Replaces the full width from reset_layout with the box width, 1180 instead of 1280, after
    // the layout call so that this value is the one left.
    stf32(self + SaveScreenObject::kLayoutW, MessageBoxOpen::kBoxWidth);
    if (kind == 1) set_flags(self + SaveScreenObject::kStateFlags, MessageBoxOpen::kFlagKindOne);
  }
  // This is a jump and not a call, so ecx has to be loaded by hand and the build routine returns
  // straight to this method's caller.
  c.g_ecx = self;
  c.ijump(guest_addr::MenuScreen_Build);
}
