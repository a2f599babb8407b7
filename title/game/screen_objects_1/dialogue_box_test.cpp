/*
 * Checks how the box opens, shows a text, asks, closes, picks its colour and reports a running
 * reveal, by calling those functions and reading the box's fields in guest memory. Fakes answer
 * for the text container, the name lookup, the console's measuring slot and the panel base.
 * ShowText and Ask go through the same opening as Open, so they share its refusal rule and its
 * first placing of the panel. Closing has its own fixture on top of the common one, with a box
 * already open.
 */
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_object_modes.h"

namespace dialogue_box_test {

constexpr uint32_t kBox = 0x560000;
constexpr uint32_t kConsole = 0x562000;
constexpr uint32_t kConsoleVt = 0x563000;
// The fake measuring function lives here; SetUp writes this address into entry 60 of the console's
// vtable.
constexpr uint32_t kMeasureSlot = 0x564000;
constexpr uint32_t kTextRecord = 0x570000;
constexpr uint32_t kNameRecord = 0x571000;
constexpr uint32_t kFont = 0x5A0000;

constexpr uint32_t kText = 0x28000100;         // a text with a record and a linked kind
constexpr uint32_t kBareText = 0x28000101;     // a record without its data block
constexpr uint32_t kMissingText = 0x28000102;  // no record
constexpr uint32_t kName = 0x28000200;         // the name plate of kKindA and the summon kind
// Lies inside the range of kinds with a plate side, 0x56000001 to 0x56000013, and has a name.
constexpr uint32_t kKindA = 0x56000003;
// Lies outside that range and has no name, so it opens a box without a plate.
constexpr uint32_t kKindB = 0x56000040;
constexpr uint32_t kLinkedKind = 0x56000005;
constexpr uint32_t kSummon = 0x5600002D;

// The values the fake console writes into its measurement record. The counts are signed bytes, and
// the tests depend on that: -1 has to compare as less than 1.
struct Measure {
  int8_t a;
  int8_t b;
  int16_t length;
  int16_t height;
};

// Supplies a text with a full record, one with a bare record and one with none. Tests change
// style_ and m_ to steer what the resolver and the measuring slot answer.
class DialogueBoxTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Not a whole number, so the colour test can tell truncation from rounding: full alpha gives
    // 127.75 and must become 0x7F.
    put_floats(guest_data::AlphaScale, {127.75f});
    // This factor and the next multiply the measured length in the two timed modes. They differ
    // and are exact in binary, so length 40 gives 5 seconds with one and 10 with the other, and
    // floats can be compared for equality.
    put_floats(guest_data::FloatFive, {0.125f});
    put_floats(guest_data::Float_31E0D0, {0.25f});
    st32(guest_data::TextIconPackage, kFont);
    put_vtable(kConsoleVt, {});
    st32(kConsoleVt + 4 * 60, kMeasureSlot);
    put_object(kConsole, kConsoleVt);
    st32(kBox + 44, kConsole);
    // Records: kText carries its data block (linked kind, style 1); kBareText has none.
    resolve_ = &fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).does([this](GuestContext& g,
                                                                                      const FakeCall& k) {
      EXPECT_EQ(g.g_ecx, guest_data::TextIdContainer);
      uint32_t record = 0;
      if (k.args[0] == kText) {
        record = kTextRecord;
        // Both output pointers may be null. The bare text returns a record without writing through
        // either, which lets a test see that the box keeps its old style.
        if (k.args[1] != 0) st32(k.args[1], kLinkedKind);
        if (k.args[2] != 0) st32(k.args[2], style_);
      } else if (k.args[0] == kBareText) {
        record = kTextRecord;
      } else if (k.args[0] == kName) {
        record = kNameRecord;
      }
      g.g_eax = record;
    });
    // The second way to a linked kind, asked for by text ID. It answers 0 for a text without one.
    linked_ = &fake(guest_addr::IdContainer_GetRecordWord, "Linked").pops(8).does([](GuestContext& g,
                                                                                     const FakeCall& k) {
      g.g_eax = k.args[0] == kText ? kLinkedKind : 0;
    });
    // Three kinds have a name; the rest return 0, which leaves the box without a name plate.
    names_ = &fake(guest_addr::LookupKindNameId, "Names").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = (k.args[0] == kKindA || k.args[0] == kSummon || k.args[0] == kLinkedKind) ? kName : 0;
    });
    summon_ = &fake(guest_addr::RefreshOrSummonObject, "Summon");
    // Takes the width and height as its two stack words. It does not move the panel, so the tests
    // read the requested size from the call.
    place_ = &fake(guest_addr::TextPanel_PlaceBottomCentre, "Place").pops(8);
    font_ = &fake(guest_addr::Object_ResolvePackageEntry180, "Font").pops(8);
    // The third argument is where the result goes. The four values land at offsets 0, 1, 8 and 10,
    // as the header's measurement record lays them out.
    measure_ = &fake(kMeasureSlot, "Measure").pops(24).does([this](GuestContext&, const FakeCall& k) {
      st8(k.args[2], static_cast<uint8_t>(m_.a));
      st8(k.args[2] + 1, static_cast<uint8_t>(m_.b));
      st16(k.args[2] + 8, static_cast<uint16_t>(m_.length));
      st16(k.args[2] + 10, static_cast<uint16_t>(m_.height));
    });
  }

  uint32_t style_ = 1;
  // Equal counts, length 40 and height 60: a text that fits, and for which ShowText places the
  // panel a second time.
  Measure m_{0, 0, 40, 60};
  FakeGuestFunction* resolve_ = nullptr;
  FakeGuestFunction* linked_ = nullptr;
  FakeGuestFunction* names_ = nullptr;
  FakeGuestFunction* summon_ = nullptr;
  FakeGuestFunction* place_ = nullptr;
  FakeGuestFunction* font_ = nullptr;
  FakeGuestFunction* measure_ = nullptr;
};

TEST_F(DialogueBoxTest, ConstructClearsTheStateButNotTheAnswerOrRevealTime) {
  auto& base = fake(guest_addr::TextPanel_Construct, "PanelConstruct");
  // Fills the box's own fields with a pattern, so a field the constructor leaves alone can be told
  // from one it clears.
  for (uint32_t a = 48; a < 112; a += 4) st32(kBox + a, 0xA5A5A5A5u);
  EXPECT_EQ(call_this(DialogueBox_Construct, kBox), 0);
  EXPECT_EQ(c.g_eax, kBox);
  EXPECT_EQ(base.call(0).ecx, kBox);
  EXPECT_EQ(ld32(kBox), guest_data::DialogueBox_vtable);
  for (uint32_t a : {48u, 52u, 56u, 60u, 64u, 68u, 72u, 76u, 80u, 84u, 88u, 96u, 108u}) {
    EXPECT_EQ(ld32(kBox + a), a == 64 ? 0xA5A5A5A5u : 0u) << a;  // the kind stays too
  }
  // Reveal time, answer and plate side still carry the pattern, so nothing may rely on them before
  // a text, a question or a plate has set them.
  for (uint32_t a : {92u, 100u, 104u}) EXPECT_EQ(ld32(kBox + a), 0xA5A5A5A5u) << a;
}

TEST_F(DialogueBoxTest, OpenShowsALineWithItsNamePlate) {
  // A style no record supplies, so the 1 found afterwards must have come from the resolver.
  st32(kBox + 108, 7);
  EXPECT_EQ(call_this(DialogueBox_Open, kBox, kKindB, kText, 3.5f), 12);
  // The low byte of eax reports whether the request was accepted.
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kBox + 48), 1u);
  EXPECT_EQ(ld32(kBox + 60), kText);
  EXPECT_EQ(ld32(kBox + 64), kKindB);
  EXPECT_EQ(ld32(kBox + 72), kTextRecord);
  EXPECT_EQ(ld32(kBox + 108), 1u);  // the record's style
  // With a kind given by the caller no output for the linked kind is requested, while the style is
  // written straight into the box at +108.
  EXPECT_EQ(resolve_->call(0).args[1], 0u);
  EXPECT_EQ(resolve_->call(0).args[2], kBox + 108);
  EXPECT_EQ(names_->call(0).args[0], kKindB);
  EXPECT_EQ(ld32(kBox + 68), 0u);
  EXPECT_EQ(ld32(kBox + 76), 0u);
  EXPECT_EQ(ld32(kBox + 24), 0u);  // no name plate: panel style 0
  EXPECT_EQ(ldf32(kBox + 80), 3.5f);
  EXPECT_EQ(ld32(kBox + 84), 0u);
  // Opening places the panel at the standard 448 x 98; a measured height comes later, in ShowText
  // or Ask.
  EXPECT_EQ(place_->call(0).args[0], 448u);
  EXPECT_EQ(place_->call(0).args[1], 98u);
  EXPECT_EQ(summon_->count(), 0u);
  EXPECT_EQ(linked_->count(), 0u);
}

// Walks through three sources of the kind: the record's link, a text without a link, and no record
// at all. The box opens each time.
TEST_F(DialogueBoxTest, OpenTakesTheKindFromTheRecord) {
  // Kind 0: the record's linked kind, its name plate and style.
  EXPECT_EQ(call_this(DialogueBox_Open, kBox, 0u, kText, 1.0f), 12);
  EXPECT_EQ(ld32(kBox + 64), kLinkedKind);
  EXPECT_EQ(ld32(kBox + 68), kName);
  EXPECT_EQ(ld32(kBox + 76), kNameRecord);
  EXPECT_EQ(ld32(kBox + 24), 1u);
  // A text without a linked kind: kind 0, the resolve is given the kind's slot, no name plate.
  st32(kBox + 108, 4);
  EXPECT_EQ(call_this(DialogueBox_Open, kBox, 0u, kBareText, 1.0f), 12);
  EXPECT_EQ(ld32(kBox + 64), 0u);
  // The last resolve is for the name, so the one before it is for the text. The call has popped
  // its 12 bytes by now, which puts its first argument at esp - 12.
  EXPECT_EQ(resolve_->call(resolve_->count() - 2).args[1], c.g_esp - 12);  // the kind argument's slot
  EXPECT_EQ(ld32(kBox + 108), 4u);  // no data block: the style stays
  EXPECT_EQ(ld32(kBox + 24), 0u);
  // No record at all: the box still opens, with an empty text.
  EXPECT_EQ(call_this(DialogueBox_Open, kBox, kKindA, kMissingText, 1.0f), 12);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kBox + 72), 0u);
  EXPECT_EQ(ld32(kBox + 48), 1u);
}

TEST_F(DialogueBoxTest, PlateSideComesFromTheKindTable) {
  uint32_t table = unplaced_datum(guest_unplaced_data::DialogueBox_PlateSideTable);
  // The table is indexed by kind minus 0x56000001, so kind 3 reads entry 2. The other kind within
  // the range reads entry 4, which is left at zero.
  st8(table + 2, 1);  // kind 0x56000003
  struct Case {
    uint32_t kind;
    uint32_t style;
    uint8_t right;
  };
  // The summon kind would be index 44, beyond the 19 entries, and falls back to the left. Panel
  // style 2 goes with the right side and 1 with the left.
  for (const Case& k : {Case{kKindA, 2, 1}, Case{kLinkedKind, 1, 0}, Case{kSummon, 1, 0}}) {
    // Neither 0 nor 1, so the check fails if opening does not write the side at all.
    st8(kBox + 104, 9);
    // Closing the box by hand each time keeps the summon kind from being refused over the kind
    // opened before it.
    st32(kBox + 48, 0);
    call_this(DialogueBox_Open, kBox, k.kind, kBareText, 1.0f);
    EXPECT_EQ(ld32(kBox + 24), k.style) << std::hex << k.kind;
    EXPECT_EQ(ld8(kBox + 104), k.right) << std::hex << k.kind;
  }
}

TEST_F(DialogueBoxTest, SummonKindIsRefusedOverAnotherKind) {
  // Open with another kind: refused, nothing changes.
  put_words(kBox + 48, {1, 0, 0, kText, kKindB});
  EXPECT_EQ(call_this(DialogueBox_Open, kBox, kSummon, kBareText, 1.0f), 12);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kBox + 60), kText);
  // Refusal comes before any lookup, so a rejected request has no side effects.
  EXPECT_TRUE(call_log().empty());
  // Closed, or open with the same kind: accepted, and the summoned object is brought up.
  for (uint32_t state_kind : {0u, kSummon}) {
    clear_calls();
    // Runs once with a closed box and once with an open summon message in state 2, the two
    // situations in which the summon kind is let in.
    put_words(kBox + 48, {state_kind == 0 ? 0u : 2u, 0, 0, kText, state_kind});
    EXPECT_EQ(call_this(DialogueBox_Open, kBox, kSummon, kBareText, 1.0f), 12);
    EXPECT_EQ(c.al(), 1);
    // Text first, then the name ID and its record, then the summoned object, and the panel is
    // placed last.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Resolve", "Names", "Resolve", "Summon", "Place"}));
  }
  // A request of another kind replaces a summoning message.
  put_words(kBox + 48, {2, 0, 0, kText, kSummon});
  EXPECT_EQ(call_this(DialogueBox_Open, kBox, kKindA, kBareText, 1.0f), 12);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kBox + 64), kKindA);
}

// The extra time is 3 and the reveal 2 throughout. Among these cases the panel is placed again
// just when the two counts are equal, at 60 + 20 = 80 high. A greater first count keeps the
// long-text bit; an equal or smaller one clears it.
TEST_F(DialogueBoxTest, ShowTextMeasuresAndSetsTheRevealTime) {
  struct Case {
    uint32_t flags;
    Measure m;
    float reveal;
    float limit;
    uint32_t flags_after;
    int32_t placed_height;  // -1: not re-placed
  };
  const Case cases[] = {
      {0x0, {0, 0, 40, 60}, 2.0f, 2.0f, 0x0, 80},        // waits for the button: limit = reveal
      {0x1, {0, 0, 40, 60}, 2.0f, 5.0f, 0x1, 80},        // closes by itself: reveal + extra
      {0x8, {1, 0, 40, 60}, 2.0f, 5.0f, 0x8, -1},        // length 40 x 0.125; too long to re-place
      {0x9, {0, 0, 40, 60}, 2.0f, 8.0f, 0x9, 80},        // 5 + 3
      {0x200, {3, 1, 40, 60}, 2.0f, 10.0f, 0x200, -1},   // longer than the box: 40 x 0.25
      {0x200, {1, 1, 40, 60}, 2.0f, 2.0f, 0x0, 80},      // it fits: the bit goes
      {0x200, {-1, 1, 40, 60}, 2.0f, 2.0f, 0x0, -1},     // signed compare
  };
  for (const Case& k : cases) {
    clear_calls();
    m_ = k.m;
    // A leftover value that ShowText must clear.
    st32(kBox + 96, 5);
    // Twenty bytes are popped for kind, text, flags, reveal time and extra time.
    EXPECT_EQ(call_this(DialogueBox_ShowText, kBox, kKindB, kBareText, k.flags, k.reveal, 3.0f), 20);
    EXPECT_EQ(ld32(kBox + 56), k.flags_after) << k.flags;
    EXPECT_EQ(ldf32(kBox + 80), k.limit) << k.flags;
    EXPECT_EQ(ld32(kBox + 48), 2u);
    EXPECT_EQ(ld32(kBox + 96), 0u);
    // The first placing belongs to the opening, so a count of one means the measured height was
    // not applied.
    EXPECT_EQ(place_->count(), k.placed_height < 0 ? 1u : 2u) << k.flags;
    if (k.placed_height >= 0) {
      EXPECT_EQ(place_->call(1).args[0], 448u);
      EXPECT_EQ(place_->call(1).args[1], static_cast<uint32_t>(k.placed_height));
    }
  }
  // The open limit is reveal + extra; the console measures the record in the inner rectangle.
  EXPECT_EQ(font_->call(0).ecx, kConsole);
  EXPECT_EQ(font_->call(0).args[0], kFont);
  EXPECT_EQ(font_->call(0).args[1], 0x07000001u);
  // The result pointer, argument 2, is left out of the comparison because it is a temporary of the
  // callee.
  const FakeCall& mk = measure_->call(0);
  EXPECT_EQ(mk.ecx, kConsole);
  EXPECT_EQ((std::vector<uint32_t>{mk.args[0], mk.args[1], mk.args[3], mk.args[4], mk.args[5]}),
            (std::vector<uint32_t>{kTextRecord, kBox + 28, 0, bits(1.0f), 1}));
}

TEST_F(DialogueBoxTest, ShowTextWithoutRecordStaysALine) {
  EXPECT_EQ(call_this(DialogueBox_ShowText, kBox, kKindB, kMissingText, 0x0u, 1.5f, 2.25f), 20);
  EXPECT_EQ(ld32(kBox + 48), 1u);
  // With no record there is nothing to measure, and the box keeps the opening limit of 1.5 + 2.25
  // = 3.75 seconds.
  EXPECT_EQ(ldf32(kBox + 80), 3.75f);
  EXPECT_EQ(measure_->count(), 0u);
  // A refused request still replaces the flags and changes nothing else.
  put_words(kBox + 48, {2, 0, 0x10, kText, kKindB});
  // The summon kind is refused over the open kKindB message, yet the flags already hold the new
  // value: they are stored whether or not the opening succeeds.
  EXPECT_EQ(call_this(DialogueBox_ShowText, kBox, kSummon, kBareText, 0x104u, 1.0f, 1.0f), 20);
  EXPECT_EQ(ld32(kBox + 56), 0x104u);
  EXPECT_EQ(ld32(kBox + 60), kText);
  EXPECT_EQ(ld32(kBox + 48), 2u);
}

TEST_F(DialogueBoxTest, AskOpensAQuestionWithTheFirstOptionChosen) {
  auto& flag0 = fake(guest_addr::IdContainer_GetRecordFlag0, "Flag0").pops(8).returns(0);
  struct Case {
    uint8_t options;
    uint32_t record_flag;
    Measure m;
    int32_t placed_height;
  };
  // Either the option bit or the record's flag asks for measuring, and the height becomes 50 + 24
  // = 74. Unequal counts, as in the last case, are measured but not placed again.
  for (const Case& k : {Case{0x00, 0, {0, 0, 9, 50}, -1}, Case{0x40, 0, {0, 0, 9, 50}, 74},
                        Case{0x00, 1, {0, 0, 9, 50}, 74}, Case{0x40, 0, {2, 0, 9, 50}, -1}}) {
    clear_calls();
    flag0.returns(k.record_flag);
    m_ = k.m;
    // Seeded so the check below can show that asking does not touch the flags, unlike ShowText.
    st32(kBox + 56, 0x13);
    EXPECT_EQ(call_this(DialogueBox_Ask, kBox, kText, static_cast<uint32_t>(k.options)), 8);
    EXPECT_EQ(ld32(kBox + 48), 4u);
    EXPECT_EQ(ld32(kBox + 100), 1u);
    EXPECT_EQ(ld32(kBox + 56), 0x13u);  // the flags stay
    EXPECT_EQ(ldf32(kBox + 80), 100.0f);
    EXPECT_EQ(ld32(kBox + 64), kLinkedKind);
    // The record's flag is consulted just when the option bit has not already decided the matter.
    EXPECT_EQ(flag0.count(), k.options == 0 ? 1u : 0u);
    EXPECT_EQ(measure_->count(), k.options != 0 || k.record_flag != 0 ? 1u : 0u);
    EXPECT_EQ(place_->count(), k.placed_height < 0 ? 1u : 2u);
    if (k.placed_height >= 0) {
      EXPECT_EQ(place_->call(1).args[1], static_cast<uint32_t>(k.placed_height));
    }
  }
  // Asked while a summoning message refuses the opening: the old text is asked.
  clear_calls();
  put_words(kBox + 48, {2, 0, 0, kBareText, kKindB});
  names_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  // The text now links to the summon kind, which cannot replace the open kKindB message. The
  // opening is refused, but the box still becomes a question, with its previous text.
  linked_->does([](GuestContext& g, const FakeCall&) { g.g_eax = kSummon; });
  call_this(DialogueBox_Ask, kBox, kText, 0u);
  EXPECT_EQ(ld32(kBox + 48), 4u);
  EXPECT_EQ(ld32(kBox + 60), kBareText);
}

// Adds the calls that closing makes and a box that is already open. By default no summoned object
// is found, so its state change is not expected.
class DialogueCloseTest : public DialogueBoxTest {
 protected:
  void SetUp() override {
    DialogueBoxTest::SetUp();
    find_ = &fake(guest_addr::FindSummonedObject, "Find").returns(0);
    mode7_ = &fake(guest_addr::FindSummonedObjectAndSetState7, "Mode7");
    hide_ = &fake(guest_addr::TextPanel_Hide, "Hide");
    enter_ = &fake(guest_addr::GameState_EnterSmallObject, "Enter").pops(12);
    // Closing hands the game state an address inside the console found through this pointer, so it
    // must point at the fake console here.
    st32(guest_data::OverlayObjectPtr, kConsole);
  }
  // Gives nonzero values to the fields that closing resets, so each reset is visible, and to ones
  // it keeps, such as the kind, the name record and the answer.
  void open_box(uint32_t flags) {
    put_words(kBox + 48, {2, 0, flags, kText, kKindA, kName, kTextRecord, kNameRecord});
    put_floats(kBox + 80, {4.0f, 1.0f, 1.0f});
    put_words(kBox + 96, {7, 1});
  }
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* mode7_ = nullptr;
  FakeGuestFunction* hide_ = nullptr;
  FakeGuestFunction* enter_ = nullptr;
};

TEST_F(DialogueCloseTest, CloseResetsAndHides) {
  open_box(0x1);
  EXPECT_EQ(call_this(DialogueBox_Close, kBox, 0u), 4);
  // The name's text ID is cleared while its resolved record at +76 stays, as the checks below
  // show, so after closing the record field alone does not mean that there is a name.
  for (uint32_t a : {48u, 52u, 60u, 68u, 72u, 80u, 84u, 88u, 96u}) EXPECT_EQ(ld32(kBox + a), 0u) << a;
  EXPECT_EQ(ld32(kBox + 56), 0x1u);  // the flags are kept
  EXPECT_EQ(ld32(kBox + 64), kKindA);
  EXPECT_EQ(ld32(kBox + 76), kNameRecord);
  EXPECT_EQ(ld32(kBox + 100), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Hide"}));
  EXPECT_EQ(hide_->call(0).ecx, kBox);
}

TEST_F(DialogueCloseTest, CloseWithTheFadeFlagFadesAndTheSecondCloseResets) {
  open_box(0x5);
  // Flags 5 combine closing by itself with fading out. The first close starts the fade: it saves
  // state 2, sets a limit of 2 seconds and removes the fade bit, which is why the second close can
  // finish the job.
  EXPECT_EQ(call_this(DialogueBox_Close, kBox, 0u), 4);
  EXPECT_EQ(ld32(kBox + 48), 3u);
  EXPECT_EQ(ld32(kBox + 52), 2u);
  EXPECT_EQ(ld32(kBox + 56), 0x1u);
  EXPECT_EQ(ldf32(kBox + 80), 2.0f);
  EXPECT_EQ(ld32(kBox + 60), kText);
  EXPECT_EQ(hide_->count(), 0u);
  call_this(DialogueBox_Close, kBox, 0u);
  EXPECT_EQ(ld32(kBox + 48), 0u);
  EXPECT_EQ(hide_->count(), 1u);
  // Forced: no fade even with the flag.
  open_box(0x4);
  // A nonzero argument skips the fade and leaves the fade bit set.
  call_this(DialogueBox_Close, kBox, 1u);
  EXPECT_EQ(ld32(kBox + 48), 0u);
  EXPECT_EQ(ld32(kBox + 56), 0x4u);
}

TEST_F(DialogueCloseTest, CloseEntersTheStateObjectOnEveryClose) {
  find_->returns(0x600000);
  open_box(0x104);
  call_this(DialogueBox_Close, kBox, 0u);
  call_this(DialogueBox_Close, kBox, 0u);
  // The fading close already enters the state object, without Hide; the second one hides the panel
  // and enters it again.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Mode7", "Enter", "Find", "Mode7", "Hide", "Enter"}));
  EXPECT_EQ(mode7_->call(0).args[0], 0u);
  const FakeCall& k = enter_->call(0);
  EXPECT_EQ(k.ecx, guest_data::GameState);
  EXPECT_EQ((std::vector<uint32_t>{k.args[0], k.args[1], k.args[2]}),
            (std::vector<uint32_t>{0x0100015C, 0xFFFFFFFF, kConsole + 624}));
  // Without the console the third argument is 0.
  st32(guest_data::OverlayObjectPtr, 0);
  // The box is closed by now, but its flags were kept, so even this third close enters the state
  // object.
  call_this(DialogueBox_Close, kBox, 0u);
  EXPECT_EQ(enter_->calls().back().args[2], 0u);
}

// A known text style decides first, whatever the state. With style 0, a text is green or purple by
// its flag, a question is purple even with the green flag, and the line and fading states are
// white. Half alpha gives 63.875 and so 0x3F; the fixed colour and white ignore alpha.
TEST_F(DialogueBoxTest, ColourByStyleThenByState) {
  constexpr uint32_t kOut = 0x580000;
  struct Case {
    uint32_t style;
    uint32_t state;
    uint32_t flags;
    float alpha;
    uint32_t want;
  };
  // Alpha byte = alpha x 127.75, truncated.
  const Case cases[] = {
      {1, 0, 0, 1.0f, 0x7F327B3C},  {2, 0, 0, 1.0f, 0x7F6E4066},  {4, 2, 0, 0.5f, 0x80326480},
      {1, 4, 0, 0.5f, 0x3F327B3C},  {0, 2, 0x10, 1.0f, 0x7F327B3C}, {0, 2, 0, 1.0f, 0x7F6E4066},
      {0, 4, 0x10, 0.25f, 0x1F6E4066}, {0, 1, 0x10, 1.0f, 0xFFFFFFFF}, {0, 3, 0, 1.0f, 0xFFFFFFFF},
      {3, 0, 0, 1.0f, 0xFFFFFFFF},
  };
  for (const Case& k : cases) {
    st32(kBox + 108, k.style);
    st32(kBox + 48, k.state);
    st32(kBox + 56, k.flags);
    EXPECT_EQ(call_this(DialogueBox_GetColour, kBox, kOut, k.alpha), 8);
    // The output pointer also comes back in eax, the usual return for a value delivered through
    // memory.
    EXPECT_EQ(c.g_eax, kOut);
    EXPECT_EQ(ld32(kOut), k.want) << k.style << " " << k.state;
  }
}

TEST_F(DialogueBoxTest, IsRevealingWhileTheTextComesIn) {
  struct Case {
    uint32_t state;
    float elapsed;
    float reveal;
    uint8_t want;
  };
  const float nan = std::bit_cast<float>(0x7FC00000u);
  // The reveal is over as soon as the elapsed time equals it, and a NaN elapsed time counts as not
  // revealing. States 1 and 4 report no reveal even with time left.
  for (const Case& k : {Case{2, 1.0f, 2.0f, 1}, Case{2, 2.0f, 2.0f, 0}, Case{1, 1.0f, 2.0f, 0},
                        Case{4, 1.0f, 2.0f, 0}, Case{2, nan, 2.0f, 0}}) {
    st32(kBox + 48, k.state);
    stf32(kBox + 84, k.elapsed);
    stf32(kBox + 92, k.reveal);
    EXPECT_EQ(call_this(DialogueBox_IsRevealing, kBox), 0);
    EXPECT_EQ(c.al(), k.want) << k.state << " " << k.elapsed;
  }
}

}  // namespace dialogue_box_test
