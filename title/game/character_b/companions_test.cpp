/*
 * Runs the state handler against hand-built guest memory, with the guest functions it calls
 * replaced by recording fakes. The fixture links a character, scene, model, camera and two
 * companion objects by the raw offsets the handler reads; each test then changes a few fields,
 * calls one phase and checks memory, call order and arguments. Offsets are written as numbers
 * here, so a changed layout constant shows up as a failure. Tests with a table of cases rebuild
 * the fixture for each case, because the handler writes back into the same memory.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace companions_test {

// Made-up guest addresses, at least 0x10000 apart, so the field offsets used below never reach
// into the next object.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x530000;
// Not an object but the address of a fake function, reached through the vtable.
constexpr uint32_t kSlot133 = 0x5A0000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCamera = 0x550000;
constexpr uint32_t kFirst = 0x560000;
constexpr uint32_t kSecond = 0x570000;
constexpr uint32_t kFirstScene = 0x580000;
constexpr uint32_t kSecondScene = 0x590000;

// Holds the shared object graph and default constants; the fakes are installed by each test, as
// the calls differ between phases.
class CompanionsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kVtable);
    // Entries are four bytes wide, so slot 133 lies at byte 532 of the table.
    st32(kVtable + 4 * 133, kSlot133);
    // The handler walks character to scene to model, so both links must exist for every phase,
    // even those that never touch the model.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    // The camera is reached in two steps, first the owner and then its field at 1208; a test can
    // cut the chain at the second one.
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    st32(kFirst + 4, kFirstScene);
    st32(kSecond + 4, kSecondScene);
    // The serials that a creation copies into the character and that the fake finder recognises.
    st32(kFirst + 8, 0x0400AAAA);
    st32(kSecond + 8, 0x0400BBBB);
    // Margin, height factor, offset factor and the two limits, in that order. Apart from the
    // limits they are exact in binary, so expected results can be compared for equality.
    stf32(guest_data::Float_2FD954, 1.0f);
    stf32(guest_data::Float_2F7768, 0.5f);
    stf32(guest_data::Float_30E270, 0.25f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_31C0C8, -0.3f);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    // With a zero reference the offset equals the position, until a test sets another one.
    put_floats(kChar + 2164, {0.0f, 0.0f, 0.0f, 0.0f});
    stf32(kChar + 1816, 2.0f);
    stf32(kChar + 1744, 2.5f);
  }
  // The finder answers by serial ID, as the asset manager does.
  void finder() {
    // Pops 8 bytes for serial and second argument. An unknown serial yields 0, which stands for a
    // companion that has gone.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0x0400AAAAu ? kFirst : k.args[0] == 0x0400BBBBu ? kSecond : 0u;
    });
    destroy_ = &fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  }
  // Fakes for an entry whose companion creations fail (slot 133 answers false).
  void fake_enter_without_companions() {
    fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
    fake(kSlot133, "Slot133").pops(4).returns(0);
    fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    // A zero result is a failed creation, so neither serial field is written.
    fake(guest_addr::CreateTypedObject, "Create").returns(0);
  }
  // Null until finder() has run; tests that read the recorded calls must call it first.
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* destroy_ = nullptr;
};

TEST_F(CompanionsTest, EnterPlaysTheRepeatsAndCreatesTheCompanions) {
  for (bool direct : {false, true}) {
    // Puts the fields changed by the previous round back, and the log is emptied so the call order
    // below covers one entry only.
    SetUp();
    clear_calls();
    auto& clamp = fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
    // Bit 8 is set in both answers, so a test of the whole register instead of AL would take the
    // wrong branch for 0x100.
    auto& slot = fake(kSlot133, "Slot133").pops(4).returns(direct ? 0x101u : 0x100u);
    auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    // Counts creations so that the first call returns one object and the second the other.
    uint32_t made = 0;
    auto& create = fake(guest_addr::CreateTypedObject, "Create").does([&made](GuestContext& g, const FakeCall&) {
      g.g_eax = made++ == 0 ? kFirst : kSecond;
    });
    st32(kChar + 1360, 0x10);
    // Values other than the expected ones, so that a missing write, or an unwanted one to the
    // repeat counter, can be seen.
    st32(kChar + 1780, 9);
    st32(kChar + 1776, 7);
    // The 99 in y would change the speed if the handler counted the vertical component.
    put_floats(kChar + 2132, {3.0f, 99.0f, 4.0f});
    stf32(kChar + 1816, 4.0f);
    stf32(kModel + 228, 6.5f);
    st32(kCamera + 904, 0x1);
    // The result of call_this is the number of argument bytes released.
    EXPECT_EQ(call_this(CharacterB_Anim0D1StateHandler, kChar, 1u, 0u), 8);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Clamp", "Slot133", "Restart", "Consume", "Create", "Create"}));
    EXPECT_EQ(clamp.calls()[0].ecx, guest_data::GameProgressRecord);
    EXPECT_EQ(clamp.calls()[0].args[0], 0u);
    EXPECT_EQ(slot.calls()[0].ecx, kChar);
    EXPECT_EQ(slot.calls()[0].args[0], 0u);
    EXPECT_EQ(restart.calls()[0].args[0], direct ? 0x090000D1u : 0x0900015Du);
    // Starting directly with 0x090000D1 leaves the seeded 9 alone; the other path loads 4.
    EXPECT_EQ(ld32(kChar + 1780), direct ? 9u : 4u);
    EXPECT_EQ(ld32(kChar + 1904), 100u);
    EXPECT_EQ(ldf32(kChar + 1752), 10.0f);  // sqrt(4 x (9 + 16))
    EXPECT_EQ(consume.calls()[0].args[0], 0u);
    EXPECT_EQ(ldf32(kChar + 1744), 6.5f);
    EXPECT_EQ(ld32(kChar + 1776), 0u);
    // The seeded 0x10 survives, joined by 0x400 and 0x1.
    EXPECT_EQ(ld32(kChar + 1360), 0x411u);
    ASSERT_EQ(create.calls().size(), 2u);
    EXPECT_EQ(create.calls()[0].args[1], 0x0400007Du);
    EXPECT_EQ(create.calls()[1].args[1], 0x040000B0u);
    for (const FakeCall& o : create.calls()) {
      EXPECT_EQ(o.args[0], 0x01000040u);
      EXPECT_EQ(o.arg_f32(2), 1.0f);
      // The height comes from the model's level of 6.5, not from the scene's y of 2.
      EXPECT_EQ(o.arg_f32(3), 6.5f);
      EXPECT_EQ(o.arg_f32(4), 3.0f);
      EXPECT_EQ(o.arg_f32(5), 1.0f);
      EXPECT_EQ(o.args[6], 0u);
      EXPECT_EQ(o.args[7], 0u);
    }
    EXPECT_EQ(ld32(kChar + 1792), 0x0400AAAAu);
    EXPECT_EQ(ld32(kChar + 1796), 0x0400BBBBu);
    // Bit 0x8000 is added to the flag already there.
    EXPECT_EQ(ld32(kCamera + 904), 0x8001u);
  }
}

// Both creations return nothing, so the earlier ids must survive, and the entry must still
// complete when the owner exists but has no camera.
TEST_F(CompanionsTest, FailedCreationKeepsTheIdAndNoCameraIsSafe) {
  fake_enter_without_companions();
  st32(kChar + 1792, 0x11);
  st32(kChar + 1796, 0x22);
  st32(kOwner + 1208, 0);
  EXPECT_EQ(call_this(CharacterB_Anim0D1StateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(ld32(kChar + 1792), 0x11u);
  EXPECT_EQ(ld32(kChar + 1796), 0x22u);
}

// The first companion's serial is valid too, so a lookup or destruction of it would show in the
// log.
TEST_F(CompanionsTest, LeaveDestroysOnlyTheSecondCompanion) {
  finder();
  st32(kChar + 1360, 0x401);
  st32(kChar + 1792, 0x0400AAAA);
  st32(kChar + 1796, 0x0400BBBB);
  EXPECT_EQ(call_this(CharacterB_Anim0D1StateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Destroy"}));
  EXPECT_EQ(find_->calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->calls()[0].args[0], 0x0400BBBBu);
  EXPECT_EQ(find_->calls()[0].args[1], 0u);
  EXPECT_EQ(destroy_->calls()[0].ecx, kSecond);
  // Only bit 0x1 goes; 0x400 outlives the state.
  EXPECT_EQ(ld32(kChar + 1360), 0x400u);
  // A companion already gone is not destroyed again.
  clear_calls();
  // The fake finder does not know this serial, so the lookup is logged with no destruction after
  // it.
  st32(kChar + 1796, 0x0400CCCC);
  EXPECT_EQ(call_this(CharacterB_Anim0D1StateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find"}));
}

TEST_F(CompanionsTest, FrameKeepsTheCompanionsAndCorrectsTheHeight) {
  // w = (position - reference) x 2; the margin line lies at 2.5 - 1 = 1.5; the limits compare
  // with 0.2 and -0.5 but store 0.1 and -0.3.
  // s = 0.5 x (1.5 - h) + 0.25 x w.y.
  struct Frame { float height, ref_y; uint32_t latch_in, latch_out; bool corrects; float s; };
  const std::vector<Frame> frames = {
      {2.0f, 0.0f, 0, 0, false, 0.0f},      // above the margin line
      {1.5f, 0.0f, 0, 0, false, 0.0f},      // on it: not lower by more than the margin
      {1.25f, 0.0f, 0, 1, true, 0.1f},      // 0.125 + 0.625 = 0.75
      {1.25f, 1.25f, 0, 1, true, 0.125f},   // 0.125 + 0: within the limits
      {1.25f, 1.5f, 0, 1, true, 0.0f},      // 0.125 - 0.125
      {1.25f, 2.0f, 0, 1, true, -0.25f},    // 0.125 - 0.375
      {1.25f, 3.0f, 0, 1, true, -0.3f},     // 0.125 - 0.875 = -0.75
      {2.0f, 2.0f, 1, 1, true, -0.25f},     // the latch keeps the correction running: -0.25 + 0
  };
  for (const Frame& f : frames) {
    // The latch and heights written by the last row would otherwise carry over into this one.
    SetUp();
    clear_calls();
    finder();
    auto& xyz = fake(guest_addr::Character_AddFrameScaledXyzToAccumB, "Xyz").pops(12);
    // Offset (1, y, 3, 1) x 2 x 0.25 gives 0.5, 1.5 and 0.5 for x, z and w. The y stays 0 in every
    // row, whatever the vertical offset is.
    auto& vec = fake(guest_addr::Character_AddFrameScaledVecToAccumB, "Vec").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(floats_at(k.args[0], 4), (std::vector<float>{0.5f, 0.0f, 1.5f, 0.5f}));
        });
    // Computes position minus reference from guest memory, so ref_y in the table steers the
    // vertical offset: height 1.25 and reference 2 give -0.75, or -1.5 after scaling.
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) {
        stf32(k.args[0] + 4 * i, ldf32(kScene + 200 + 4 * i) - ldf32(kChar + 2164 + 4 * i));
      }
      g.g_eax = k.args[0];
    });
    stf32(kScene + 204, f.height);
    stf32(kChar + 2168, f.ref_y);
    // Moved away from the stored limits of 0.1 and -0.3. That is why 0.125 and -0.25 pass
    // unchanged, and why a handler that compared with its own stored limit would fail on 0.125.
    stf32(guest_data::FloatTenth, 0.2f);
    stf32(guest_data::Float_31C0C8, -0.5f);
    st32(kChar + 1776, f.latch_in);
    st32(kChar + 1792, 0x0400AAAA);
    st32(kChar + 1796, 0x0400BBBB);
    st8(kModel + 8, 0x10);
    stf32(kModel + 124, 5.0f);
    // Neither of the two animations the handler knows, so no sequence step adds calls to the log.
    st32(kScene + 376, 0x09000099u);
    // Both marks start set, so the zero checked below must come from the handler.
    st8(kFirstScene + 126, 1);
    st8(kSecondScene + 126, 1);
    EXPECT_EQ(call_this(CharacterB_Anim0D1StateHandler, kChar, 0u, 0u), 8);
    std::vector<std::string> want = {"Find", "Find", "Offset"};
    if (f.corrects) want.push_back("Xyz");
    want.push_back("Vec");
    EXPECT_EQ(call_log(), want) << f.height;
    EXPECT_EQ(ld32(kChar + 1776), f.latch_out) << f.height;
    for (uint32_t s : {kFirstScene, kSecondScene}) {
      // The y is the level 2.5 in every row, independent of the character's height.
      EXPECT_EQ(floats_at(s + 200, 4), (std::vector<float>{1.0f, 2.5f, 3.0f, 1.0f}));
      EXPECT_EQ(ld8(s + 126), 0);
    }
    if (f.corrects) {
      EXPECT_EQ(xyz.calls()[0].arg_f32(0), 0.0f);
      EXPECT_EQ(xyz.calls()[0].arg_f32(1), f.s) << f.height;
      EXPECT_EQ(xyz.calls()[0].arg_f32(2), 0.0f);
      // Bit 0 is added to 0x10, while the speed field drops from 5 to 0; without correction both
      // keep their values.
      EXPECT_EQ(ld8(kModel + 8), 0x11);
      EXPECT_EQ(ldf32(kModel + 124), 0.0f);
    } else {
      EXPECT_EQ(ld8(kModel + 8), 0x10);
      EXPECT_EQ(ldf32(kModel + 124), 5.0f);
    }
    EXPECT_EQ(vec.calls().size(), 1u);
  }
}

TEST_F(CompanionsTest, TheEntrySpeedAndTheCorrectionKeepTheirX87Steps) {
  // Entry: +1752 = sqrt(f (x^2 + z^2)) with the squares, their sum and the product kept. Frame
  // (latch on): w = r f kept, s = g ((level - 1.5) - h) + k w.y with every step kept, and k w
  // stored. Expected bits from a python model of those steps (exact fractions, one rounding per
  // x87 step to 53 or 24 bits, 24 bits at each store); rounding any one kept value, the scaled
  // offset w among them, changes a result at 53 bits.
  struct Case { uint32_t cw; uint32_t speed, s, d0, d2, d3; };
  // Bits 8 and 9 of the control word select x87 precision: both set in the first row, both clear
  // for 24 bits in the second. Speed and s differ in their last bits between the rows, while the
  // stored offsets agree.
  const Case cases[] = {
      {0x037F, 0x3FBB3710, 0xBA95F274, 0xBDD44DCA, 0x3E703D15, 0x3E2FFD1E},
      {0x007F, 0x3FBB3711, 0xBA95F200, 0xBDD44DCA, 0x3E703D15, 0x3E2FFD1E},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    SetUp();
    // Must be set before the handler runs, since both phases round by it.
    c.g_fpu_cw = k.cw;
    fake_enter_without_companions();
    stf32(kChar + 1816, 1.07f);
    stf32(kChar + 2132, 0.48f);
    stf32(kChar + 2140, 1.33f);
    call_this(CharacterB_Anim0D1StateHandler, kChar, 1u, 0u);
    EXPECT_EQ(ld32(kChar + 1752), k.speed);

    finder();
    auto& xyz = fake(guest_addr::Character_AddFrameScaledXyzToAccumB, "Xyz").pops(12);
    std::vector<uint32_t> d;
    fake(guest_addr::Character_AddFrameScaledVecToAccumB, "Vec").pops(4).does(
        [this, &d](GuestContext&, const FakeCall& f) { d = words_at(f.args[0], 4); });
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([this](GuestContext& g, const FakeCall& f) {
      put_floats(f.args[0], {-0.38f, 0.52f, 0.86f, 0.63f});
      g.g_eax = f.args[0];
    });
    // The frame's inputs are written after the entry because entry itself overwrites the level and
    // the latch.
    stf32(kChar + 1816, 1.24f);
    stf32(kChar + 1744, 0.35f);
    stf32(kScene + 204, -0.5f);
    // The line lies at 0.35 - 1.5 = -1.15, below the height of -0.5, so this frame would not set
    // the latch by itself.
    st32(kChar + 1776, 1);
    stf32(guest_data::Float_2FD954, 1.5f);
    // With these factors the two parts of s, about -0.143 and 0.142, almost cancel, which makes a
    // single rounding difference visible. The remainder, about -0.001, is well inside the limits.
    stf32(guest_data::Float_30E270, 0.22f);
    stf32(guest_data::Float_2F7768, 0.22f);
    call_this(CharacterB_Anim0D1StateHandler, kChar, 0u, 0u);
    ASSERT_EQ(xyz.calls().size(), 1u);
    EXPECT_EQ(xyz.calls()[0].args[1], k.s);
    EXPECT_EQ(d, (std::vector<uint32_t>{k.d0, 0, k.d2, k.d3}));
  }
}

// Each row gives the animation, the event byte and the counter, and lists only the calls that
// follow the fixed part of a frame. The counter matters for 0x0900015D alone, and without event
// bit 0 nothing moves on.
TEST_F(CompanionsTest, AnimationSequence) {
  using V = std::vector<std::string>;
  struct Case { uint32_t anim; uint8_t events; uint32_t repeats_in, repeats_out; V tail; };
  const std::vector<Case> cases = {
      {0x0900015Du, 1, 2, 1, {}},
      {0x0900015Du, 1, 0, 0, {"Restart"}},
      {0x0900015Du, 0, 0, 0, {}},
      {0x090000D1u, 1, 3, 3, {"Find", "Destroy", "Reset"}},
      {0x090000D1u, 0, 3, 3, {}},
  };
  for (const Case& k : cases) {
    SetUp();
    clear_calls();
    finder();
    fake(guest_addr::Character_AddFrameScaledVecToAccumB, "Vec").pops(4);
    // Leaves the output vector unwritten; this test checks no offset values.
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4);
    auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    auto& reset = fake(guest_addr::Character_ResetBoundedCounter, "Reset");
    st32(kChar + 1792, 0x0400AAAA);
    st32(kChar + 1796, 0x0400BBBB);
    st32(kChar + 1776, 0);
    // Height 5 is far above the line at 1.5, so with the latch at 0 the vertical correction stays
    // out of the log.
    stf32(kScene + 204, 5.0f);
    st32(kScene + 376, k.anim);
    st8(kChar + 1960, k.events);
    st32(kChar + 1780, k.repeats_in);
    EXPECT_EQ(call_this(CharacterB_Anim0D1StateHandler, kChar, 0u, 0u), 8);
    V want = {"Find", "Find", "Offset", "Vec"};
    want.insert(want.end(), k.tail.begin(), k.tail.end());
    EXPECT_EQ(call_log(), want) << k.anim << " " << int(k.events);
    EXPECT_EQ(ld32(kChar + 1780), k.repeats_out);
    if (!restart.calls().empty()) {
      EXPECT_EQ(restart.calls()[0].args[0], 0x090000D1u);
    }
    if (!destroy_->calls().empty()) {
      EXPECT_EQ(destroy_->calls()[0].ecx, kSecond);
      // Index 2 is the third lookup: the first two belong to the move of the companions done
      // earlier in the same frame.
      EXPECT_EQ(find_->calls()[2].args[0], 0x0400BBBBu);
      EXPECT_EQ(reset.calls()[0].ecx, kChar);
    }
  }
}

}  // namespace companions_test
