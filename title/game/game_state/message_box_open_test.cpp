/*
 * Runs the message box's open method on a box laid out by hand in guest memory and checks the
 * words it leaves there and the calls it makes. The fixture links the box to a parent and fakes
 * the engine routines, including a creator that hands out a fresh entry per call. The tests then
 * follow the paths through the method: no descriptor, a descriptor with answers, one without
 * answers, and a message formatted with a number. Offsets are written as plain numbers, so a
 * change to the object layout must be repeated here.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/save_screens.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/game_object_core.h"

namespace message_box_open_test {

constexpr uint32_t kBox = 0x500000;
constexpr uint32_t kParent = 0x510000;
constexpr uint32_t kChild = 0x520000;
constexpr uint32_t kEntries = 0x530000;  // entry i at + 0x1000 i
constexpr uint32_t kEntryVt = 0x540000;
constexpr uint32_t kEntryFns = 0x541000;
constexpr uint32_t kCreator = 0x550000;
constexpr uint32_t kDescriptor = 0x560000;
constexpr uint32_t kTemplateFns = 0x570000;

class MessageBoxOpenTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The box sits in its parent's draw list, whose owner reference points at the parent's self word.
    st32(kParent + 120, kParent);
    st32(kParent + 124 + 12, kParent + 120);
    // The lookup goes from the box at 148 to the list at parent + 124, from there 12 further to
    // the address of parent + 120, and finally to the parent itself.
    st32(kBox + 148, kParent + 124);
    // The class's four-word constructor is not used for the statics: a call of it fails.
    fake(guest_addr::PanelHolder_ctor, "TemplateCtor").does([](GuestContext&, const FakeCall&) {
      ADD_FAILURE() << "the static templates are built in place";
    });
    atexit_ = &fake(guest_addr::Crt_atexit, "atexit");
    set_text_ = &fake(guest_addr::PanelHolder_Init, "SetText").pops(20);
    instantiate_ = &fake(guest_addr::TaskHolder_GetOrCreate, "Instantiate").returns(kChild);
    add_ = &fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
    insert_ = &fake(guest_addr::ListInsert, "ListInsert").pops(8);
    build_ = &fake(guest_addr::MenuScreen_Build, "Init");
    for (uint32_t s = 0; s < 50; ++s) st32(kEntryVt + 4 * s, kEntryFns + 0x10 * s);
    // 39 and 45 are the entry slots the open method calls with the template. The array is indexed
    // by slot number, and its other elements stay null.
    for (uint32_t s : {39u, 45u}) entry_slot_[s] = &fake(kEntryFns + 0x10 * s, "entry" + std::to_string(s)).pops(4);
    // The open method writes this vtable address into the answer template itself, so the bind fake
    // has to be hooked into that table and not into one of the test's own.
    st32(guest_data::MenuListEntry_vtable + 4, kTemplateFns);
    bind_ = &fake(kTemplateFns, "templateBind").pops(4);
    st32(guest_data::ClassDescriptor_33627C + 12, kCreator);
    uint32_t made = 0;
    // The counter lives inside the mutable lambda and goes on counting across opens within a test.
    // The vtable must be stored before returning, since the method calls through the new entry's
    // slots soon afterwards.
    fake(kCreator, "create").does([made](GuestContext& g, const FakeCall&) mutable {
      uint32_t e = kEntries + 0x1000 * made++;
      st32(e, kEntryVt);
      g.g_eax = e;
    });
    highlight_ = &fake(guest_addr::MenuScreen_SelectById, "Highlight").pops(4);
    layout_ = &fake(guest_addr::ScreenObject_SetLayout, "SetLayout").pops(16);
  }
  void open() { EXPECT_EQ(call_this(MessageBoxScreen_Open, kBox), 0); }
  FakeGuestFunction *atexit_, *set_text_, *instantiate_, *add_, *insert_, *build_, *bind_, *highlight_, *layout_;
  FakeGuestFunction* entry_slot_[50] = {};
};

TEST_F(MessageBoxOpenTest, PlainMessageStaysAnchoredToTheParent) {
  // The ID lies before the raw text pointer in the box, but the text routine receives the pointer
  // first, as the checks on its arguments show.
  put_words(kBox + 452, {0x28000100u, 0x5F0000u});
  // Extra bits are set on purpose, to show that only one is cleared in each word: 0xFF becomes
  // 0x7F, and 0x21 becomes 0x01.
  st32(kBox + 180, 0xFF);
  st32(kBox + 416, 0x21);
  open();
  // Both templates as they stand before a text (the text routine is a fake here).
  EXPECT_EQ(ld32(guest_data::MessageChildTemplate), guest_data::PanelHolder_vtable);
  EXPECT_EQ(ld32(guest_data::MessageChildTemplate + 4), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(guest_data::MessageChildTemplate + 16), guest_data::PanelHolder_DefaultDescriptor);
  EXPECT_EQ(ld32(guest_data::MessageChildTemplate + 20), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(guest_data::MessageChildTemplate + 24), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(guest_data::AnswerChildTemplate + 4), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(guest_data::AnswerChildTemplate + 16), guest_data::PanelHolder_DefaultDescriptor);
  EXPECT_EQ(ld32(guest_data::AnswerChildTemplate + 20), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(guest_data::AnswerChildTemplate + 24), 0xFFFFFFFFu);
  // Covers the rest of the 72-byte template. The three offsets left out hold the descriptor and
  // the two 0xFFFFFFFF markers checked above.
  for (uint32_t off = 8; off < 72; off += 4) {
    if (off != 16 && off != 20 && off != 24) {
      EXPECT_EQ(ld32(guest_data::AnswerChildTemplate + off), 0u) << off;
    }
  }
  EXPECT_EQ(atexit_->call(0).args[0], guest_addr::ExitRoutine_2823A0);
  EXPECT_EQ(atexit_->call(1).args[0], guest_addr::ExitRoutine_282390);
  EXPECT_EQ(ld32(guest_data::AnswerChildTemplate), guest_data::MenuListEntry_vtable);
  // 3 means both guard bits are set, one for each template.
  EXPECT_EQ(ld8(guest_data::MessageBoxTemplateGuard), 3u);
  EXPECT_EQ(set_text_->call(0).ecx, guest_data::MessageChildTemplate);
  EXPECT_EQ(set_text_->call(0).args[0], 0x5F0000u);
  EXPECT_EQ(set_text_->call(0).args[1], 0x28000100u);
  EXPECT_EQ(set_text_->call(0).args[2], 30u);
  EXPECT_EQ(set_text_->call(0).arg_f32(4), 1.0f);
  EXPECT_EQ(ld32(kBox + 192), kParent + 192);
  EXPECT_EQ(ld32(kBox + 240), kParent + 192);
  EXPECT_EQ(ld32(kBox + 224), 4u);
  EXPECT_EQ(ldf32(kBox + 216), 1280.0f);
  EXPECT_EQ(ldf32(kBox + 220), 960.0f);
  EXPECT_EQ(ld32(kBox + 180), 0x7Fu);
  EXPECT_EQ(ld32(kBox + 416), 0x1u);
  EXPECT_EQ(ld32(kChild + 192), kBox + 192);
  EXPECT_EQ(ld32(kChild + 272), 4u);
  EXPECT_EQ(add_->call(0).args[0], kChild);
  EXPECT_EQ(add_->call(0).args[1], 8u);
  // The list is the box's own at 124, and the inserted node is the link at 140 inside the child.
  EXPECT_EQ(insert_->call(0).ecx, kBox + 124);
  EXPECT_EQ(insert_->call(0).args[0], kChild + 140);
  EXPECT_EQ(build_->call(0).ecx, kBox);
  // The build routine sees the test's own return address, which shows it was reached by a jump and
  // not by a nested call.
  EXPECT_EQ(build_->call(0).ret, kTestReturn);
  EXPECT_EQ(layout_->count(), 0u);
  // The templates are built once: a second open keeps what the first one's text left.
  st32(guest_data::AnswerChildTemplate + 44, 0x77);
  open();
  EXPECT_EQ(ld32(guest_data::AnswerChildTemplate + 44), 0x77u);
  EXPECT_EQ(atexit_->count(), 2u);
  // Unlinked: the anchor is address 192.
  st32(kBox + 148, 0);
  open();
  EXPECT_EQ(ld32(kBox + 192), 192u);
}

TEST_F(MessageBoxOpenTest, DescriptorAnswersBecomeNumberedEntries) {
  st32(kBox + 448, kDescriptor);
  // The words are the kind, the message ID and then the answer IDs from offset 8. The second
  // answer's ID, 0x12345678, belongs to neither accepted class.
  put_words(kDescriptor, {1, 0x22010001u, 0x28000201u, 0x12345678u, 0x22000203u, 0});
  st16(kDescriptor + 24, 3);
  // Three answers, with the highlight on index 2, the third.
  st16(kDescriptor + 26, 2);
  // The first word is the message's raw text and the answers' texts follow from offset 40. The
  // second answer has 0 there, so it gets no entry.
  put_words(kDescriptor + 36, {0x5E0000u, 0x5E1000u, 0, 0x5E3000u});
  put_words(kBox + 380, {1, 2, 3, 4});
  open();
  EXPECT_EQ(set_text_->call(0).args[0], 0x5E0000u);
  EXPECT_EQ(set_text_->call(0).args[1], 0x22010001u);
  // Answer 1 (text ID of class 0x28) and answer 3 (class 0x22); answer 2 has an invalid ID and no text.
  EXPECT_EQ(ld32(kEntries + 72), 1u);
  // The second entry created carries number 3, because numbers follow the descriptor position and
  // not the count of entries made.
  EXPECT_EQ(ld32(kEntries + 0x1000 + 72), 3u);
  EXPECT_EQ(ld32(kEntries + 60), 8u);
  EXPECT_EQ(ld32(kEntries + 744), kBox);
  EXPECT_EQ(ld32(kEntries + 192), kBox + 192);
  // 348, 352 and 356 are the list's first, last and count. The nodes point at offset 728 within
  // the entries, with next at the link and previous 4 bytes later.
  EXPECT_EQ(ld32(kBox + 348), kEntries + 728);
  EXPECT_EQ(ld32(kBox + 352), kEntries + 0x1000 + 728);
  EXPECT_EQ(ld32(kBox + 356), 2u);
  EXPECT_EQ(ld32(kEntries + 728), kEntries + 0x1000 + 728);
  EXPECT_EQ(ld32(kEntries + 0x1000 + 732), kEntries + 728);
  EXPECT_EQ(bind_->call(0).args[0], kEntries);
  EXPECT_EQ(entry_slot_[39]->call(0).args[0], guest_data::AnswerChildTemplate);
  EXPECT_EQ(entry_slot_[45]->call(1).ecx, kEntries + 0x1000);
  // The one answer template is reused, so after the loop it still holds the ID and text of the
  // last answer turned into an entry.
  EXPECT_EQ(ld32(guest_data::AnswerChildTemplate + 24), 0x22000203u);
  EXPECT_EQ(ld32(guest_data::AnswerChildTemplate + 36), 0x5E3000u);
  // One message child and two answer entries make three.
  EXPECT_EQ(add_->count(), 3u);
  EXPECT_EQ(insert_->count(), 3u);
  EXPECT_EQ(highlight_->call(0).args[0], 3u);
  std::vector<uint32_t> pairs(layout_->call(0).args, layout_->call(0).args + 4);
  EXPECT_EQ(pairs, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(ldf32(kBox + 216), 1180.0f);
  EXPECT_EQ(ld32(kBox + 192), 0u);  // absolute layout for a descriptor
  EXPECT_EQ(ld32(kBox + 224), 0u);
  EXPECT_EQ(ld32(kBox + 416) & 0x20u, 0x20u);
  EXPECT_EQ(ld32(kBox + 464) & 1u, 1u);
  EXPECT_EQ(ld32(kBox + 372), 0u);
}

TEST_F(MessageBoxOpenTest, KindTwoAndNoAnswers) {
  st32(kBox + 448, kDescriptor);
  put_words(kDescriptor, {2, 0x22010001u});
  st16(kDescriptor + 24, 0);
  // The highlight index is 0, yet nothing is selected: with no answers the loop body never runs.
  // The layout call and the box width still apply.
  st16(kDescriptor + 26, 0);
  open();
  EXPECT_EQ(ld32(kBox + 416) & 0x20u, 0u);
  EXPECT_EQ(ld32(kBox + 464) & 1u, 0u);
  EXPECT_EQ(add_->count(), 1u);
  EXPECT_EQ(highlight_->count(), 0u);
  EXPECT_EQ(layout_->count(), 1u);
  EXPECT_EQ(ldf32(kBox + 216), 1180.0f);
}

TEST_F(MessageBoxOpenTest, NumberedMessageIsFormattedIntoABuffer) {
  st32(kBox + 448, kDescriptor);
  put_words(kDescriptor, {2, 0x22020006u});
  // 42 is the number to insert; it must arrive as the formatter's last argument.
  st32(kDescriptor + 28, 42);
  auto& resolve = fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).returns(0x5D0000);
  fake(guest_addr::WideStrLen, "WideLength").returns(7);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x5C0000);
  auto& apply = fake(guest_addr::IdContainer_ResolveAndApply, "Format");
  auto& item = fake(guest_addr::TextItem_Init, "TextItem").pops(16);
  open();
  EXPECT_EQ(resolve.call(0).ecx, guest_data::TextIdContainer);
  EXPECT_EQ(resolve.call(0).args[0], 0x22020006u);
  // The faked length of 7 plus 10 spare units gives 17 units, so 34 bytes are requested, while the
  // formatter below is told 17.
  EXPECT_EQ(alloc.call(0).args[0], 34u);
  EXPECT_EQ(ld32(kBox + 460), 0x5C0000u);
  std::vector<uint32_t> args(apply.call(0).args, apply.call(0).args + 5);
  EXPECT_EQ(args, (std::vector<uint32_t>{guest_data::TextIdContainer, 0x22020006u, 0x5C0000u, 17u, 42u}));
  EXPECT_EQ(item.call(0).ecx, guest_data::MessageChildTemplate);
  EXPECT_EQ(item.call(0).args[0], 0x5C0000u);
  EXPECT_EQ(set_text_->count(), 0u);
  // With a failed allocation the formatter must not run, as it would write to address 0. The log
  // is cleared first because the earlier open already recorded one call.
  alloc.returns(0);
  apply.clear();
  open();
  EXPECT_EQ(apply.count(), 0u);
}

}  // namespace message_box_open_test
