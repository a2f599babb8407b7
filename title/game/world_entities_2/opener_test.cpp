/*
 * Exercises the opener's StartOpening, Update and Setup on hand-filled guest memory with fake
 * guest functions. The fixtures build on one another: OpenerTest supplies float constants and a
 * model with a frame record, OpenerUpdateTest an opening in progress, and OpenerRequestTest a
 * character that meets the conditions for a request, so a test can change one thing and watch the
 * effect. Order is checked through the call log, values through the object's words and the
 * recorded arguments. Two tests also switch the FPU control word to pin down where values are
 * rounded.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace opener_test {

using placed_fixture::kItem;
using placed_fixture::kNode;
using placed_fixture::kObj;
using placed_fixture::kScene;

constexpr uint32_t kNewItem = 0x600000;
constexpr uint32_t kNewItemVt = 0x601000;
constexpr uint32_t kFrameSlot = 0x602000;
constexpr uint32_t kFrameRecord = 0x603000;
constexpr uint32_t kRecord = 0x604000;
constexpr uint32_t kOpened = 0x605000;
constexpr uint32_t kChar = 0x610000;
constexpr uint32_t kCharVt = 0x611000;
constexpr uint32_t kCharRequest = 0x612000;
constexpr uint32_t kCharScene = 0x613000;
// The signed byte that must be above zero before Update asks the character.
constexpr uint32_t kCounter = guest_data::GameProgressRecord + 16;

class OpenerTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    // Added to a frame count whose top bit is set, because the FPU loads the word as signed.
    put_floats(guest_data::FloatTwoPow32, {4294967296.0f});
    // A squared distance: the character must be closer than 4 units.
    put_floats(guest_data::Float_2FD964, {16.0f});
    put_floats(guest_data::FloatQuarterPi, {0.7853982f});
    put_floats(guest_data::Float_3235F4, {0.5f});
    st32(kNewItem, kNewItemVt);
    // Slot 24 of the model's vtable, 96 bytes in, returns the record that holds the frame count.
    st32(kNewItemVt + 24 * 4, kFrameSlot);
    fake(kFrameSlot, "Frames").returns(kFrameRecord);
  }
};

TEST_F(OpenerTest, StartOpeningSwapsInTheOpeningAnimation) {
  struct Case {
    uint32_t frames;
    float last;
  };
  // The last frame is the count minus one. 0 gives -1, and 0x80000001, which is 2147483649, gives
  // 2147483648; read as a signed word it would come out negative.
  for (const Case& k : {Case{0, -1.0f}, Case{31, 30.0f}, Case{0x80000001u, 2147483648.0f}}) {
    attach_item();
    st32(kFrameRecord + 4, k.frames);
    auto& destroy = fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
    auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kNewItem);
    auto& apply = fake(guest_addr::ModelItem_ApplyIfResolved, "Apply").pops(4);
    st8(kObj + 1224, 0);
    EXPECT_EQ(call_this(Opener324848_StartOpening, kObj), 0);
    EXPECT_EQ(destroy.call(0).ecx, kScene);
    EXPECT_EQ(destroy.call(0).args[0], kItem);
    EXPECT_EQ(attach.call(0).args[0], 0x040001CBu);
    EXPECT_EQ(attach.call(0).args[1], 0x0100004Cu);
    EXPECT_EQ(attach.call(0).args[4], 1u);
    EXPECT_EQ(apply.call(0).ecx, kNewItem);
    // The float argument 0.0 is recorded as its bit pattern, which is 0.
    EXPECT_EQ(apply.call(0).args[0], 0u);
    EXPECT_EQ(ldf32(kObj + 1220), k.last) << k.frames;
    EXPECT_EQ(ldf32(kNewItem + 248), 1.0f);
    EXPECT_EQ(ld8(kObj + 1224), 1);
  }
}

// A count of 2^31 + 384 frames is negative as a signed word: n = (2^31 + 384 - 2^32) + 2^32 stays
// on the x87 stack, and n - 1.0 is stored. At 53 bits n is exact and n - 1 rounds to 2^31 + 256;
// at 24 bits n ties to even at 2^31 + 512 and n - 1 rounds back to it (worked out by hand, with
// the ulp of 256 between 2^31 and 2^32).
TEST_F(OpenerTest, StartOpeningKeepsTheUnsignedCountBeforeTheSubtraction) {
  fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kNewItem);
  fake(guest_addr::ModelItem_ApplyIfResolved, "Apply").pops(4);
  // The expected words are neighbouring floats: 0x4F000001 is 2^31 + 256 and 0x4F000002 is 2^31 +
  // 512. In the control word 0x007F the precision bits 8 and 9 are clear, which selects 24 bits.
  for (const auto& [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x4F000001u}, {0x007F, 0x4F000002u}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    attach_item();
    // 0x180 is 384, so this is the count of 2^31 + 384 worked out above.
    st32(kFrameRecord + 4, 0x80000180u);
    EXPECT_EQ(call_this(Opener324848_StartOpening, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1220), want);
  }
}

TEST_F(OpenerTest, StartOpeningWithoutModelOnlyMarksOpening) {
  fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0);
  // A marker value: it must survive, since the last frame is written just when a model was
  // attached.
  put_floats(kObj + 1220, {7.0f});
  EXPECT_EQ(call_this(Opener324848_StartOpening, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Destroy", "Attach"}));
  EXPECT_EQ(ldf32(kObj + 1220), 7.0f);
  EXPECT_EQ(ld8(kObj + 1224), 1);
}

// An opening in progress whose last frame is 30, with a progress flag to set. No character is put
// in place, so Update ends before its request step.
class OpenerUpdateTest : public OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    attach_item();
    st8(kObj + 1224, 1);
    put_floats(kObj + 1220, {30.0f});
    st32(kObj + 1164, 0x44000012);
  }
};

TEST_F(OpenerUpdateTest, LastFrameSwapsInTheOpenedModel) {
  // Frame 30 equals the stored last frame, which already counts as arrived.
  fake(guest_addr::ModelItem_GetFloat252, "Frame").returns_st0(30.0);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kOpened);
  auto& destroy = fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  EXPECT_EQ(call_this(Opener324848_Update, kObj), 0);
  // The finished animation must be gone before the opened model is attached, and the flag follows
  // the swap.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Frame", "Find", "Create", "Destroy", "Attach", "Flag"}));
  EXPECT_EQ(find.call(0).args[0], 0x0100004Cu);
  EXPECT_EQ(create.call(0).args[0], kRecord);
  EXPECT_EQ(create.call(0).args[1], 0x0200028Au);
  EXPECT_EQ(destroy.call(0).args[0], kItem);
  EXPECT_EQ(attach.call(0).ecx, kScene);
  EXPECT_EQ(attach.call(0).args[0], kOpened);
  EXPECT_EQ(flag.call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag.call(0).args[0], 0x44000012u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(ld8(kObj + 1224), 1);
}

// Frame 31 is past the end, so the opening finishes. With no model created nothing is swapped, and
// 0x44000000 stands for no progress flag, so Flag is not called; state 2 is reached all the same.
TEST_F(OpenerUpdateTest, NoFlagAndNoItem) {
  fake(guest_addr::ModelItem_GetFloat252, "Frame").returns_st0(31.0);
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
  fake(guest_addr::CreateItemForTypedRecord, "Create").returns(0);
  st32(kObj + 1164, 0x44000000);
  EXPECT_EQ(call_this(Opener324848_Update, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Frame", "Find", "Create"}));
  EXPECT_EQ(ld32(kObj + 956), 2u);
}

TEST_F(OpenerUpdateTest, BeforeTheLastFrameNothingChanges) {
  // 29.5 is still short of 30, and a NaN fails the >= compare, so both leave the state at 0.
  for (double f : {29.5, static_cast<double>(NAN)}) {
    fake(guest_addr::ModelItem_GetFloat252, "Frame").returns_st0(f);
    st32(kObj + 956, 0);
    EXPECT_EQ(call_this(Opener324848_Update, kObj), 0);
    // The single entry is the read of the frame; the log is cleared at the end of the round so
    // that the count holds for the next one too.
    EXPECT_EQ(call_log().size(), 1u);
    EXPECT_EQ(ld32(kObj + 956), 0u);
    clear_calls();
  }
  // Not opening, or no model: the frame is not even read.
  st8(kObj + 1224, 0);
  EXPECT_EQ(call_this(Opener324848_Update, kObj), 0);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(OpenerUpdateTest, TriggerEventIsTaken) {
  // With the opening byte at 0 the animation step is skipped, which leaves the event step on its
  // own.
  st8(kObj + 1224, 0);
  st32(kObj + 588, 0x16000023);
  auto& taken = slot(86);
  EXPECT_EQ(call_this(Opener324848_Update, kObj), 0);
  EXPECT_EQ(taken.calls().size(), 1u);
  // The taken event leaves bit 0x80 in the flags, and the event word goes back to 0.
  EXPECT_EQ(ld32(kObj + 952), 0x80u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // A different event is not Update's to take, so it must stay in the word.
  st32(kObj + 588, 0x16000024);
  EXPECT_EQ(call_this(Opener324848_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + 588), 0x16000024u);
}

// Places the character so that each test in Update passes: d = (0, 0, 3), the squared distance 9
// is below 16, and the heading is atan2(0, 3) = 0. A test then breaks one condition at a time.
class OpenerRequestTest : public OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kChar, kCharVt);
    st32(kCharVt + 141 * 4, kCharRequest);
    st8(kCounter, 1);
    put_floats(kScene + 200, {10.0f, 2.0f, 20.0f, 1.0f});
    put_floats(kCharScene + 200, {10.0f, 2.0f, 17.0f, 1.0f});  // 3 units in front along -z
    // Returns the angle unchanged on the FPU stack. The argument is recorded as a raw word, so its
    // bits are copied into a float, not converted.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      float a;
      uint32_t bits = k.args[0];
      std::memcpy(&a, &bits, 4);
      g.fpush(a);
    });
    // Writes the offset that belongs to yaw 0, five units along -z, whatever angle is passed.
    fake(guest_addr::RotateVectorAboutY, "Rotate").does([](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0], 0.0f);
      stf32(k.args[0] + 4, 0.0f);
      stf32(k.args[0] + 8, -5.0f);
      stf32(k.args[0] + 12, 0.0f);
      g.g_eax = k.args[0];
    });
    // The target is read during the call, because Update keeps it in a local that ends soon after.
    request_ = &fake(kCharRequest, "Request").pops(8).returns(1).does([this](GuestContext&, const FakeCall& k) {
      target_ = floats_at(k.args[0], 4);
    });
  }
  FakeGuestFunction* wrap_ = nullptr;
  FakeGuestFunction* request_ = nullptr;
  std::vector<float> target_;
};

TEST_F(OpenerRequestTest, CharacterInFrontIsAskedOnce) {
  EXPECT_EQ(call_this(Opener324848_Update, kObj), 0);
  ASSERT_EQ(request_->calls().size(), 1u);
  EXPECT_EQ(request_->call(0).ecx, kChar);
  EXPECT_EQ(request_->call(0).args[1], kObj);
  // Position (10, 2, 20, 1) plus offset (0, 0, -5, 0).
  EXPECT_EQ(target_, (std::vector<float>{10.0f, 2.0f, 15.0f, 1.0f}));
  EXPECT_EQ(ld8(kObj + 1225), 1);
  // The byte at 1225 is now 1, so a second update under the same conditions must not ask again.
  EXPECT_EQ(call_this(Opener324848_Update, kObj), 0);
  EXPECT_EQ(request_->calls().size(), 1u);
}

// A result of 0 leaves the asked byte clear, so two updates make two requests.
TEST_F(OpenerRequestTest, RefusedRequestIsRepeated) {
  request_->returns(0);
  EXPECT_EQ(call_this(Opener324848_Update, kObj), 0);
  EXPECT_EQ(call_this(Opener324848_Update, kObj), 0);
  EXPECT_EQ(request_->calls().size(), 2u);
  EXPECT_EQ(ld8(kObj + 1225), 0);
}

TEST_F(OpenerRequestTest, NoRequestOutsideTheWindow) {
  struct Case {
    const char* what;
    float cx, cy, cz;
    int8_t counter;
  };
  // Each row breaks one condition. Above and below are 0.6 off in height against a limit of one
  // half; too far has dz = 4.1 and a square of 16.81; beside gives atan2(-2, 1), about -1.11,
  // outside a quarter of pi; behind gives pi.
  const Case cases[] = {{"counter zero", 10.0f, 2.0f, 17.0f, 0},   {"counter negative", 10.0f, 2.0f, 17.0f, -3},
                        {"above", 10.0f, 2.6f, 17.0f, 1},          {"below", 10.0f, 1.4f, 17.0f, 1},
                        {"too far", 10.0f, 2.0f, 15.9f, 1},        {"beside", 12.0f, 2.0f, 19.0f, 1},
                        {"behind", 10.0f, 2.0f, 23.0f, 1}};
  for (const Case& k : cases) {
    put_floats(kCharScene + 200, {k.cx, k.cy, k.cz, 1.0f});
    // The negative counter is stored as the byte 0xFD, which passes as large if it is read
    // unsigned.
    st8(kCounter, static_cast<uint8_t>(k.counter));
    EXPECT_EQ(call_this(Opener324848_Update, kObj), 0);
    EXPECT_EQ(request_->calls().size(), 0u) << k.what;
  }
  // The wrapped heading, not the raw one, decides.
  put_floats(kCharScene + 200, {10.0f, 2.0f, 17.0f, 1.0f});
  st8(kCounter, 1);
  // The position alone would give a heading of 0, but -0.8 is just beyond the limit of 0.785.
  wrap_->does([](GuestContext& g, const FakeCall&) { g.fpush(-0.8); });
  EXPECT_EQ(call_this(Opener324848_Update, kObj), 0);
  EXPECT_EQ(request_->calls().size(), 0u);
  st32(guest_data::ActiveCharacter, 0);
  // The heading is good again, so the missing character is the one thing left to stop the request.
  wrap_->does([](GuestContext& g, const FakeCall&) { g.fpush(0.0); });
  EXPECT_EQ(call_this(Opener324848_Update, kObj), 0);
  EXPECT_EQ(request_->calls().size(), 0u);
}

// The differences d and d.z^2 + d.x^2 stay on the x87 stack for the compare. In the first pair of
// rows the differences are floats and the limit is the f32 just above the sum at 53 bits, onto
// which the sum at 24 bits rounds: asked at 0x037F, not at 0x007F. In the second the object at
// x = 1 - 2^-24 and the character at -1000 make d.x = 1001 - 2^-24, no float: d.x^2 falls just
// below the limit 1001^2 at 53 bits (asked); rounded to 24 bits, or stored, d.x is 1001 and the
// sum equals the limit. Worked out with exact fractions, each x87 step rounded to 53 or 24 bits.
TEST_F(OpenerRequestTest, DistanceLimitComparesTheKeptDifferencesAndSum) {
  struct Case {
    float limit, sx, sz, cx, cz;
    uint16_t cw;
    size_t asked;
  } cases[] = {
      {0x1.b442c4p+1f, 0x1.a44346p+3f, 0x1.73c634p+4f, 0x1.ae15c4p+3f, 0x1.56a59ap+4f, 0x037F, 1},
      {0x1.b442c4p+1f, 0x1.a44346p+3f, 0x1.73c634p+4f, 0x1.ae15c4p+3f, 0x1.56a59ap+4f, 0x007F, 0},
      {1002001.0f, 1.0f - 0x1p-24f, 20.0f, -1000.0f, 20.0f, 0x037F, 1},
      {1002001.0f, 1.0f - 0x1p-24f, 20.0f, -1000.0f, 20.0f, 0x007F, 0},
  };
  // Each row sets its own limit, positions and precision, and needs the Wrap count and the asked
  // byte reset, because an accepted request in an earlier row would end Update too soon.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(guest_data::Float_2FD964, {k.limit});
    put_floats(kScene + 200, {k.sx, 2.0f, k.sz, 1.0f});
    put_floats(kCharScene + 200, {k.cx, 2.0f, k.cz, 1.0f});
    wrap_->clear();
    st8(kObj + 1225, 0);
    EXPECT_EQ(call_this(Opener324848_Update, kObj), 0);
    // Wrap is reached after the distance test has passed, so its count shows the outcome. Requests
    // would not do: in the last two rows dz is 0, the heading is pi / 2 and the angle test
    // refuses.
    EXPECT_EQ(wrap_->calls().size(), k.asked) << std::hex << k.cw << " " << k.limit;
  }
}

TEST_F(OpenerTest, SetupAttachesTheSavedModelAndReadsTheNode) {
  st32(kObj + 16, kNode);
  // The second float is the yaw, 2.0, from which the base angle is derived.
  put_floats(kScene + 216, {0.0f, 2.0f, 0.0f, 0.0f});
  st32(kNode + 36, 0x20);
  st32(kNode + 56, 0x99);
  st32(kNode + 80, 0x44000020);
  st32(kNode + 92, 2);
  put_floats(kNode + 96, {12.0f});
  st32(kObj + 952, 0x2040);
  // Sets the opening and asked bytes, 1224 and 1225, to 1 in a single word, so that the 16-bit
  // read below proves both were cleared.
  put_words(kObj + 1224, {0x0101});
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kOpened);
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
  fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  fake(guest_addr::PlacedEntity_UpdateDistanceFade, "Fade");
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  slot(37, 8);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  slot(121);
  auto& params = slot(83, 4);
  EXPECT_EQ(call_this(Opener324848_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Create", "Attach", "Fade", "Flags", "slot37", "Mask",
                                                  "slot121", "slot83"}));
  EXPECT_EQ(create.call(0).args[1], 0x0200028Au);
  // 0x2040 merged with the node's 0x20 is 0x2060; bit 0x40 is then dropped and 0x8 added.
  EXPECT_EQ(ld32(kObj + 952), 0x2028u);
  EXPECT_EQ(ldf32(kObj + 1184), 2.0f);
  EXPECT_EQ(ld32(kObj + 1168), 0x99u);
  // The yaw of 2.0 minus the 0.5 from SetUp.
  EXPECT_EQ(ldf32(kObj + 1172), 1.5f);
  EXPECT_EQ(ld32(kObj + 1176), 0x3F9C61AAu);
  EXPECT_EQ(ld32(kObj + 1164), 0x44000020u);
  EXPECT_EQ(ld32(kObj + 980), 0u);
  EXPECT_EQ(ld16(kObj + 1224), 0u);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 3u);
  EXPECT_EQ(params.call(0).args[0], kObj + 1020);
}

// Setup fails in two places with the same -1. Without a model nothing is attached, while without a
// node the attach has already happened.
TEST_F(OpenerTest, SetupFailures) {
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(0);
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  EXPECT_EQ(call_this(Opener324848_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The object's flags are not set here, so the closed model is asked for.
  EXPECT_EQ(create.call(0).args[1], 0x02000289u);  // closed
  EXPECT_EQ(attach.calls().size(), 0u);
  create.returns(kOpened);
  EXPECT_EQ(call_this(Opener324848_Setup, kObj), 0);  // no ResourceNode: the item stays attached
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(attach.calls().size(), 1u);
}

}  // namespace opener_test
