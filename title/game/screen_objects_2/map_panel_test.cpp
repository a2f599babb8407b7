/*
 * Checks the life of the map panel and how it picks its view: construction, destruction, the two
 * creators, area selection and activation. The fixture lays a panel, a selected area, a current
 * area and a character scene object at fixed guest addresses and puts fakes behind the calls that
 * would reach other systems. Selection tests go through select(), which spoils the fields to be
 * written before calling, so that stale values show. The outcome depends on the screen flags, on
 * whether the area's world equals the current one, and on whether an object, a point or markers
 * are found.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/small_object.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace map_panel_test {

constexpr uint32_t kPanel = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kSheet = 0x510000;
constexpr uint32_t kArea = 0x520000;
constexpr uint32_t kCurrentArea = 0x521000;
constexpr uint32_t kScene = 0x530000;
// Serves both as the no-area key and as the value of an empty picture handle.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kKeyA = 0x01000040;
constexpr uint32_t kKeyB = 0x05000002;
// The area that the fake search offers as a replacement. It differs from the selected and the
// current one, so the tests can tell which keys were used.
constexpr uint32_t kMarkerKeyA = 0x01000045;

// One address per virtual slot, 16 bytes apart, so the notify slot, 3, can be faked at 0x600030.
uint32_t slot_addr(uint32_t i) { return 0x600000 + 16 * i; }

void put_pair(uint32_t at, uint32_t first, uint32_t second) {
  st32(at, first);
  st32(at + 4, second);
}

// By default the selected area lies in world 4 and the current world is 3, so a selection centres
// on the area's point unless a test makes the two equal.
class MapPanelTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t i = 0; i < 45; ++i) st32(kVtable + 4 * i, slot_addr(i));
    put_object(kPanel, kVtable);
    // The guest's constant one has to be filled in by hand, since the panel reads its default zoom
    // from guest memory.
    stf32(guest_data::FloatOne, 1.0f);
    // Checks each notice at the moment it is sent: kind 2, detail 1 and no marker. The keys are
    // left to the tests, as they depend on the area chosen.
    notify_ = &fake(slot_addr(3), "Notify").pops(8).does([](GuestContext&, const FakeCall& k) {
      uint32_t m = k.args[0];
      EXPECT_EQ(m, kPanel + MapPanel::kMessage);
      EXPECT_EQ(k.args[1], 0u);
      EXPECT_EQ(ld32(m + PanelMessage::kSender), 77u);
      EXPECT_EQ(ld32(m + PanelMessage::kKind), 2u);
      EXPECT_EQ(ld32(m + PanelMessage::kDetail), 1u);
      EXPECT_EQ(ld32(m + PanelMessage::kMarker), 0u);
    });
    st32(kPanel + MapPanel::kObjectId, 77);
    // A leftover value, so the notify check for 0 passes only if the selection really clears the
    // field.
    st32(kPanel + MapPanel::kMessage + PanelMessage::kMarker, 0x1234);
    // No base sheet by default. The zoom tests put their own sheet in place.
    fake(guest_addr::MapSheets_FindBase, "FindBase").pops(8).returns(0);
    // Answers by key A alone. The current area's key is read back from its object, so a test may
    // change it; an unknown key gives 0, an unregistered area.
    fake(guest_addr::FindSmallObjectByKeys, "FindObject").pops(8).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == kKeyA ? kArea : k.args[0] == ld32(kCurrentArea + SmallObject::kPackageKey) ? kCurrentArea
                                                                                                         : 0u;
    });
    fake(guest_addr::GameProgress_GetCurrentWord140, "CurrentWorld").returns(3);
    // Writes three floats and reports success in eax. The fourth view component is not written
    // here, which is why the tests expect it to be 0.
    point_ = &fake(guest_addr::SmallObject_GetProgressEntry, "Point").pops(4).does([](GuestContext& g, const FakeCall& k) {
      uint32_t out = k.args[0];
      stf32(out, 11.0f);
      stf32(out + 4, 12.0f);
      stf32(out + 8, 13.0f);
      g.g_eax = 1;
    });
    // The character's scene object and the current area (world 3 by default).
    put_floats(kScene + MapCharacterScene::kPosition, {1.5f, 2.5f, 3.5f, 4.5f});
    // Two separate globals: the scene object gives the position, while ActiveCharacter is what a
    // test clears to say that there is no character.
    st32(guest_data::ActiveCharacterSceneObject, kScene);
    st32(guest_data::ActiveCharacter, 1);
    st32(kArea + SmallObject::kNumberA, 4);
    st32(kCurrentArea + SmallObject::kPackageKey, 0x01000050);
    st32(kCurrentArea + SmallObject::kNumberA, 3);
    current(0x01000050, 1);
  }
  void current(uint32_t a, uint32_t b) {
    st32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyA, a);
    st32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyB, b);
  }
  std::vector<float> view() const { return floats_at(kPanel + MapPanel::kView, 4); }
  // Fills the view with 9 and the selected marker with 5 beforehand, so an expected 0 or -1 must
  // have been written by the call. It also checks that both arguments, 8 bytes, are popped.
  void select(uint32_t flags, uint32_t a = kKeyA, uint32_t b = kKeyB) {
    st32(kPanel + ScreenRecord::kScreenFlags, flags);
    put_floats(kPanel + MapPanel::kView, {9, 9, 9, 9});
    st32(kPanel + MapPanel::kSelectedMarker, 5);
    EXPECT_EQ(call_this(MapPanel_SelectArea, kPanel, a, b), 8);
  }
  FakeGuestFunction* notify_ = nullptr;
  FakeGuestFunction* point_ = nullptr;
};

TEST_F(MapPanelTest, ConstructionGivesTheInitialRecord) {
  // Covers bytes 728 to 811, the end of the 812-byte panel, with a pattern. A field the
  // constructor leaves out would show it instead of its initial value.
  guest_fill(kPanel + 728, 0x5A, 84);
  auto& base = fake(guest_addr::ScreenObjectA_ctor, "Base");
  EXPECT_EQ(call_this(MapPanel_Construct, kPanel), 0);
  EXPECT_EQ(c.g_eax, kPanel);
  EXPECT_EQ(base.call(0).ecx, kPanel);
  EXPECT_EQ(ld32(kPanel), guest_data::MapPanel_vtable);
  EXPECT_EQ(ldf32(kPanel + MapPanel::kZoom), 1.0f);
  // Eight floats read from kView on, all of which have to be 0 after the fill.
  EXPECT_EQ(floats_at(kPanel + MapPanel::kView, 8), std::vector<float>(8, 0.0f));
  EXPECT_EQ(lds32(kPanel + MapPanel::kSelectedMarker), -1);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ld32(kPanel + MapPanel::kBasePicture + 4 * i), kNone);
  uint32_t m = kPanel + MapPanel::kMessage;
  EXPECT_EQ(ld32(m), guest_data::PanelMessage_vtable);
  // The message words that start at 0. The two area keys between them start at -1 instead, as no
  // area.
  for (uint32_t off : {4u, 8u, 12u, 24u}) EXPECT_EQ(ld32(m + off), 0u) << off;
  EXPECT_EQ(ld32(m + PanelMessage::kKeyA), kNone);
  EXPECT_EQ(ld32(m + PanelMessage::kKeyB), kNone);
  EXPECT_EQ(ld32(kPanel + MapPanel::kFirstCellBit), 0x7FFFFFFFu);
  EXPECT_EQ(call_this(MapPanel_GetType, kPanel), 0);
  EXPECT_EQ(c.g_eax, guest_data::ShopConfirmDialog_ClassRecord);
}

TEST_F(MapPanelTest, DestructionReleasesThePictureAndRunsTheBase) {
  // Looks at the tables while the release is under way: the panel still has its own, but the
  // message has already gone back to its base table.
  auto& release = fake(guest_addr::ResourceHandle_Release, "Release").does([](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(kPanel), guest_data::MapPanel_vtable);  // the table is replaced after the release
    EXPECT_EQ(ld32(kPanel + MapPanel::kMessage), guest_data::ScreenMessage_vtable);
  });
  // By the time the base destructor runs, the panel must carry the base class's table, so a
  // virtual call made there would not reach the panel's methods.
  auto& base = fake(guest_addr::ScreenBase_Destruct, "Base").does([](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(kPanel), guest_data::ScreenObjectA_vtable);
  });
  st32(kPanel, guest_data::MapPanel_vtable);
  EXPECT_EQ(call_this(MapPanel_Destruct, kPanel), 0);
  EXPECT_EQ(release.call(0).ecx, kPanel + 768);
  EXPECT_EQ(base.call(0).ecx, kPanel);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Release", "Base"}));
  // The checks are dropped for the second destruction, since the first one has already replaced
  // the tables they look at.
  release.does([](GuestContext&, const FakeCall&) {});
  expect_deleting_dtor(MapPanel_DeletingDtor, guest_addr::MemFree, kPanel, [](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::ScreenObjectA_vtable);
  });
}

TEST_F(MapPanelTest, CreatorsAllocateThePanel) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kPanel);
  auto& base = fake(guest_addr::ScreenObjectA_ctor, "Base");
  EXPECT_EQ(call_std(MapPanel_Create), 0);
  EXPECT_EQ(c.g_eax, kPanel);
  EXPECT_EQ(alloc.call(0).args[0], 812u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  // The plain creator must not touch the shared pointer; only the call to MapPanel_CreateShared
  // below sets it.
  EXPECT_EQ(ld32(guest_data::MapPanelObject), 0u);
  EXPECT_EQ(call_std(MapPanel_CreateShared), 0);
  EXPECT_EQ(ld32(guest_data::MapPanelObject), kPanel);
  EXPECT_EQ(ld32(kPanel), guest_data::MapPanel_vtable);
  EXPECT_EQ(base.count(), 2u);
  // When allocation fails, both creators return 0 without running a constructor, so the base count
  // stays at 2. The shared pointer is overwritten with 0 and does not keep the earlier panel.
  alloc.returns(0);
  EXPECT_EQ(call_std(MapPanel_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_std(MapPanel_CreateShared), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(guest_data::MapPanelObject), 0u);
  EXPECT_EQ(base.count(), 2u);
}

TEST_F(MapPanelTest, SelectionInTheCharactersWorldCentresOnTheCharacter) {
  // Equal to the current world of 3, which is what makes the character's position usable as the
  // centre.
  st32(kArea + SmallObject::kNumberA, 3);
  select(0);
  // All four components are copied, the fourth included, whereas an area point leaves that one at
  // 0.
  EXPECT_EQ(view(), (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f}));
  EXPECT_EQ(floats_at(kPanel + MapPanel::kSavedView, 4), view());
  EXPECT_EQ(lds32(kPanel + MapPanel::kSelectedMarker), -1);
  ASSERT_EQ(notify_->count(), 1u);
  EXPECT_EQ(ld32(kPanel + MapPanel::kMessage + PanelMessage::kKeyA), kKeyA);
  EXPECT_EQ(ld32(kPanel + MapPanel::kMessage + PanelMessage::kKeyB), kKeyB);
  // The area's point is not even asked for when the character gives the centre.
  EXPECT_EQ(point_->count(), 0u);
  // Without an active character the area's point is taken instead.
  st32(guest_data::ActiveCharacter, 0);
  select(0);
  EXPECT_EQ(view(), (std::vector<float>{11.0f, 12.0f, 13.0f, 0.0f}));
}

TEST_F(MapPanelTest, SelectionOfAnotherWorldCentresOnTheAreaPoint) {
  // The area stays in world 4, so the worlds differ and the active character is passed over.
  fake(guest_addr::GameProgress_GetCurrentWord140, "CurrentWorld").returns(8);
  select(0);
  EXPECT_EQ(view(), (std::vector<float>{11.0f, 12.0f, 13.0f, 0.0f}));
  EXPECT_EQ(point_->call(0).ecx, kArea);
  // No point recorded: the view stays 0.
  point_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  select(0);
  // Zeros and not the 9s from select(), so the view is cleared even when there is no point to put
  // in it.
  EXPECT_EQ(view(), std::vector<float>(4, 0.0f));
  // An unregistered area: no notice, view 0.
  clear_calls();
  select(0, 0x01000077, 1);
  // Without an area object the selection sends nothing, so the owner hears only of registered
  // areas.
  EXPECT_EQ(notify_->count(), 0u);
  EXPECT_EQ(view(), std::vector<float>(4, 0.0f));
}

TEST_F(MapPanelTest, FixedViewPointsFollowTheTitlesTables) {
  fake(guest_addr::GameProgress_GetCurrentWord140, "CurrentWorld").returns(8);
  // Five case bodies inside the routine, in order; the byte table maps two keys to cases 1 and 5.
  uint32_t body = guest_addr::MapPanel_SelectArea + 0x100;
  // Cases are numbered by the address of their body, not by their place in this table. Index 1
  // holds the lowest address and is case 1, while index 0 holds the highest, body + 0x40, and is
  // case 5.
  put_words(guest_data::MapPanel_SelectArea_JumpTable, {body + 0x40, body, body + 0x10, body + 0x20, body + 0x30});
  uint32_t key1 = 0x01000040, key5 = 0x01000041;
  // The byte table starts at key 0x01000037, so key1 uses byte 9 and key5 byte 10.
  st8(guest_data::MapPanel_SelectArea_CaseIndex + (key1 - 0x01000037), 1);  // -> body: case 1
  st8(guest_data::MapPanel_SelectArea_CaseIndex + (key5 - 0x01000037), 0);  // -> body + 0x40: case 5
  select(0x10, key1, kKeyB);
  // Compared as bit patterns, so the constants have to be exact and not merely close.
  EXPECT_EQ(bits(ldf32(kPanel + MapPanel::kViewX)), 0x42ABBA5Eu);
  EXPECT_EQ(bits(ldf32(kPanel + MapPanel::kViewY)), 0x3F9C0831u);
  EXPECT_EQ(bits(ldf32(kPanel + MapPanel::kViewZ)), 0xC2ED178Du);
  EXPECT_EQ(ldf32(kPanel + MapPanel::kViewW), 0.0f);
  // The saved view is taken after the fixed point has replaced the area's point, so both agree.
  EXPECT_EQ(floats_at(kPanel + MapPanel::kSavedView, 4), view());
  // Case 4 through index 4 (body + 0x30, the fourth body).
  st8(guest_data::MapPanel_SelectArea_CaseIndex + (key1 - 0x01000037), 4);
  select(0x10, key1, kKeyB);
  EXPECT_EQ(bits(ldf32(kPanel + MapPanel::kViewZ)), 0xC2C19BA6u);
  // The fifth case leaves the area point (key5 has no area object here: view 0).
  select(0x10, key5, kKeyB);
  EXPECT_EQ(view(), std::vector<float>(4, 0.0f));
  // Without flag 0x10, or with a key outside the range, the view stays.
  select(0x08, key1, kKeyB);
  EXPECT_EQ(view(), (std::vector<float>{11.0f, 12.0f, 13.0f, 0.0f}));
}

TEST_F(MapPanelTest, AreaModeReplacesAnAreaWithoutMarkersAndPreselectsAMarker) {
  // No markers in the current area, which sends the selection looking for another one.
  auto& count = fake(guest_addr::GameProgress_CountEntries, "Count").pops(20).returns(0);
  // Finds nothing, which forces the selection on to the forward search.
  auto& prev = fake(guest_addr::AreaFlags_PreviousAreaWithMarkers, "Previous").pops(4).does(
      [](GuestContext& g, const FakeCall& k) {
        put_pair(k.args[0], kNone, kNone);
        g.g_eax = k.args[0];
      });
  auto& next = fake(guest_addr::AreaFlags_NextAreaWithMarkers, "Next").pops(4).does([](GuestContext& g, const FakeCall& k) {
    put_pair(k.args[0], kMarkerKeyA, 6);
    g.g_eax = k.args[0];
  });
  // Selects marker 0 and writes 50 to 53 into the saved view only, so the checks below can tell
  // which of the two views a value came from.
  auto& marker = fake(guest_addr::MapPanel_NextMarker, "NextMarker").does([](GuestContext&, const FakeCall& k) {
    st32(k.ecx + MapPanel::kSelectedMarker, 0);
    for (uint32_t i = 0; i < 4; ++i) stf32(k.ecx + MapPanel::kSavedView + 4 * i, 50.0f + i);
  });
  fake(guest_addr::GameProgress_GetCurrentWord140, "CurrentWorld").returns(8);
  select(MapPanel::kAreaMode);
  EXPECT_EQ(count.call(0).ecx, guest_data::GameProgress);
  EXPECT_EQ(count.call(0).args[0], 1u);
  // The count is asked for the current area, not for the keys passed to the selection.
  EXPECT_EQ(count.call(0).args[1], 0x01000050u);
  EXPECT_EQ(count.call(0).args[3], guest_addr::MapMarker_Filter);
  EXPECT_EQ(prev.call(0).ecx, guest_data::AreaFlagTable);
  EXPECT_EQ(next.count(), 1u);
  // The replacement becomes the current area, so later input steps start from it.
  EXPECT_EQ(ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyA), kMarkerKeyA);
  EXPECT_EQ(ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyB), 6u);
  // The object is looked up with the keys given; the notice names the replacement.
  EXPECT_EQ(ld32(kPanel + MapPanel::kMessage + PanelMessage::kKeyA), kMarkerKeyA);
  EXPECT_EQ(ld32(kPanel + MapPanel::kMessage + PanelMessage::kKeyB), 6u);
  EXPECT_EQ(marker.call(0).ecx, kPanel);
  EXPECT_EQ(lds32(kPanel + MapPanel::kSelectedMarker), 0);
  // The view holds the area's point while the saved view holds the marker's values. The marker
  // must therefore be selected after the view was saved, or the copy would overwrite them.
  EXPECT_EQ(view(), (std::vector<float>{11.0f, 12.0f, 13.0f, 0.0f}));  // not the marker's
  EXPECT_EQ(floats_at(kPanel + MapPanel::kSavedView, 4), (std::vector<float>{50, 51, 52, 53}));
  // An area with markers is kept; with none in reach the current area stays too.
  current(0x01000050, 1);
  count.returns(2);
  select(MapPanel::kAreaMode);
  // Still the one call from the first selection: an area with markers starts no search.
  EXPECT_EQ(prev.count(), 1u);
  count.returns(0);
  next.does([](GuestContext& g, const FakeCall& k) {
    put_pair(k.args[0], kNone, kNone);
    g.g_eax = k.args[0];
  });
  select(MapPanel::kAreaMode);
  // A failed search must not store its -1 pair as the current area. The notice then names the keys
  // passed in, kKeyA, and not those of the current area.
  EXPECT_EQ(ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyA), 0x01000050u);
  EXPECT_EQ(ld32(kPanel + MapPanel::kMessage + PanelMessage::kKeyA), kKeyA);
}

TEST_F(MapPanelTest, ZoomFollowsTheBaseSheet) {
  // The world edges are -100 and 100, a width of 200. The picture coordinates run downwards from
  // 300 to 44, and the zoom is still expected to be positive: 256 / 200 = 1.28.
  put_floats(kSheet + MapSheet::kXLeft, {-100.0f, 0.0f, 100.0f, 0.0f, 300.0f, 0.0f, 44.0f, 0.0f});
  auto& find = fake(guest_addr::MapSheets_FindBase, "FindBase").pops(8).returns(kSheet);
  auto& clear = fake(guest_addr::ClearField112, "Clear").returns(1);
  auto& attach = fake(guest_addr::ScreenObject_AttachSurface, "Attach").pops(4);
  st32(kPanel + ScreenRecord::kScreenFlags, 0);
  EXPECT_EQ(call_this(MapPanel_Activate, kPanel), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ldf32(kPanel + MapPanel::kZoom), 1.28f);  // 256 picture units over 200 world units
  EXPECT_EQ(clear.call(0).ecx, kPanel);
  EXPECT_EQ(attach.call(0).args[0], 0u);
  // Activation looks the sheet up by the current area's keys, as no area has been passed to it.
  EXPECT_EQ(find.call(0).args[0], 0x01000050u);
  EXPECT_EQ(find.call(0).args[1], 1u);
  std::vector<std::string> log = call_log();
  // Guards the range below: the log must hold the first three calls and at least one more, the
  // second sheet lookup that ends it.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ((std::vector<std::string>(log.begin(), log.begin() + 3)),
            (std::vector<std::string>{"Clear", "FindBase", "Attach"}));
  EXPECT_EQ(log.back(), "FindBase");
  // Changed from 1 so that the fallback shows its source: without a sheet the zoom must be read
  // from this guest constant and not be a built-in 1.
  stf32(guest_data::FloatOne, 0.75f);  // the title's constant one
  find.returns(0);
  call_this(MapPanel_Activate, kPanel);
  EXPECT_EQ(ldf32(kPanel + MapPanel::kZoom), 0.75f);
}

// A picture width 1 + 2^-24 + 2^-30 (from -(2^-24 + 2^-30), 0xB3820000, to 1.0) over the world
// width 3: at 0x007F the difference rounds to 1 + 2^-23 and the quotient to 0x3EAAAAAC; at 0x037F
// it is exact and the quotient stores as 0x3EAAAAAB. Worked out with exact fractions.
TEST_F(MapPanelTest, TheZoomRoundsAtTheControlWord) {
  put_floats(kSheet + MapSheet::kXLeft, {0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f});
  // Stored as bits over the 0 written above, so the tiny negative edge enters the calculation
  // exactly as given.
  st32(kSheet + MapSheet::kULeft, 0xB3820000u);
  fake(guest_addr::MapSheets_FindBase, "FindBase").pops(8).returns(kSheet);
  fake(guest_addr::ClearField112, "Clear").returns(1);
  fake(guest_addr::ScreenObject_AttachSurface, "Attach").pops(4);
  st32(kPanel + ScreenRecord::kScreenFlags, 0);
  const struct {
    // The x87 control word. Its precision field selects a 24-bit significand in 0x007F and a
    // 64-bit one in 0x037F.
    uint16_t cw;
    uint32_t zoom;
  } cases[] = {{0x007F, 0x3EAAAAACu}, {0x037F, 0x3EAAAAABu}};
  for (const auto& k : cases) {
    // Set before each call, because the precision applies to the subtraction and the division made
    // inside.
    c.g_fpu_cw = k.cw;
    call_this(MapPanel_Activate, kPanel);
    // The two results differ by one unit in the last place, so only a comparison of the stored
    // bits can tell them apart.
    EXPECT_EQ(ld32(kPanel + MapPanel::kZoom), k.zoom) << std::hex << k.cw;
  }
}

}  // namespace map_panel_test
