/*
 * Checks the three initialisers, the model switch and the save methods of the rotator subclasses
 * on hand-made guest memory. The fixture fills the object with a marker pattern, so a field that
 * was not written can be told from one set to 0. Calls that leave the code under test go to fakes
 * that log their names, record arguments and, where needed, return addresses of other prepared
 * blocks. Placement words are written at their raw offsets in the node and looked for at their raw
 * offsets in the object.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"

namespace rotator_subclasses_test {

constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kVtable = 0x531000;
constexpr uint32_t kScene = 0x532000;
constexpr uint32_t kNode = 0x533000;
// The scene's list refers to this item by kItem + 4, the address of its link, not by its start.
constexpr uint32_t kItem = 0x534000;
constexpr uint32_t kItemVtable = 0x535000;
constexpr uint32_t kSlot37 = 0x560000, kSlotShow = 0x560100;
// The blocks that the idle model lookup walks through: owner, its member, the record at +20 and
// the resource at +120.
constexpr uint32_t kArea = 0x536000, kMember = 0x537000, kRecord = 0x538000, kResource = 0x539000;
constexpr uint32_t kFill = 0xA5A5A5A5u;

class RotatorSubclassesTest : public GuestTest {
 protected:
  // Prepares what each test relies on: the object with its vtable, the item with its own, the two
  // float constants used by the sign test, and fakes for the calls that end HitSpinner_Init.
  void SetUp() override {
    GuestTest::SetUp();
    std::vector<uint32_t> slots(38, 0);
    slots[37] = kSlot37;
    for (size_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * static_cast<uint32_t>(i), slots[i]);
    // Starts behind the vtable word and covers 300 words, up to offset 1203, which is beyond the
    // highest field checked, 1132.
    guest_fill32(kObj + 4, kFill, 300);
    st32(kObj, kVtable);
    // The seventh entry, index 6, is the slot through which the item is told to show an entry.
    put_vtable(kItemVtable, {0, 0, 0, 0, 0, 0, kSlotShow});
    st32(kItem, kItemVtable);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    slot37_ = &fake(kSlot37, "S37").pops(8);
  }
  std::vector<std::string> since(size_t mark) {
    return std::vector<std::string>(call_log().begin() + mark, call_log().end());
  }
  FakeGuestFunction *flags_, *slot37_;
};

TEST_F(RotatorSubclassesTest, HitSpinnerInitWithoutNodeStoresTheDefaults) {
  st32(kObj + 4, kScene);
  // A scene object alone is not enough for the placement branch, so this case leaves just the
  // defaults and the two closing calls.
  st32(kObj + 16, 0);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(HitSpinner_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Flags", "S37"}));
  EXPECT_EQ(flags_->calls()[0].args[0], 0xFu);
  EXPECT_EQ(slot37_->calls()[0].args[0], 0u);
  EXPECT_EQ(slot37_->calls()[0].args[1], 0u);
  for (uint32_t off : {1048u, 1052u, 1056u, 1068u, 1072u, 1084u, 1092u, 1100u, 1132u}) {
    EXPECT_EQ(ld32(kObj + off), 0u) << off;
  }
  EXPECT_EQ(ld32(kObj + 1080), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1088), 0x44000000u);
  EXPECT_EQ(ld32(kObj + 1096), 2u);
  EXPECT_EQ(ld8(kObj + 1104), 0u);
  EXPECT_EQ(ld32(kObj + 1108), 0x2000000u);
  EXPECT_EQ(ld32(kObj + 1112), 0x2000000u);
  EXPECT_EQ(ld8(kObj + 1116), 0u);
  EXPECT_EQ(ld32(kObj + 1120), 0x1AF00001u);
  EXPECT_EQ(ld32(kObj + 1060), kFill);  // the timer is the constructor's
}

TEST_F(RotatorSubclassesTest, HitSpinnerInitCopiesThePlacementAndQueriesTheModel) {
  st32(kObj + 4, kScene);
  st32(kObj + 16, kNode);
  st32(kScene + 316, kItem + 4);
  // The placement flags are copied to +1100, and they also lead to the state value 2 checked at
  // +1092.
  st32(kNode + 36, 0x8002);
  put_floats(kNode + 52, {-2.5f, 4.0f});
  // Six words from +60 to +80: hitter mask, model, alternative model, spin flags, progress flag
  // and loop sound. The model word 0x04000000 redirects to the word after it.
  put_words(kNode + 60, {0x33, 0x04000000u, 0x02000077u, 0x5, 0x44000010u, 0x1AF00099u});
  st32(kNode + 168, kArea);
  auto& member = fake(guest_addr::SmallObject_GetMember240, "Member").returns(kMember);
  st32(kMember + 20, kRecord);
  st32(kRecord + 120, kResource);
  auto& pkg = fake(guest_addr::ResourceObj_GetObject132, "Pkg").returns(0x777);
  uint32_t query = 0;
  // Records where the query was placed on the guest stack, so that the fill and destruct calls can
  // be checked against the same address.
  auto& ctor = fake(guest_addr::ModelQuery_Construct, "QCtor").does(
      [&](GuestContext&, const FakeCall& k) { query = k.ecx; });
  fake(guest_addr::ResourceNode_GetIndexedRecord, "Rec").returns(0x888);
  // Writes the id at +16 of the query, the place from which the initialiser must take it before
  // the destruct call.
  auto& fill = fake(guest_addr::ModelQuery_Fill, "Fill").pops(12).does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx + 16, 0x02000123u); });
  auto& dtor = fake(guest_addr::ModelQuery_Destruct, "QDtor");
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(HitSpinner_Init, kObj), 0);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Member", "Pkg", "QCtor", "Rec", "Fill", "QDtor",
                                                   "Flags", "S37"}));
  EXPECT_EQ(member.calls()[0].ecx, kArea);
  EXPECT_EQ(pkg.calls()[0].ecx, kResource);
  EXPECT_EQ(fill.calls()[0].ecx, query);
  EXPECT_EQ(fill.calls()[0].args[0], 0x888u);
  EXPECT_EQ(fill.calls()[0].args[1], 0x777u);
  EXPECT_EQ(fill.calls()[0].args[2], kNode);
  EXPECT_EQ(dtor.calls()[0].ecx, query);
  EXPECT_EQ(ctor.calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 1112), 0x02000123u);
  // Negative speed: reversed bit, stored as its magnitude.
  EXPECT_EQ(ldf32(kObj + 1052), 2.5f);
  // The placement's 0x5 must survive beside the added 0x8, giving 0xD.
  EXPECT_EQ(ld32(kObj + 1072), 0x5u | 0x8u);
  EXPECT_EQ(ldf32(kObj + 1056), 4.0f);
  EXPECT_EQ(ld32(kObj + 1068), 0x33u);
  EXPECT_EQ(ld32(kObj + 1088), 0x44000010u);
  EXPECT_EQ(ld32(kObj + 1120), 0x1AF00099u);
  EXPECT_EQ(ld32(kObj + 1100), 0x8002u);
  EXPECT_EQ(ld32(kObj + 1092), 2u);
  EXPECT_EQ(ld32(kObj + 1108), 0x02000077u);  // +64 named the next word
}

TEST_F(RotatorSubclassesTest, HitSpinnerInitActiveModelChoice) {
  st32(kObj + 4, kScene);
  st32(kObj + 16, kNode);
  st32(kScene + 316, 0);
  // A none value and an ordinary id are both stored unchanged; just 0x04000000 makes the
  // initialiser take the word at +68.
  for (auto [w64, want] : {std::pair<uint32_t, uint32_t>{0x02000000u, 0x02000000u},
                           {0x02000005u, 0x02000005u}, {0x04000000u, 0x0200AAAAu}}) {
    st32(kNode + 36, 0);
    st32(kNode + 64, w64);
    st32(kNode + 68, 0x0200AAAAu);
    put_floats(kNode + 52, {1.5f});
    call_this(HitSpinner_Init, kObj);
    EXPECT_EQ(ld32(kObj + 1108), want);
    EXPECT_EQ(ld32(kObj + 1092), 0u);
    EXPECT_EQ(ldf32(kObj + 1052), 1.5f);
    // A positive speed of 1.5 is kept as it is and must not gain the reversed bit.
    EXPECT_EQ(ld32(kObj + 1072) & 0x8, 0u);
    EXPECT_EQ(ld32(kObj + 1112), 0x02000000u);  // no item: no query
  }
}

TEST_F(RotatorSubclassesTest, SetModelIdSwitchesOnlyToANewEntry) {
  auto& get = fake(guest_addr::PackageRef_Get108, "Get");
  auto& show = fake(kSlotShow, "Show").pops(8);
  constexpr uint32_t kEntry = 0x53A000, kRef = 0x53B000;
  st32(kObj + 4, kScene);
  st32(kScene + 316, kItem + 4);
  // The package reference lies at +28 of the item; it is the object of the lookup and also the
  // first argument of the show call.
  st32(kItem + 28, kRef);
  st32(kEntry, 0x02000010u);
  struct Case {
    uint32_t entry;  // Get108's answer
    uint32_t id;
    bool shown;
  } cases[] = {
      {kEntry, 0x02000010u, false},  // already shown
      {kEntry, 0x02000011u, true},
      {0, 0x02000010u, true},        // no entry: current is the none value
      {kEntry, 0x02000000u, false},  // none values never reach the item
      {kEntry, 0x04000000u, false},
  };
  for (const Case& k : cases) {
    get.returns(k.entry);
    // The fake keeps its calls across the loop, so each case is judged by the increase in the
    // count.
    size_t before = show.calls().size();
    EXPECT_EQ(call_this(HitSpinner_SetModelId, kObj, k.id), 4);
    ASSERT_EQ(show.calls().size(), before + (k.shown ? 1 : 0)) << std::hex << k.id;
    if (k.shown) {
      EXPECT_EQ(show.calls().back().ecx, kItem);
      EXPECT_EQ(show.calls().back().args[0], kRef);
      EXPECT_EQ(show.calls().back().args[1], k.id);
    }
  }
  // The first case does reach the lookup, so its missing show call comes from the equal id and not
  // from an early return.
  EXPECT_EQ(get.calls()[0].ecx, kRef);
}

TEST_F(RotatorSubclassesTest, SaveMethodsMoveBitZeroOfTheirWord) {
  constexpr uint32_t kStream = 0x53C000;
  auto& stream = fake(guest_addr::GetBitStream, "Stream").returns(kStream);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  // The three methods differ in the address they pass; the stream and the length of one bit are
  // the same for all.
  for (auto [fn, field] : {std::pair<GuestFn, uint32_t>{HitSpinner_SerializeState, 1092},
                           {FlipWheel_SerializeState, 1064},
                           {PushWheel_SerializeState, 1052}}) {
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(bits.calls().back().ecx, kStream);
    EXPECT_EQ(bits.calls().back().args[0], 1u);
    EXPECT_EQ(bits.calls().back().args[1], kObj + field);
  }
  // One stream request per method: the stream is fetched anew for each save.
  EXPECT_EQ(stream.calls().size(), 3u);
}

TEST_F(RotatorSubclassesTest, WheelInitialisers) {
  st32(kObj + 4, kScene);
  st32(kObj + 16, kNode);
  stf32(kScene + 216, 0.75f);
  st32(kNode + 84, 0x44000042u);
  EXPECT_EQ(call_this(FlipWheel_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1060), 1u);
  EXPECT_EQ(ld32(kObj + 1052), 0u);
  EXPECT_EQ(ld32(kObj + 1048), 0u);
  EXPECT_EQ(ldf32(kObj + 1056), 0.75f);
  EXPECT_EQ(ld32(kObj + 1024), 0x44000042u);

  // Puts the marker back over offsets 1024 to 1103, because the two wheels use some of the same
  // offsets and results of the first call could pass for those of the second.
  guest_fill32(kObj + 1024, kFill, 20);
  stf32(guest_data::FrameRateF, 30.0f);
  EXPECT_EQ(call_this(PushWheel_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1048), 0u);
  EXPECT_EQ(ld32(kObj + 1056), 0u);
  EXPECT_EQ(ldf32(kObj + 1060), 60.0f);
  EXPECT_EQ(ld32(kObj + 1024), 0x44000042u);
  // The word that the save method works on still holds the marker, so the initialiser did not
  // touch it.
  EXPECT_EQ(ld32(kObj + 1052), kFill);
  // Without a node the progress flag stays.
  st32(kObj + 16, 0);
  // The scene object stays set for these calls, because FlipWheel_Init reads its rotation even
  // when there is no node.
  st32(kObj + 1024, 7);
  call_this(PushWheel_Init, kObj);
  call_this(FlipWheel_Init, kObj);
  EXPECT_EQ(ld32(kObj + 1024), 7u);
}

}  // namespace rotator_subclasses_test
