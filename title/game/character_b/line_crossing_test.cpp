/*
 * Runs the guest routine CharacterB_CheckLineCrossingToState91 against a small world laid out by
 * hand in guest memory: a character, its scene object, the active scene object and a section of
 * line entries. The engine calls it makes are replaced by fakes that record their arguments, so a
 * test can check the call order as well as the words written. A test installs the fakes, fills the
 * section and its entries, may move the position or the reference point, and then calls check().
 * SetUp supplies a geometry that crosses the line z = 0, so a test changes only what it is about.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace line_crossing_test {

// Guest addresses spaced widely enough that the blocks built on them do not overlap.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kActive = 0x520000;
constexpr uint32_t kSection = 0x600000;
constexpr uint32_t kEntries = 0x600100;
constexpr uint32_t kNodes = 0x610000;
constexpr float kPi = 3.14159265f;

struct Node { float x, y, z; };

// The fixture owns the guest layout, and the fakes it installs stay reachable through the pointers
// below for reading their recorded calls.
class LineCrossingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::FloatPi, kPi);
    st32(guest_data::ActiveCharacterSceneObject, kActive);
    st32(kChar + 4, kScene);
    // The yaw that is subtracted from the heading; 0.25 is exact in a float, so it shows up
    // unrounded in the first wrap's argument.
    stf32(kScene + 220, 0.25f);
    // The entry table is found through an offset relative to the field that holds it: 0x600100 -
    // 0x600004 = 0xFC.
    st32(kSection + 4, kEntries - (kSection + 4));
    // Sentinels: a check that finds nothing writes none of these.
    st32(kChar + 1748, 0xAAAA0001u);
    st32(kChar + 1752, 0xAAAA0002u);
    st32(kChar + 1776, 0xAAAA0003u);
    // Twelve words span the three 4-float vectors at +2308, +2324 and +2340.
    for (uint32_t i = 0; i < 12; ++i) st32(kChar + 2308 + 4 * i, 0xBBBB0000u + i);
    // On the line z = 0 running from x = -5 to 5, the position lies at z = 0.5 and the reference
    // at z = -0.2, on opposite sides, which is what counts as a crossing.
    position({1.0f, 0.0f, 0.5f, 1.0f});
    reference({1.0f, 0.0f, -0.2f, 1.0f});
  }
  void position(std::initializer_list<float> p) { put_floats(kActive + 200, p); }
  void reference(std::initializer_list<float> r) { put_floats(kChar + 2164, r); }
  void section(int16_t count) {
    st16(kSection, static_cast<uint16_t>(count));
  }
  // Writes entry k, 80 bytes long, with its id at +0, the node count at +72 and a self-relative
  // offset to the nodes at +76. Nodes are 40 bytes apart and only their first three floats are
  // written. Each entry has 0x1000 bytes for its nodes, room for about a hundred before they reach
  // those of the next entry.
  void entry(uint32_t k, uint32_t id, const std::vector<Node>& nodes) {
    uint32_t e = kEntries + 80 * k;
    uint32_t n = kNodes + 0x1000 * k;
    st32(e, id);
    st32(e + 72, static_cast<uint32_t>(nodes.size()));
    st32(e + 76, n - (e + 76));
    for (size_t i = 0; i < nodes.size(); ++i) put_floats(n + 40 * static_cast<uint32_t>(i), {nodes[i].x, nodes[i].y, nodes[i].z});
  }
  // A header of 0 plays the part of a section that cannot be found.
  void fakes(uint32_t header = kSection) {
    // Hands the id 0x1234 back through the caller's buffer and returns that buffer's address, so
    // the header call can only receive 0x1234 if the routine reads the result from there.
    locate_ = &fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does([](GuestContext& g, const FakeCall& k) {
      st16(k.args[0], 0x1234);
      g.g_eax = k.args[0];
    });
    header_ = &fake(guest_addr::AssetManager_GetSectionHeader, "Header").pops(4).returns(header);
    // The segment's nearest point, as the title's helper computes it.
    nearest_ = &fake(guest_addr::VectorRoutineC, "Nearest").does([](GuestContext&, const FakeCall& k) {
      float a[4], b[4], p[4], d[4];
      for (uint32_t i = 0; i < 4; ++i) {
        a[i] = ldf32(k.args[1] + 4 * i);
        b[i] = ldf32(k.args[2] + 4 * i);
        p[i] = ldf32(k.args[3] + 4 * i);
        d[i] = b[i] - a[i];
      }
      float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      // A segment of zero length would divide by zero, so it yields its first end. For the default
      // position and the segment from x = -5 to 5, t = 6 * 10 / 100 = 0.6, which gives x = 1.
      float t = dd > 0 ? ((p[0] - a[0]) * d[0] + (p[1] - a[1]) * d[1] + (p[2] - a[2]) * d[2]) / dd : 0.0f;
      // Clamping keeps the point on the segment instead of on its endless line.
      t = std::fmin(1.0f, std::fmax(0.0f, t));
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, a[i] + t * d[i]);
    });
    // Marks each pass so the chain of the two wraps shows.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(0)) + 100.0); });
    set_ = &fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  }
  FakeGuestFunction* locate_ = nullptr;
  FakeGuestFunction* header_ = nullptr;
  FakeGuestFunction* nearest_ = nullptr;
  FakeGuestFunction* wrap_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
  // The routine takes no stack arguments, so it must release 0 bytes. Only AL holds the answer,
  // hence the mask.
  bool check() {
    EXPECT_EQ(call_this(CharacterB_CheckLineCrossingToState91, kChar), 0);
    return (c.g_eax & 0xFF) != 0;
  }
  // The word at +1776 is a parameter because it is written before the reference point is judged: a
  // position that qualifies with a reference that does not leaves 0 there, while earlier
  // rejections leave the sentinel.
  void expect_untouched(uint32_t word1776) {
    EXPECT_EQ(ld32(kChar + 1748), 0xAAAA0001u);
    EXPECT_EQ(ld32(kChar + 1752), 0xAAAA0002u);
    EXPECT_EQ(ld32(kChar + 1776), word1776);
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld32(kChar + 2308 + 4 * i), 0xBBBB0000u + i);
  }
};

TEST_F(LineCrossingTest, CrossingFillsTheStateFields) {
  fakes();
  section(2);
  entry(0, 0x0B000117u, {{-5, 0, 0}, {5, 0, 0}});  // another type: never examined
  entry(1, 0x0B000116u, {{-5, 0, 0}, {5, 0, 0}});
  EXPECT_TRUE(check());
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Locate", "Header", "Nearest", "Wrap", "Wrap", "Set"}));
  const FakeCall& locate = locate_->calls()[0];
  EXPECT_EQ(locate.ecx, guest_data::AssetManager);
  EXPECT_EQ(floats_at(locate.args[1], 4), (std::vector<float>{1.0f, 0.0f, 0.5f, 1.0f}));
  const FakeCall& header = header_->calls()[0];
  EXPECT_EQ(header.ecx, guest_data::AssetManager);
  EXPECT_EQ(header.args[0], 0x1234u);
  const FakeCall& nearest = nearest_->calls()[0];
  // The nearest-point query gets the very buffer that the locate call was given, not a second copy
  // of the position.
  EXPECT_EQ(nearest.args[3], locate.args[1]);
  EXPECT_EQ(ld32(kChar + 1776), 1u);
  // The nearest point on the segment, straight below the position.
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
  // Nearest point minus position over all four components: z is 0 - 0.5 and the fourth is 0 - 1.
  EXPECT_EQ(floats_at(kChar + 2324, 4), (std::vector<float>{0.0f, 0.0f, -0.5f, -1.0f}));
  // The normal (0, 0, 10) scaled to length 1 and pushed back by 0.75.
  EXPECT_EQ(floats_at(kChar + 2340, 4), (std::vector<float>{0.0f, 0.0f, -0.75f, 0.0f}));
  // atan2(0, 10) = 0; wrap(0 - yaw), then wrap(that - pi).
  const auto& wraps = wrap_->calls();
  EXPECT_EQ(wraps[0].arg_f32(0), -0.25f);
  // The fake turned -0.25 into 99.75, so this argument proves that the second wrap works on the
  // result of the first.
  EXPECT_EQ(wraps[1].arg_f32(0), 99.75f - kPi);
  EXPECT_EQ(ldf32(kChar + 1748), (99.75f - kPi) + 100.0f);
  EXPECT_EQ(ld32(kChar + 1752), 0u);
  const FakeCall& set = set_->calls()[0];
  EXPECT_EQ(set.ecx, kChar);
  EXPECT_EQ(set.args[0], 91u);
  EXPECT_EQ(set.args[1], 0u);
  EXPECT_EQ(set.args[2], 0u);
}

TEST_F(LineCrossingTest, HeadingFollowsTheNormal) {
  // A line along z: d = (0, 0, -10), normal (-10, 0, 0); the character on the -x side.
  fakes();
  section(1);
  entry(0, 0x0B000116u, {{0, 0, -5}, {0, 0, 5}});
  position({-0.5f, 0.0f, 1.0f, 0.0f});
  reference({0.3f, 0.0f, 1.0f, 0.0f});
  // With no yaw, the first wrap receives the bare arctangent.
  stf32(kScene + 220, 0.0f);
  EXPECT_TRUE(check());
  EXPECT_EQ(floats_at(kChar + 2340, 4), (std::vector<float>{0.75f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(wrap_->calls()[0].arg_f32(0), static_cast<float>(std::atan2(-10.0, 0.0)));
}

TEST_F(LineCrossingTest, ShortNormalIsNotRescaled) {
  fakes();
  section(1);
  // The segment is about 0.0005 long, below the minimum of 0.001 from SetUp, so the normal keeps
  // its length and only the 0.75 scale applies, for a push of about -0.000375.
  entry(0, 0x0B000116u, {{0.9995f, 0, 0}, {1.0f, 0, 0}});
  EXPECT_TRUE(check());
  float n = static_cast<float>(0.0 - (0.9995f - 1.0f));  // the normal's z
  EXPECT_EQ(floats_at(kChar + 2340, 4), (std::vector<float>{0.0f, 0.0f, -n * 0.75f, 0.0f}));
}

// Each row breaks one condition of the default crossing. The count of -1 must be read as signed,
// because entry 0 is still filled in and would match if it were taken as 65535. A vertical segment
// has a zero normal, so no position is on its positive side.
TEST_F(LineCrossingTest, NothingFoundWritesNothing) {
  struct Case { const char* what; uint32_t header; int16_t count; uint32_t id; std::vector<Node> nodes;
                std::vector<float> pos, ref; uint32_t word1776; };
  const std::vector<Case> cases = {
      {"no package", 0, 1, 0x0B000116u, {{-5, 0, 0}, {5, 0, 0}}, {1, 0, 0.5f, 1}, {1, 0, -0.2f, 1}, 0xAAAA0003u},
      {"no entries", kSection, 0, 0x0B000116u, {{-5, 0, 0}, {5, 0, 0}}, {1, 0, 0.5f, 1}, {1, 0, -0.2f, 1}, 0xAAAA0003u},
      {"negative count", kSection, -1, 0x0B000116u, {{-5, 0, 0}, {5, 0, 0}}, {1, 0, 0.5f, 1}, {1, 0, -0.2f, 1}, 0xAAAA0003u},
      {"one node", kSection, 1, 0x0B000116u, {{-5, 0, 0}}, {1, 0, 0.5f, 1}, {1, 0, -0.2f, 1}, 0xAAAA0003u},
      {"other type", kSection, 1, 0x0A000116u, {{-5, 0, 0}, {5, 0, 0}}, {1, 0, 0.5f, 1}, {1, 0, -0.2f, 1}, 0xAAAA0003u},
      {"out of reach", kSection, 1, 0x0B000116u, {{-5, 0, 0}, {5, 0, 0}}, {1, 0, 1.0f, 1}, {1, 0, -0.2f, 1}, 0xAAAA0003u},
      {"on the line", kSection, 1, 0x0B000116u, {{-5, 0, 0}, {5, 0, 0}}, {1, 0, 0.0f, 1}, {1, 0, -0.2f, 1}, 0xAAAA0003u},
      {"negative side", kSection, 1, 0x0B000116u, {{-5, 0, 0}, {5, 0, 0}}, {1, 0, -0.5f, 1}, {1, 0, 0.2f, 1}, 0xAAAA0003u},
      {"reference on the line", kSection, 1, 0x0B000116u, {{-5, 0, 0}, {5, 0, 0}}, {1, 0, 0.5f, 1}, {1, 0, 0.0f, 1}, 0u},
      {"same side", kSection, 1, 0x0B000116u, {{-5, 0, 0}, {5, 0, 0}}, {1, 0, 0.5f, 1}, {1, 0, 0.1f, 1}, 0u},
      {"vertical segment", kSection, 1, 0x0B000116u, {{1, -1, 0.5f}, {1, 1, 0.5f}}, {1, 0, 0.5f, 1}, {1, 0, -0.2f, 1}, 0xAAAA0003u},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Seeds the sentinels again, since a row may have left 0 at +1776 and the next row expecting 0
    // would then pass without any write.
    SetUp();
    fakes(k.header);
    section(k.count);
    entry(0, k.id, k.nodes);
    put_floats(kActive + 200, {k.pos[0], k.pos[1], k.pos[2], k.pos[3]});
    put_floats(kChar + 2164, {k.ref[0], k.ref[1], k.ref[2], k.ref[3]});
    EXPECT_FALSE(check()) << k.what;
    expect_untouched(k.word1776);
    EXPECT_TRUE(set_->calls().empty()) << k.what;
    EXPECT_TRUE(wrap_->calls().empty()) << k.what;
  }
}

TEST_F(LineCrossingTest, FirstCrossingInEntryAndSegmentOrderWins) {
  fakes();
  section(3);
  // Entry 0 has the character and its reference point on its positive side: no crossing.
  entry(0, 0x0B000116u, {{-5, 0, -0.3f}, {5, 0, -0.3f}});
  // Four nodes make three segments; the first two are far from the character and only the last,
  // along z = 0, is crossed.
  entry(1, 0x0B000116u, {{-5, 0, 5}, {-4, 0, 5}, {-5, 0, 0}, {5, 0, 0}});
  entry(2, 0x0B000116u, {{-5, 0, 0}, {5, 0, 0}});
  reference({1.0f, 0.0f, -0.2f, 1.0f});
  EXPECT_TRUE(check());
  EXPECT_EQ(ld32(kChar + 1776), 1u);
  // One nearest-point query per segment examined, none for entry 2.
  EXPECT_EQ(nearest_->calls().size(), 1u + 3u);
}

TEST_F(LineCrossingTest, ThePushAndTheHeadingKeepTheNormalsLengthAndAngle) {
  // A slanted segment whose differences are exact floats, so the normal n = (0.28, 0, 0.15) is
  // the same under either reading: its squared length, the root and the factor 1 / len stay on the
  // x87 stack, the scaled copy is stored before the push scale 0.75, and the arctangent is taken
  // unrounded into h - yaw, the float argument of the first wrap. Rounding the squared length, the
  // root, the factor or the arctangent changes the bits at 53 bits. Expected bits from a python
  // model of the steps (exact fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at
  // each store; the arctangent from the C library).
  struct Case {
    // The control word's precision bits are 8 and 9: clear in 0x007F for 24-bit results, set in
    // 0x037F, which the expected bits take as 53. Of the three results only push_z tells the two
    // apart, by its last bit.
    uint32_t cw;
    uint32_t push_x, push_z, turn;
  };
  for (const Case& k : {Case{0x037F, 0xBF293E81, 0xBEB55541, 0x3F543881}, Case{0x007F, 0xBF293E81, 0xBEB55540, 0x3F543881}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    clear_calls();
    fakes();
    // A fixed nearest point keeps the fake's own arithmetic out of the expected bits. The position
    // is off it by (0.2, 0, 0.2) and the reference by (-0.2, 0, -0.2), so their products with the
    // normal are about 0.086 and -0.086: a crossing.
    fake(guest_addr::VectorRoutineC, "Nearest").does(
        [this](GuestContext&, const FakeCall& call) { put_floats(call.args[0], {1.1f, 0.0f, 2.2f, 0.0f}); });
    section(1);
    entry(0, 0x0B000116u, {{1.03f, 0, 2.33f}, {1.18f, 0, 2.05f}});
    position({1.3f, 0.0f, 2.4f, 1.0f});
    reference({0.9f, 0.0f, 2.0f, 1.0f});
    EXPECT_TRUE(check());
    std::vector<float> push = floats_at(kChar + 2340, 4);
    EXPECT_EQ(bits(push[0]), k.push_x);
    // Compared as a value, because a negative zero is also accepted here.
    EXPECT_EQ(push[1], 0.0f);
    EXPECT_EQ(bits(push[2]), k.push_z);
    EXPECT_EQ(push[3], 0.0f);
    EXPECT_EQ(bits(wrap_->calls()[0].arg_f32(0)), k.turn);
  }
}

}  // namespace line_crossing_test
