/*
 * Drives the beam emitter's update, step, sweep and character-hit functions against an emitter
 * laid out by hand in guest memory, with the engine calls around them faked. The fixture prepares
 * one switched-on beam of length 8; tests then change fields, call the guest function and read
 * fake arguments, object fields or EAX. An origin and a vector go in, the segment query's fraction
 * at +144 shortens the vector, and the placing call receives both. Call records add up within a
 * test, so later expectations count earlier calls. Some tests compare exact float bits under two
 * x87 control words.
 */
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/platform.h"

namespace beam_update_test {

// Guest addresses of the test's objects. The closest pair is 4 KiB apart and the largest offset
// used is below 1400 bytes, so writing a field of one object cannot spill into the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x531000;
constexpr uint32_t kCharVt = 0x532000;
constexpr uint32_t kEnd = 0x540000;

// Gives each test an emitter that casts exactly one unobstructed beam. Tests override only what
// they study, either by rewriting fields or by giving a fake a new result or body.
class BeamUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::GameClock, 10.0f);
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar, kCharVt);
    st32(kChar + 4, kCharScene);
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    // Offset 956 is the cycle state, 1 for on and 2 for off; 1308 is the full beam length.
    st32(kObj + 956, 1);
    stf32(kObj + 1308, 8.0f);
    // One beam, with every mask bit set. Bit i of the mask at 1272 decides whether beam i is cast,
    // so a count of 1 uses bit 0 alone.
    st16(kObj + 1270, 1);
    st16(kObj + 1272, 0xFFFF);
    // Lengths of the on and off phases, in that order: the timer is reloaded with 2 when the beam
    // turns on and with 1 when it turns off.
    put_floats(kObj + 1320, {2.0f, 1.0f});
    // The offset added to the origin. With the scene position below, (5, 0, 0, 1) + (0, 1, 0, 0)
    // gives the start (5, 1, 0, 1) that the tests expect.
    put_floats(kObj + 1060, {0.0f, 1.0f, 0.0f, 0.0f});
    put_floats(kScene + 200, {5.0f, 0.0f, 0.0f, 1.0f});
    // Writes an identity matrix: of the indices 0 to 15, those divisible by 5 are the diagonal.
    // The offset therefore reaches the origin unturned. The scene's yaw still turns the beam,
    // because the update builds that second matrix from the angles itself.
    fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, (i % 5 == 0) ? 1.0f : 0.0f);
    });
    attach_q_ = &fake(guest_addr::SceneObject_QueryAttachments, "QueryAttachments").pops(16).returns(0);
    // +144 holds the fraction of the segment that is left and +192 tells whether something was
    // struck. Writing 1 and 0 leaves the beam at its full length until a query fake lowers the
    // fraction. The start is copied during the call, so later writes to that memory cannot change
    // what is compared.
    set_ = &fake(guest_addr::Segment_Set, "Segment_Set").pops(24).does([this](GuestContext&, const FakeCall& k) {
      stf32(k.ecx + 144, 1.0f);
      st8(k.ecx + 192, 0);
      set_start_ = floats_at(k.args[0], 4);
    });
    // By default the character is not hit and there is no resource data, so neither the contact
    // call nor the veto is reached.
    hit_ = &fake(guest_addr::Segment_HitActiveCharacter, "HitTest").pops(8).returns(0);
    data_ = &fake(guest_addr::RegisteredObject_GetResourceData, "GetData").pops(8).returns(0);
    place_ = &fake(guest_addr::BeamEmitter_PlaceBeam, "Place").pops(12).does([this](GuestContext&, const FakeCall& k) {
      placed_ = floats_at(k.args[1], 4);
    });
    destroy_ = &fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  }
  FakeGuestFunction *attach_q_ = nullptr, *set_ = nullptr, *hit_ = nullptr, *data_ = nullptr, *place_ = nullptr,
                    *destroy_ = nullptr;
  // Each holds the values of the latest call only; a second beam or update overwrites them.
  std::vector<float> set_start_, placed_;
};

// Follows the plain path from start to end. An identity turn leaves forward at -z, so length 8
// times fraction 1 gives the vector (0, 0, -8, 0). The call log also fixes the order: the query
// must be set before the hit test, and the beam is placed last.
TEST_F(BeamUpdateTest, CastsOneBeamAlongTheForwardAxis) {
  // Nonzero values beforehand show that the update itself clears the ten bytes at 1260 and the
  // blink byte at 1056.
  for (uint32_t i = 0; i < 10; ++i) st8(kObj + 1260 + i, 1);
  st8(kObj + 1056, 2);
  EXPECT_EQ(call_this(BeamEmitter_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(ld8(kObj + 1260 + i), 0u);
  EXPECT_EQ(ld8(kObj + 1056), 0u);
  // The attachment query reports nothing here, so the origin falls back to the scene position.
  EXPECT_EQ(attach_q_->call(0).ecx, kScene);
  EXPECT_EQ(attach_q_->call(0).args[0], 0x1000004Au);
  // Origin = the scene position (no attachment point) + offset 0.
  EXPECT_EQ(set_start_, (std::vector<float>{5.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kObj + 1024, 4), (std::vector<float>{5.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(placed_, (std::vector<float>{0.0f, 0.0f, -8.0f, 0.0f}));
  EXPECT_EQ(place_->call(0).args[0], kObj + 1024);
  EXPECT_EQ(place_->call(0).args[2], 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Rotation", "QueryAttachments", "Segment_Set", "HitTest", "GetData",
                                                  "Place"}));
  EXPECT_EQ(data_->call(0).args[0], 0u);
  EXPECT_EQ(data_->call(0).args[1], 0u);
}

// Covers the two world queries and the other source of the origin. The attachment point (0, 1, 2,
// 3) plus the offset (0, 1, 0, 0) gives the start (0, 2, 2, 3), and the scene position plays no
// part.
TEST_F(BeamUpdateTest, WorldQueriesShortenAndTheAttachmentPointIsTheOrigin) {
  attach_q_->returns(1).does([](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[1] + 4 * i, static_cast<float>(i));
  });
  // Both fakes write the fraction into the same query record. B runs after A and leaves 0.25, so
  // the length is 8 × 0.25 = 2.
  auto& qa = fake(guest_addr::AssetManager_SegmentQueryPackage, "QueryA").pops(8).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 144, 0.5f); });
  auto& qb = fake(guest_addr::AssetManager_SegmentQueryObjects, "QueryB").pops(4).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 144, 0.25f); });
  // Bit 1 turns on the package query and bit 2 the object query; 3 asks for both.
  st32(kObj + 952, 3);
  put_floats(kScene + 216, {0.0f, 1.5707964f, 0.0f, 0.0f});
  call_this(BeamEmitter_Update, kObj);
  EXPECT_EQ(set_start_, (std::vector<float>{0.0f, 2.0f, 2.0f, 3.0f}));
  EXPECT_EQ(qa.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(qb.call(0).ecx, guest_data::AssetManager);
  // Yaw a quarter turn: forward is -x; the length is 8 x the fraction B left.
  EXPECT_NEAR(placed_[0], -2.0f, 1e-5f);
  // Compared with a tolerance because the cosine of the float nearest a quarter turn is tiny but
  // not zero.
  EXPECT_NEAR(placed_[2], 0.0f, 1e-5f);
}

// The input vector is about 3.84 long, and length times fraction is about 4.87 × 0.614 = 2.99, so
// each component is scaled by roughly 0.78: x goes from 0.857 to 0.668, which is 0x3F2AFE99.
TEST_F(BeamUpdateTest, BeamVectorFromTheKeptLengthAndScale) {
  // The turned vector v is normalised by 1 / √(Σ v²) (sum, root and factor kept, the components
  // stored) and scaled by length × the query's fraction (kept). Expected bits from exact
  // fractions, each x87 step rounded to 53 or 24 bits, each store to a float.
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {0x1.b6bf32p-1f, -0x1.958f9ap+0f, -0x1.b26546p+1f, 0.0f});
    g.g_eax = k.args[0];
  });
  fake(guest_addr::AssetManager_SegmentQueryPackage, "QueryA").pops(8).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 144, 0x1.3a8d7ep-1f); });
  st32(kObj + 952, 1);
  stf32(kObj + 1308, 0x1.37f956p+2f);
  struct Case {
    uint16_t cw;
    uint32_t v[3];
  };
  // Clearing the precision bits, as in 0x007F, makes x87 steps round to 24 bits. The two modes
  // differ by one unit in the last place in x and z and agree in y, so rounding at the wrong step
  // would show.
  for (const Case& k : {Case{0x037F, {0x3F2AFE99, 0xBF9E0F94, 0xC0294C78}}, Case{0x007F, {0x3F2AFE9A, 0xBF9E0F94, 0xC0294C77}}}) {
    c.g_fpu_cw = k.cw;
    call_this(BeamEmitter_Update, kObj);
    // Stops the test before the indexing below if the placing call was not made.
    ASSERT_EQ(placed_.size(), 4u);
    EXPECT_EQ((std::vector<uint32_t>{bits(placed_[0]), bits(placed_[1]), bits(placed_[2])}),
              (std::vector<uint32_t>{k.v[0], k.v[1], k.v[2]}))
        << std::hex << k.cw;
  }
}

// Checks the matrix rather than the beam. Nine entries come from the angles; the fourth column and
// fourth row stay those of an identity matrix.
TEST_F(BeamUpdateTest, AngleMatrixKeepsTheProductsOfTheSinesAndCosines) {
  // The beam matrix from the scene angles: sines, cosines and every product and sum kept, each
  // entry stored. Expected bits from exact fractions, each x87 step rounded to 53 or 24 bits, sine
  // and cosine of the C library (angles below pi/4), the stores to floats.
  std::vector<uint32_t> matrix;
  // The third argument is the matrix. It is copied while the call runs, and a plain forward vector
  // is returned so that the rest of the update can finish.
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([&](GuestContext& g, const FakeCall& k) {
    matrix = words_at(k.args[2], 16);
    put_floats(k.args[0], {0.0f, 0.0f, -1.0f, 0.0f});
    g.g_eax = k.args[0];
  });
  put_floats(kScene + 216, {0x1.6f6606p-2f, 0x1.07c3e4p-1f, 0x1.492864p-3f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> rows;
  };
  // Four of the sixteen entries differ between the two precisions, each by one unit in the last
  // place; the others are equal.
  for (const Case& k : {Case{0x037F, {0x3F62FD81, 0x3E196FBC, 0xBEDFF6DD, 0, 0x3D010FEB, 0x3F6C9C0A, 0x3EC2CD15, 0,
                                      0x3EEC307C, 0xBEB3C888, 0x3F5096A3, 0, 0, 0, 0, 0x3F800000}},
                        Case{0x007F, {0x3F62FD82, 0x3E196FBC, 0xBEDFF6DC, 0, 0x3D010FEC, 0x3F6C9C0A, 0x3EC2CD14, 0,
                                      0x3EEC307C, 0xBEB3C888, 0x3F5096A3, 0, 0, 0, 0, 0x3F800000}}}) {
    c.g_fpu_cw = k.cw;
    call_this(BeamEmitter_Update, kObj);
    EXPECT_EQ(matrix, k.rows) << std::hex << k.cw;
  }
}

// Takes one emitter through a whole cycle: on to off, off to on, then the blink near the end of
// the on phase. Offset 1312 holds the time remaining and 1316 the clock at the last update; both
// are rewritten by each update while the cycle is enabled.
TEST_F(BeamUpdateTest, OnOffCycleAndBlink) {
  st32(kObj + 952, 0x10);
  // Run out on entry: off at once, the end effect goes.
  st32(kObj + 1020, kEnd);
  put_floats(kObj + 1312, {0.0f, 3.0f});
  call_this(BeamEmitter_Update, kObj);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  // The timer restarts at the full off length, 1, without carrying over how far it had run past
  // zero.
  EXPECT_EQ(floats_at(kObj + 1312, 2), (std::vector<float>{1.0f, 10.0f}));
  EXPECT_EQ(destroy_->call(0).ecx, kEnd);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_TRUE(place_->calls().empty());
  // Off and running out: on again and cast in the same call.
  stf32(guest_data::GameClock, 11.5f);
  call_this(BeamEmitter_Update, kObj);
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(floats_at(kObj + 1312, 2), (std::vector<float>{2.0f, 11.5f}));
  EXPECT_EQ(place_->calls().size(), 1u);
  // 0.4 s left: blink by the frame counter.
  struct Case {
    uint32_t frame;
    uint8_t blink;
  };
  // The expected blink byte equals the frame counter AND 2: 6 gives 2, 4 gives 0 and 0x13 gives 2.
  // The remaining time is 0.9 - (11.5 - 11) = 0.4 in each case, and the fields are reloaded
  // because the previous call changed them.
  for (const Case& k : {Case{6, 2}, Case{4, 0}, Case{0x13, 2}}) {
    put_floats(kObj + 1312, {0.9f, 11.0f});
    st32(guest_data::FrameCounter, k.frame);
    call_this(BeamEmitter_Update, kObj);
    EXPECT_EQ(ld32(kObj + 956), 1u);
    EXPECT_FLOAT_EQ(ldf32(kObj + 1312), 0.4f);
    EXPECT_EQ(ld8(kObj + 1056), k.blink);
  }
  // Without bit 0x10 the state never changes: off stays off.
  st32(kObj + 952, 0);
  st32(kObj + 956, 2);
  put_floats(kObj + 1312, {0.0f, 0.0f});
  call_this(BeamEmitter_Update, kObj);
  EXPECT_EQ(ld32(kObj + 956), 2u);
}

// With these inputs about 10.44 has elapsed out of 11.63, leaving about 1.19. The result stays
// positive, so the stored value is the difference itself and not a freshly loaded phase length.
TEST_F(BeamUpdateTest, CycleTimerKeepsTheElapsedTimeOnTheX87Stack) {
  // remaining - (clock - last) with the elapsed time kept; the result is stored. Expected bits from
  // exact fractions, each difference rounded to 53 or 24 bits, the store to a float.
  st32(kObj + 952, 0x10);
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3F98A1DF}, {0x007F, 0x3F98A1E0}}) {
    c.g_fpu_cw = cw;
    // State, last clock and remaining time are set again for each control word, since the update
    // overwrites the timer pair.
    st32(kObj + 956, 1);
    stf32(guest_data::GameClock, 0x1.5b1e2ep+3f);
    put_floats(kObj + 1312, {0x1.744cb6p+3f, 0x1.9f3dfap-2f});
    call_this(BeamEmitter_Update, kObj);
    EXPECT_EQ(ld32(kObj + 1312), want) << std::hex << cw;
  }
}

// Separates two ways of casting nothing. A length of 1 removes the end effect, while a missing
// scene object or a count of 0 leaves it in place.
TEST_F(BeamUpdateTest, UnitLengthIsNoBeamAndNoSceneKeepsTheEndEffect) {
  st32(kObj + 1020, kEnd);
  stf32(kObj + 1308, 1.0f);
  call_this(BeamEmitter_Update, kObj);
  EXPECT_EQ(destroy_->calls().size(), 1u);
  EXPECT_TRUE(set_->calls().empty());
  stf32(kObj + 1308, 8.0f);
  // Set again because the first update destroyed the effect and cleared the slot. The destroy
  // count must then stay at 1.
  st32(kObj + 1020, kEnd);
  st32(kObj + 4, 0);
  call_this(BeamEmitter_Update, kObj);
  EXPECT_EQ(destroy_->calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 1020), kEnd);
  // Count 0: nothing cast, the end effect stays.
  st32(kObj + 4, kScene);
  st16(kObj + 1270, 0);
  call_this(BeamEmitter_Update, kObj);
  EXPECT_TRUE(set_->calls().empty());
  EXPECT_EQ(ld32(kObj + 1020), kEnd);
}

// With count 2 and mask 2, beam 0 is masked and beam 1 is cast. The log shows the end effect
// destroyed before any segment is set, and the placing call receives index 1.
TEST_F(BeamUpdateTest, MaskedBeamRemovesTheEndEffect) {
  st16(kObj + 1270, 2);
  st16(kObj + 1272, 2);
  st32(kObj + 1020, kEnd);
  call_this(BeamEmitter_Update, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Rotation", "QueryAttachments", "Destroy", "Segment_Set", "HitTest",
                                                  "GetData", "Place"}));
  EXPECT_EQ(place_->call(0).args[2], 1u);
}

// When the hit test succeeds, the emitter calls slot 122 of the active character with 14 stack
// words. A nonzero answer from slot 51 of the resource data suppresses that call but not the
// placing.
TEST_F(BeamUpdateTest, HitCallOnTheCharacterUnlessVetoed) {
  hit_->returns(1);
  fake(0x600000, "Slot32").returns(0x55);
  st32(kVt + 4 * 32, 0x600000);
  std::vector<uint32_t> words;
  // The callee pops 56 bytes, which is 14 words. They are read from the stack directly, starting 4
  // bytes above ESP to skip the return address.
  auto& contact = fake(0x601000, "Contact").pops(56).does([&](GuestContext&, const FakeCall& k) {
    words.clear();
    for (uint32_t i = 0; i < 14; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
  });
  st32(kCharVt + 4 * 122, 0x601000);
  call_this(BeamEmitter_Update, kObj);
  EXPECT_EQ(contact.call(0).ecx, kChar);
  // Words 3 to 6 are the beam vector (0, 0, -8, 0), 0x3E99999A is 0.3 as a float, and 0x55 is what
  // the emitter's own slot 32 returned.
  EXPECT_EQ(words, (std::vector<uint32_t>{0x20, 0, 1, 0, 0, bits(-8.0f), 0, 0, 0, bits(2.0f), 0, 0x3E99999Au, 0x55,
                                          1}));
  // A veto from the resource data stops the call; the beam is still placed.
  constexpr uint32_t kData = 0x550000, kDataVt = 0x551000;
  st32(kData, kDataVt);
  st32(kDataVt + 4 * 51, 0x602000);
  auto& veto = fake(0x602000, "Veto").pops(8).returns(1);
  data_->returns(kData);
  call_this(BeamEmitter_Update, kObj);
  EXPECT_EQ(veto.call(0).args[0], kObj + 1024);
  EXPECT_EQ(contact.calls().size(), 1u);
  EXPECT_EQ(place_->calls().size(), 2u);
  // The blink hides the beam but the hit call still happens.
  veto.returns(0);
  st32(kObj + 952, 0x10);
  // 0.9 - (10 - 9.5) leaves 0.4, inside the blinking range, and frame 2 gives the blink value 2.
  put_floats(kObj + 1312, {0.9f, 9.5f});
  st32(guest_data::FrameCounter, 2);
  call_this(BeamEmitter_Update, kObj);
  EXPECT_EQ(ld8(kObj + 1056), 2u);
  EXPECT_EQ(contact.calls().size(), 2u);
}

// A struck surface whose value is 0x80 leads to a lookup of its scene object and a call to that
// object's slot 78; with 0x7F neither happens.
TEST_F(BeamUpdateTest, HitSurfaceHandsTheQueryToItsObject) {
  // Takes the place of the fixture's body for this fake: the hit flag is set and +172 names the
  // node that was struck. The start is no longer recorded here.
  set_->does([](GuestContext&, const FakeCall& k) {
    stf32(k.ecx + 144, 1.0f);
    st8(k.ecx + 192, 1);
    st32(k.ecx + 172, 0x560000);
  });
  auto& surface = fake(guest_addr::EntryRef_GetU16At6, "Surface").returns(0x80);
  auto& find = fake(guest_addr::SceneNode_FindSceneObjectLink, "Find").returns(0x570000);
  auto& struck = fake(0x603000, "Struck").pops(4);
  st32(0x570000, 0x571000);
  st32(0x571000 + 4 * 78, 0x603000);
  call_this(BeamEmitter_Update, kObj);
  EXPECT_EQ(find.call(0).ecx, 0x560000u);
  EXPECT_EQ(struck.call(0).ecx, 0x570000u);
  // The surface lookup runs on an address 148 bytes past the pointer the struck object receives,
  // so that pointer is recovered by subtracting 148.
  EXPECT_EQ(struck.call(0).args[0], surface.call(0).ecx - 148);
  surface.returns(0x7F);
  call_this(BeamEmitter_Update, kObj);
  // Still one lookup, from the first update: the second ended at the surface test.
  EXPECT_EQ(find.calls().size(), 1u);
}

// Step makes one update, and the sweeping update sets the angles first and then runs the ordinary
// update. That is why the placing count reaches 4 after one step and three sweeps.
TEST_F(BeamUpdateTest, StepAndSweep) {
  EXPECT_EQ(call_this(BeamEmitter_Step, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(place_->calls().size(), 1u);
  // Home angles are stored pitch first, but the sweep values are yaw amplitude, pitch amplitude,
  // yaw frequency, pitch frequency. The scene rotation is again pitch, then yaw.
  put_floats(kObj + 688, {0.1f, 0.2f});
  put_floats(kObj + 1328, {0.5f, 0.25f, 0.0f, 0.0f});
  put_floats(kScene + 216, {9.0f, 9.0f});
  // Both flags clear: untouched.
  call_this(SweepingBeamEmitter_Update, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kScene + 216, 2), (std::vector<float>{9.0f, 9.0f}));
  // Frequencies 0: yaw = start, pitch = start + amplitude.
  st32(kObj + 952, 0x60);
  st8(kScene + 126, 1);
  call_this(SweepingBeamEmitter_Update, kObj);
  EXPECT_EQ(floats_at(kScene + 216, 2), (std::vector<float>{0.35f, 0.2f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // GameClock 10, yaw frequency 0.1: sin 1.
  put_floats(kObj + 1336, {0.1f, 0.0f});
  call_this(SweepingBeamEmitter_Update, kObj);
  EXPECT_NEAR(ldf32(kScene + 220), 0.2f + 0.5f * std::sin(1.0f), 1e-6f);
  EXPECT_EQ(place_->calls().size(), 4u);
  // No scene object: no angle, the update still runs (and casts nothing).
  st32(kObj + 4, 0);
  call_this(SweepingBeamEmitter_Update, kObj);
  EXPECT_EQ(c.g_eax, 2u);
}

// In the first case yaw is about 0.357 + 0.811 × sin(0.417) = 0.686, which is 0x3F2F7EB9 before
// the last-place difference between modes. In the second pair only the pitch differs.
TEST_F(BeamUpdateTest, SweepAnglesKeepTheirStepsOnTheX87Stack) {
  // yaw = home + A sin(clock × f) and pitch = home + A cos(clock × f): the products and the sine
  // and cosine are kept, the angles stored. Expected bits from exact fractions, each x87 step
  // rounded to 53 or 24 bits, sine and cosine of the C library (arguments below pi/4), the stores
  // to floats.
  struct Case {
    float fy, fp, hy, hp, ay, ap;
    uint16_t cw;
    uint32_t yaw, pitch;
  };
  const Case cases[] = {
      {0x1.55f15cp-5f, 0x1.1c20c4p-4f, 0x1.6d83fp-2f, 0x1.75f2ap-1f, 0x1.9efbe6p-1f, 0x1.493acap-1f, 0x037F, 0x3F2F7EB9,
       0x3F9CC5FD},
      {0x1.55f15cp-5f, 0x1.1c20c4p-4f, 0x1.6d83fp-2f, 0x1.75f2ap-1f, 0x1.9efbe6p-1f, 0x1.493acap-1f, 0x007F, 0x3F2F7EBA,
       0x3F9CC5FE},
      {0x1.40c21ep-6f, 0x1.552354p-5f, 0x1.585c6p-3f, 0x1.1776e2p-2f, 0x1.89de04p-1f, 0x1.20a552p-1f, 0x037F, 0x3EA2B544,
       0x3F49DAE7},
      {0x1.40c21ep-6f, 0x1.552354p-5f, 0x1.585c6p-3f, 0x1.1776e2p-2f, 0x1.89de04p-1f, 0x1.20a552p-1f, 0x007F, 0x3EA2B544,
       0x3F49DAE8},
  };
  st32(kObj + 952, 0x60);
  stf32(guest_data::GameClock, 10.0f);
  for (const Case& k : cases) {
    // The struct lists yaw before pitch, so the home pair is swapped here to match the order in
    // the object.
    put_floats(kObj + 688, {k.hp, k.hy});
    put_floats(kObj + 1328, {k.ay, k.ap, k.fy, k.fp});
    c.g_fpu_cw = k.cw;
    call_this(SweepingBeamEmitter_Update, kObj);
    EXPECT_EQ(ld32(kScene + 220), k.yaw) << std::hex << k.cw << " " << k.fy;
    EXPECT_EQ(ld32(kScene + 216), k.pitch) << std::hex << k.cw << " " << k.fy;
  }
}

// Calls the hit function alone, with a start point and a beam vector. A miss leaves the point
// untouched; a hit moves it to the end of the shortened vector, spawns the spark there and reports
// to slot 121 of the character. The returned 8 is the bytes of arguments popped.
TEST_F(BeamUpdateTest, SegmentHitOnTheCharacter) {
  constexpr uint32_t kP = 0x580000, kD = 0x580100;
  put_floats(kP, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(kD, {0.0f, 0.0f, -4.0f, 0.0f});
  auto& spark = fake(guest_addr::Beam_SpawnHitSpark, "Spark").pops(4);
  auto& report = fake(0x604000, "Report").pops(24);
  st32(kCharVt + 4 * 121, 0x604000);
  fake(0x600000, "Slot32").returns(0x66);
  st32(kVt + 4 * 32, 0x600000);
  // All bits of EAX are set first, so AL reading 0 proves that a miss really writes the result.
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(BeamEmitter_HitActiveCharacter, kObj, kP, kD), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(floats_at(kP, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_TRUE(spark.calls().empty());
  // The fake shortens the vector's z from -4 to -2, so the point's z becomes 3 - 2 = 1.
  hit_->returns(1).does([](GuestContext&, const FakeCall& k) { stf32(k.args[1] + 8, -2.0f); });
  EXPECT_EQ(call_this(BeamEmitter_HitActiveCharacter, kObj, kP, kD), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kP, 4), (std::vector<float>{1.0f, 2.0f, 1.0f, 1.0f}));
  ASSERT_EQ(spark.calls().size(), 1u);
  EXPECT_EQ(spark.call(0).args[0], kP);
  EXPECT_EQ(report.call(0).ecx, kChar);
  uint32_t rec = report.call(0).args[3];
  EXPECT_EQ(std::vector<uint32_t>(report.call(0).args, report.call(0).args + 6),
            (std::vector<uint32_t>{0x20, 0, 1, rec, 0x66, 1}));
  EXPECT_EQ(ld32(rec + 56), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(rec + 68), 0u);
}

}  // namespace beam_update_test
