#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/small_object.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace map_markers_test {

constexpr uint32_t kPanel = 0x500000;
constexpr uint32_t kTarget = 0x510000;
constexpr uint32_t kTargetVtable = 0x511000;
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kRecordA = 0x521000;
constexpr uint32_t kRecordArrow = 0x522000;
constexpr uint32_t kImage = 0x523000;
constexpr uint32_t kMarkers = 0x530000;
constexpr uint32_t kScene = 0x540000;
constexpr uint32_t kArea = 0x550000;

// Gives each vtable slot its own address, 16 bytes apart, so a fake can be placed on a single
// slot: slot 42 is 0x6002A0.
uint32_t slot_addr(uint32_t i) { return 0x600000 + 16 * i; }

// A drawn quad as the target received it.
struct Quad {
  // The position is signed so that quads left of or above the screen compare as negative numbers.
  // The angle has meaning for rotated quads alone; the clipped tests look at single fields instead
  // of the whole struct.
  uint32_t colour;
  int16_t x, y;
  uint16_t w, h;
  float angle;
  bool operator==(const Quad&) const = default;
};

class MapMarkersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t i = 0; i < 45; ++i) st32(kTargetVtable + 4 * i, slot_addr(i));
    put_object(kTarget, kTargetVtable);
    // Zoom 2 with the view about (50, 50). The rectangle below has its centre at (300, 200), so
    // the world point (60, 40) lands on 300 + 2 x 10 = 320 and 200 + 2 x 10 = 220: a smaller z
    // lies lower on the screen.
    put_floats(kPanel + MapPanel::kZoom, {2.0f, 50.0f, 0.0f, 50.0f, 0.0f});
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatFour, 4.0f);
    // A round value keeps the angle sum exact and shows that the code reads this constant from
    // guest memory.
    stf32(guest_data::FloatPi, 3.0f);
    fake(guest_addr::ScreenObject_GetRect, "GetRect").pops(4).does([](GuestContext& g, const FakeCall& k) {
      st32(k.args[0], 100);
      st32(k.args[0] + 4, 50);
      st32(k.args[0] + 8, 400);
      st32(k.args[0] + 12, 300);
      g.g_eax = k.args[0];
    });
    // Flipping one bit marks a colour that went through the tint: 0x80808080 arrives as
    // 0x81808080. A colour written straight into the quad would keep its old top byte.
    fake(guest_addr::TintRamp_ModulateColour, "Modulate").pops(8).does([](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, kPanel + ScreenRecord::kTint);
      st32(k.args[0], k.args[1] ^ 0x01000000u);
      g.g_eax = k.args[0];
    });
    // Zero reports a visible square. The fake stores the left edge as the quad's x and no other
    // field, which is enough to recognise the marker.
    clip_ = &fake(guest_addr::ScreenSpriteRect_Clip, "Clip").returns(0).does([](GuestContext&, const FakeCall& k) {
      st16(k.args[1] + 4, static_cast<uint16_t>(k.arg_f32(2)));
    });
    select_ = &fake(slot_addr(39), "Select").pops(12);
    // The fields are copied during the call, because the quad is a local on the guest stack and
    // its memory may be reused after the draw function returns.
    auto record_quad = [this](GuestContext&, const FakeCall& k) {
      uint32_t q = k.args[0];
      quads_.push_back({ld32(q), static_cast<int16_t>(ld16(q + 4)), static_cast<int16_t>(ld16(q + 6)), ld16(q + 8),
                        ld16(q + 10), ldf32(q + 28)});
      quad_addrs_.push_back(q);
    };
    draw_ = &fake(slot_addr(43), "Draw").pops(4).does(record_quad);
    rotated_ = &fake(slot_addr(42), "Rotated").pops(4).does(record_quad);
  }
  std::vector<Quad> quads_;
  std::vector<uint32_t> quad_addrs_;
  FakeGuestFunction* clip_ = nullptr;
  FakeGuestFunction* select_ = nullptr;
  FakeGuestFunction* draw_ = nullptr;
  FakeGuestFunction* rotated_ = nullptr;
};

TEST_F(MapMarkersTest, ClippedMarkerIsASquareAboutTheScreenPoint) {
  EXPECT_EQ(call_this(MapPanel_DrawClippedMarker, kPanel, 60.0f, 40.0f, 0x80808080u, 5.0f, kTarget), 20);
  // Centre (300, 200); (60, 40) -> (320, 220).
  const FakeCall& k = clip_->call(0);
  EXPECT_EQ(ld32(k.args[0]), 100u);
  EXPECT_EQ(ld32(k.args[0] + 12), 300u);
  EXPECT_EQ(k.arg_f32(2), 315.0f);
  EXPECT_EQ(k.arg_f32(3), 325.0f);
  EXPECT_EQ(k.arg_f32(4), 215.0f);
  EXPECT_EQ(k.arg_f32(5), 225.0f);
  ASSERT_EQ(quads_.size(), 1u);
  // Clip and draw must receive the same quad, since the draw relies on what the clip wrote there.
  EXPECT_EQ(quad_addrs_[0], k.args[1]);
  EXPECT_EQ(quads_[0].colour, 0x81808080u);
  EXPECT_EQ(quads_[0].x, 315);
  // Wholly outside: nothing drawn.
  clip_->returns(1);
  call_this(MapPanel_DrawClippedMarker, kPanel, 60.0f, 40.0f, 0x80808080u, 5.0f, kTarget);
  EXPECT_EQ(quads_.size(), 1u);
}

TEST_F(MapMarkersTest, RotatedMarkerTruncatesTowardZeroAndIsNotClipped) {
  EXPECT_EQ(call_this(MapPanel_DrawRotatedMarker, kPanel, 60.0f, 40.0f, 0x80808080u, 5.75f, 1.5f, kTarget), 24);
  ASSERT_EQ(quads_.size(), 1u);
  // 320 - 5.75 = 314.25, 220 - 5.75 = 214.25, 325.75 - 314.25 = 11.5.
  EXPECT_EQ(quads_[0], (Quad{0x81808080u, 314, 214, 11, 11, 1.5f}));
  // Read from the guest stack after the return, so this has to come before the next draw can reuse
  // that memory.
  EXPECT_EQ(floats_at(quad_addrs_[0] + 12, 4), (std::vector<float>{0, 0, 1, 1}));
  EXPECT_EQ(ldf32(quad_addrs_[0] + 32), 0.0f);
  EXPECT_EQ(clip_->count(), 0u);
  // Left of the screen (x 300 + 2 x (-150) = 0): -1.75 truncates to -1, the width 3.5 to 3.
  call_this(MapPanel_DrawRotatedMarker, kPanel, -100.0f, 40.0f, 0x80808080u, 1.75f, 0.0f, kTarget);
  // Rounding down would give -2 here, and an unsigned read would give 65535.
  EXPECT_EQ(quads_[1].x, -1);
  EXPECT_EQ(quads_[1].w, 3u);
}

TEST_F(MapMarkersTest, RotatedMarkerTruncatesTheKeptCorner) {
  // x = 60 + 3 x 2^-18 maps to sx = 320 + 0.75 x 2^-15, which 24 bits round to 320 + 2^-15; with
  // the half size 5 + 7 x 2^-18 the left edge is 315 - 2^-18 kept at 53 bits (truncated to 314)
  // and 315 at 24 bits. The screen point and the edges stay on the x87 stack up to the
  // truncation; rounding either to a float at 0x037F gives 315 (python, each step rounded to 53
  // or 24 bits).
  for (auto [cw, x] : {std::pair<uint16_t, int16_t>{0x037F, 314}, {0x007F, 315}}) {
    // Bits 8 and 9 of the x87 control word select the precision. 0x007F has them clear, which
    // means 24 bits; 0x037F has both set, so the small fractions survive.
    c.g_fpu_cw = cw;
    quads_.clear();
    call_this(MapPanel_DrawRotatedMarker, kPanel, 0x1.e00006p+5f, 40.0f, 0x80808080u, 0x1.400070p+2f, 0.0f, kTarget);
    ASSERT_EQ(quads_.size(), 1u);
    // Only x depends on the precision. The top edge, 220 - (5 + 7 x 2^-18), stays below 215 in
    // both runs and truncates to 214, and the sides are barely over 10.
    EXPECT_EQ(quads_[0], (Quad{0x81808080u, x, 214, 10, 10, 0.0f})) << std::hex << cw;
  }
}

TEST_F(MapMarkersTest, ObjectMarkersOfTheTwoMapTypes) {
  st32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyA, 0x01000040);
  st32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyB, 2);
  fake(guest_addr::SortedKeyTable_FindMember36, "Member36").pops(4).returns(kPackage);
  // Only the picture of type A is found, which sends type B down the path without a record.
  fake(guest_addr::Package_FindRecord196, "Record").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0x060000A6u ? kRecordA : 0u;
  });
  st32(kRecordA + MapSheet::kRecordImage, kImage);
  st16(kImage + MapSheet::kImageWidth, 24);
  // Three markers: type A visited, type B not visited (its picture is missing), another type.
  auto marker = [](uint32_t i, float x, float z, uint8_t flags, uint32_t type) {
    uint32_t m = kMarkers + 32 * i;
    stf32(m + MapMarker::kX, x);
    stf32(m + MapMarker::kZ, z);
    st8(m + MapMarker::kFlags, flags);
    st32(m + MapMarker::kType, type);
  };
  marker(0, 60, 40, 1, 0x4A00000B);
  marker(1, 50, 50, 0, 0x4A000012);
  marker(2, 50, 50, 0, 0x4A000013);
  auto& count = fake(guest_addr::GameProgress_CountEntries, "Count").pops(20).returns(3);
  auto& nth = fake(guest_addr::GameProgress_FindNthEntry, "Nth").pops(24).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = kMarkers + 32 * k.args[0];
  });
  st8(kPanel + MapPanel::kCounter, 0x10);
  EXPECT_EQ(call_this(MapPanel_DrawObjectMarkers, kPanel, kTarget), 4);
  EXPECT_EQ(count.call(0).ecx, guest_data::GameProgress);
  const std::vector<uint32_t> count_args(count.call(0).args, count.call(0).args + 5);
  EXPECT_EQ(count_args, (std::vector<uint32_t>{1, 0x01000040, 2, 0, 0}));
  // All three entries are fetched, including the one of another type: it is dropped after its type
  // is read, so just two quads follow.
  EXPECT_EQ(nth.count(), 3u);
  EXPECT_EQ(nth.call(2).args[0], 2u);
  EXPECT_EQ(nth.call(2).args[4], 0u);
  // Type B has no picture record, so nothing is selected for it.
  ASSERT_EQ(select_->count(), 1u);
  EXPECT_EQ(select_->call(0).args[0], kRecordA);
  ASSERT_EQ(quads_.size(), 2u);
  // Type A: half the picture width (12) about (320, 220), dark grey while the counter has 0x10.
  EXPECT_EQ(clip_->call(0).arg_f32(2), 308.0f);
  EXPECT_EQ(quads_[0].colour, 0xFE404040u);
  // Type B without its picture: 10 either side, about the centre, neutral colour.
  EXPECT_EQ(clip_->call(1).arg_f32(2), 290.0f);
  EXPECT_EQ(clip_->call(1).arg_f32(3), 310.0f);
  EXPECT_EQ(quads_[1].colour, 0x81808080u);
  // The other grey when the counter's bit is clear.
  st8(kPanel + MapPanel::kCounter, 0x0F);
  call_this(MapPanel_DrawObjectMarkers, kPanel, kTarget);
  // The second draw appends two more quads, so index 2 is the type A marker again. 0xFE606060 is
  // the light grey after the tint's flipped bit.
  EXPECT_EQ(quads_[2].colour, 0xFE606060u);
  // Without the marker package nothing is counted.
  fake(guest_addr::SortedKeyTable_FindMember36, "Member36").pops(4).returns(0);
  call_this(MapPanel_DrawObjectMarkers, kPanel, kTarget);
  EXPECT_EQ(count.count(), 2u);
}

TEST_F(MapMarkersTest, PlayerArrowOnlyInTheCharactersWorld) {
  st32(guest_data::ActiveCharacter, 1);
  st32(guest_data::ActiveCharacterSceneObject, kScene);
  // Three consecutive floats x, y and z; the arrow uses the first and the third.
  put_floats(kScene + MapCharacterScene::kX, {60.0f, 0.0f, 40.0f});
  stf32(kScene + MapCharacterScene::kHeading, 0.25f);
  st32(kArea + SmallObject::kNumberA, 4);
  auto& find = fake(guest_addr::FindSmallObjectByKeys, "FindObject").pops(8).returns(kArea);
  auto& world = fake(guest_addr::GameProgress_GetCurrentWord140, "World").returns(4);
  fake(guest_addr::SortedKeyTable_FindMember36, "Member36").pops(4).returns(kPackage);
  auto& record = fake(guest_addr::Package_FindRecord196, "Record").pops(4).returns(kRecordArrow);
  st32(kRecordArrow + MapSheet::kRecordImage, kImage);
  st16(kImage + MapSheet::kImageWidth, 16);
  EXPECT_EQ(call_this(MapPanel_DrawPlayerArrow, kPanel, kTarget), 4);
  EXPECT_EQ(find.call(0).ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(record.call(0).args[0], 0x060000A4u);
  EXPECT_EQ(select_->call(0).args[0], kRecordArrow);
  // Half size 0.5 x 16 + 4 = 12 about (320, 220); angle heading + 3.
  ASSERT_EQ(quads_.size(), 1u);
  EXPECT_EQ(quads_[0], (Quad{0x81808080u, 308, 208, 24, 24, 3.25f}));
  EXPECT_EQ(rotated_->count(), 1u);
  // Another world, or no character: nothing.
  world.returns(5);
  // World 5 against the shown area's 4 stops this draw. The world is then set back to 4, so that
  // the next one is stopped by the missing character alone.
  call_this(MapPanel_DrawPlayerArrow, kPanel, kTarget);
  world.returns(4);
  st32(guest_data::ActiveCharacter, 0);
  call_this(MapPanel_DrawPlayerArrow, kPanel, kTarget);
  EXPECT_EQ(quads_.size(), 1u);
  // No area object and no current world: both 0, drawn.
  st32(guest_data::ActiveCharacter, 1);
  find.returns(0);
  world.returns(0);
  call_this(MapPanel_DrawPlayerArrow, kPanel, kTarget);
  EXPECT_EQ(quads_.size(), 2u);
  // Without the arrow picture: nothing.
  record.returns(0);
  call_this(MapPanel_DrawPlayerArrow, kPanel, kTarget);
  EXPECT_EQ(quads_.size(), 2u);
}

}  // namespace map_markers_test
