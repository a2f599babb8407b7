/*
 * Runs the two turret set-ups and the turret's break-apart against hand-laid guest memory, with
 * every callee replaced by a recording fake. One fixture builds the object, scene object, node and
 * parts and scripts the look-ups; a derived fixture adds the constants and a fixed queue of random
 * draws for the break. Each test calls a routine, then checks the order of the fakes' calls, their
 * arguments and the words left in memory. Expected values depend on the fixture's numbers and on
 * the order in which draws are consumed, so changing either shifts the expectations.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace turret_setup_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot41 = 0x541000;
constexpr uint32_t kSlot121 = 0x541010;
constexpr uint32_t kPartA = 0x550000, kPartB = 0x551000, kPartC = 0x552000;

// Raw offsets are used instead of the layout constants, so a constant that drifts away from the
// guest layout makes these tests fail.
class TurretSetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    // Slots are four bytes each, so slot 41 sits at +164 and slot 121 at +484; the set-ups reach
    // both only through this table.
    st32(kVtable + 4 * 41, kSlot41);
    st32(kVtable + 4 * 121, kSlot121);
    fake(kSlot41, "Slot41");
    fake(kSlot121, "Slot121");
    st32(kObj + 4, kScene);
    st32(kObj + 8, 0x77);
    st32(kObj + 16, kNode);
    st32(kNode + 40, 0x01000123);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    // The yaw 1.25 and the w of 9 are the values to follow: both must reach the parts, and only
    // the w may remain on the scene object.
    put_floats(kScene + 216, {0.5f, 1.25f, 0.75f, 9.0f});
    st8(kScene + 126, 1);
    find_record_ = &fake(guest_addr::SortedKeyTable_Find, "FindRecord").returns(kRecord);
    next_item_ = 0x560000;
    // Each built item gets its own block 0x1000 further on, so the first is 0x560000 and the
    // second 0x561000 and attachments can be told apart.
    item_ = &fake(guest_addr::CreateItemForTypedRecord, "Item").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = next_item_;
      next_item_ += 0x1000;
    });
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    // Keys 0x0200009A and 0x0200029F both lead to part A: the first is what the twin tests place
    // at +1056, the second is what the single turret's set-up writes there itself.
    parts_ = {{0x0200009A, kPartA}, {0x02000099, kPartB}, {0x0200013E, kPartC}, {0x0200029F, kPartA}};
    fake(guest_addr::SceneObject_FindAttachmentByKey, "FindPart").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      auto it = parts_.find(k.args[0]);
      g.g_eax = it == parts_.end() ? 0 : it->second;
    });
    flag4_ = &fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
    flags_ = &fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
    // Sevens and a set transform mark are planted beforehand, so a component that the yaw transfer
    // fails to write shows up.
    for (uint32_t p : {kPartA, kPartB, kPartC}) {
      put_floats(p + 216, {7.0f, 7.0f, 7.0f, 7.0f});
      st8(p + 126, 1);
    }
  }
  std::map<uint32_t, uint32_t> parts_;
  uint32_t next_item_;
  FakeGuestFunction* find_record_;
  FakeGuestFunction* item_;
  FakeGuestFunction* attach_;
  FakeGuestFunction* mask_;
  FakeGuestFunction* flag4_;
  FakeGuestFunction* flags_;
};

TEST_F(TurretSetupTest, TurretSetupBuildsTwoPartsAndMovesTheYawIntoThem) {
  st32(guest_data::TurretFirePhaseCounter, 14);
  // Both slot states start non-zero, so the zeros checked below can only come from the set-up.
  put_words(kObj + 1044, {2, 2});
  EXPECT_EQ(call_this(TurretObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The order matters: the parts have to be attached before the three look-ups that hand them the
  // yaw, and slot 41 runs after the shared work is finished.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot121", "FindRecord", "Item", "Attach", "Item", "Attach", "Mask",
                                                  "FindPart", "FindPart", "FindPart", "Flag4", "Slot41", "SetFlags"}));
  EXPECT_EQ(ld32(kScene + 384), 2u);
  EXPECT_EQ(find_record_->call(0).args[0], 0x01000123u);
  EXPECT_EQ(item_->call(0).args[0], kRecord);
  EXPECT_EQ(item_->call(0).args[1], 0x0200013Eu);
  EXPECT_EQ(item_->call(1).args[1], 0x0200029Fu);
  EXPECT_EQ(attach_->call(0).ecx, kScene);
  EXPECT_EQ(attach_->call(1).args[0], 0x561000u);
  EXPECT_EQ(ld8(0x560000 + 124), 19);
  EXPECT_EQ(ld8(0x561000 + 124), 19);
  EXPECT_EQ(ld32(kObj + 1056), 0x0200029Fu);
  EXPECT_EQ(ld32(kObj + 1060), 0x0200013Eu);
  EXPECT_EQ(mask_->call(0).ecx, kScene);
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 3u);
  // +1060 (the gun, part C here) gets the pitch pi/8; +1056 (part A) pitch 0.
  EXPECT_EQ(ld32(kPartC + 216), 0x3EC90FDBu);
  EXPECT_EQ(floats_at(kPartC + 220, 3), (std::vector<float>{1.25f, 0.0f, 9.0f}));
  EXPECT_EQ(floats_at(kPartA + 216, 4), (std::vector<float>{0.0f, 1.25f, 0.0f, 9.0f}));
  EXPECT_EQ(ld8(kPartA + 126), 0);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 9.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0);
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  EXPECT_EQ(ld32(kObj + 1048), 0u);
  // The phase is the old counter's low three bits: 14 & 7 = 6. The next two set-ups take 15 and
  // 16, giving 7 and then 0, which shows the wrap.
  EXPECT_EQ(ld32(kObj + 1072), 6u);
  EXPECT_EQ(ld32(guest_data::TurretFirePhaseCounter), 15u);
  EXPECT_EQ(ldf32(kObj + 1068), 20.0f);
  EXPECT_EQ(flags_->call(0).args[0], 1u);

  EXPECT_EQ(call_this(TurretObject_Setup, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1072), 7u);
  EXPECT_EQ(ld32(guest_data::TurretFirePhaseCounter), 16u);
  EXPECT_EQ(call_this(TurretObject_Setup, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1072), 0u);
}

// The scene word is written before the node is tested, so it must appear even on the failing path,
// while nothing is looked up or built.
TEST_F(TurretSetupTest, WithoutANodeBothSetupsStopAfterTheSceneWord) {
  st32(kObj + 16, 0);
  for (GuestFn fn : {TurretObject_Setup, TwinTurretObject_Setup}) {
    clear_calls();
    st32(kScene + 384, 0);
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot121"}));
    EXPECT_EQ(ld32(kScene + 384), 2u);
  }
}

TEST_F(TurretSetupTest, TwinSetupLooksTheRecordUpForEachKey) {
  put_words(kObj + 1056, {0x0200009A, 0x02000099, 0x0200013E});
  st32(guest_data::TurretFirePhaseCounter, 5);
  // Markers stand where the single turret keeps its cooldown and fire phase; the twin set-up has
  // to leave them, and the shared counter, untouched.
  put_words(kObj + 1068, {0xAAAAAAAA, 0xBBBBBBBB});
  EXPECT_EQ(call_this(TwinTurretObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot121", "FindRecord", "Item", "Attach", "FindRecord", "Item", "Attach",
                                                  "FindRecord", "Item", "Attach", "Mask", "FindPart", "FindPart",
                                                  "FindPart", "Flag4", "Slot41"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(find_record_->call(i).args[0], 0x01000123u);
  EXPECT_EQ(item_->call(0).args[1], 0x0200009Au);
  EXPECT_EQ(item_->call(1).args[1], 0x02000099u);
  EXPECT_EQ(item_->call(2).args[1], 0x0200013Eu);
  EXPECT_EQ(ld32(kPartB + 216), 0x3EC90FDBu);  // +1060 is part B
  EXPECT_EQ(ldf32(kPartA + 216), 0.0f);
  EXPECT_EQ(ldf32(kPartC + 216), 0.0f);
  EXPECT_EQ(ldf32(kPartC + 220), 1.25f);
  EXPECT_EQ(ld32(guest_data::TurretFirePhaseCounter), 5u);
  EXPECT_EQ(ld32(kObj + 1068), 0xAAAAAAAAu);
  EXPECT_EQ(ld32(kObj + 1072), 0xBBBBBBBBu);
}

TEST_F(TurretSetupTest, AMissingRecordCreatesNoPartButTheRestRuns) {
  find_record_->returns(0);
  // With this key gone the pitched part is not found either, so the transfer must skip it, still
  // serve part A and still clear the scene object's yaw.
  parts_.erase(0x02000099);
  put_words(kObj + 1056, {0x0200009A, 0x02000099, 0x0200013E});
  EXPECT_EQ(call_this(TwinTurretObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(item_->count(), 0u);
  EXPECT_EQ(find_record_->count(), 3u);
  EXPECT_EQ(ldf32(kPartA + 220), 1.25f);
  EXPECT_EQ(ldf32(kScene + 220), 0.0f);
}

TEST_F(TurretSetupTest, AnItemThatIsNotBuiltIsNotAttached) {
  // Only the gun's key yields no item, so the single attachment left must be the base's.
  item_->does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[1] == 0x0200013Eu ? 0 : 0x570000; });
  EXPECT_EQ(call_this(TurretObject_Setup, kObj), 0);
  EXPECT_EQ(attach_->count(), 1u);
  EXPECT_EQ(attach_->call(0).args[0], 0x570000u);
}

// Adds what the break needs: distinct scale factors that make each product recognisable, a
// successful binding, and nine draws, the number one break consumes.
class TurretBreakTest : public TurretSetupTest {
 protected:
  void SetUp() override {
    TurretSetupTest::SetUp();
    stf32(guest_data::FloatZero, 0.25f);  // not zero, so that every term shows
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatTwoPi, 6.2831855f);
    stf32(guest_data::Float_3090CC, 2.0f);
    stf32(guest_data::Float_315CBC, 3.0f);
    stf32(guest_data::Float_315CB8, 5.0f);
    stf32(guest_data::Float_315CB4, 7.0f);
    // Draws are used in this order: the gun's x, the base's angle, the gun's angle, then y, x, z
    // of the base's spin and y, x, z of the gun's.
    draws_ = {0.75, 0.125, 0.5, 0.1, 0.2, 0.3, 0.4, 0.6, 0.9};
    random_ = &fake(guest_addr::Random_Float, "Random").does([this](GuestContext& g, const FakeCall&) {
      g.fpush(draws_.at(next_++));
    });
    typed_ = &fake(guest_addr::CreateTypedObject, "Typed").returns(0x580000);
    bind_ = &fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(1);
  }
  std::vector<double> draws_;
  // Index of the next draw; a test that breaks the turret again must set it back to 0, or at()
  // throws once the queue is used up.
  size_t next_ = 0;
  FakeGuestFunction* random_;
  FakeGuestFunction* typed_;
  FakeGuestFunction* bind_;
};

TEST_F(TurretBreakTest, BreakApartLeavesObjectsAndSetsTheDebris) {
  st32(kObj + 1044, 0);
  // The 4 is the stack argument the routine pops itself; its value 0x1234 has no influence on the
  // result.
  EXPECT_EQ(call_this(TurretObject_BreakApart, kObj, 0x1234u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(random_->count(), 9u);
  EXPECT_EQ(random_->call(0).ecx, guest_data::GameRandomSeed);
  ASSERT_EQ(typed_->count(), 2u);
  const FakeCall& first = typed_->call(0);
  EXPECT_EQ(first.args[0], 0x01000040u);
  EXPECT_EQ(first.args[1], 0x04000068u);
  EXPECT_EQ(first.arg_f32(2), 1.0f);
  EXPECT_EQ(first.arg_f32(5), 4.0f);
  EXPECT_EQ(first.args[6], 0u);
  EXPECT_EQ(typed_->call(1).args[0], 0x01000123u);
  EXPECT_EQ(typed_->call(1).args[1], 0x040000BEu);
  EXPECT_EQ(bind_->call(0).ecx, 0x580000u);
  EXPECT_EQ(bind_->call(0).args[0], 0x77u);
  EXPECT_EQ(bind_->call(0).args[1], 0x1000002Bu);
  EXPECT_EQ(bind_->call(0).args[2], 0u);
  EXPECT_EQ(bind_->call(0).args[3], 0u);

  double a = static_cast<double>(6.2831855f) * 0.125, b = static_cast<double>(6.2831855f) * 0.5;
  // The base's x is the fixed 0.5, while the gun's is the first draw, 0.75; the 0.25 terms come
  // from the altered FloatZero.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1076), static_cast<float>(0.25 * std::sin(a) + 0.5 * std::cos(a)));
  EXPECT_EQ(ldf32(kObj + 1080), 0.5f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1084), static_cast<float>(0.25 * std::cos(a) - 0.5 * std::sin(a)));
  EXPECT_EQ(ldf32(kObj + 1088), 0.0f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1092), static_cast<float>(0.25 * std::sin(b) + 0.75 * std::cos(b)));
  EXPECT_FLOAT_EQ(ldf32(kObj + 1100), static_cast<float>(0.25 * std::cos(b) - 0.75 * std::sin(b)));
  // Stored as x, y, z but drawn y first: y = 2 x 0.1 = 0.2, x = 3 x 0.2 = 0.6, z = 5 x 0.3 = 1.5.
  EXPECT_EQ(floats_at(kObj + 1108, 4), (std::vector<float>{0.6f, 0.2f, 1.5f, 0.0f}));
  EXPECT_EQ(floats_at(kObj + 1124, 4), (std::vector<float>{1.8f, 0.8f, 6.3f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 1044), 3u);
  EXPECT_EQ(ld32(0x580000 + 552), 0u);
}

TEST_F(TurretBreakTest, DebrisTurnKeepsTheAngleAndProductsOnTheX87Stack) {
  // a = 2π × draw stays on the x87 stack into FSINCOS; x' = K sin a + x cos a and
  // z' = K cos a - x sin a keep their products; only x' and z' are stored. Expected bits from
  // exact fractions, each step rounded to 53 or 24 bits, sine and cosine of the C library (a below
  // pi/4), the stores to floats.
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> v;  // base x, base z, gun x, gun z
  };
  // The control words differ in their precision field, and 0x007F selects 24-bit steps. Only the
  // base's z tells them apart, by two units in the last place, so an extra or absent rounding is
  // caught.
  for (const Case& k : {Case{0x037F, {0x3F0CE07E, 0xBDC962E0, 0x3DEB9667, 0x3E6522C8}},
                        Case{0x007F, {0x3F0CE07E, 0xBDC962DE, 0x3DEB9667, 0x3E6522C8}}}) {
    // The previous pass left the debris state, which would make the routine return at once.
    st32(kObj + 1044, 0);
    draws_ = {0x1.d071ef258366p-6, 0x1.a185b71b12f3cp-4, 0x1.d7e522aad2627p-5, 0.1, 0.2, 0.3, 0.4, 0.6, 0.9};
    next_ = 0;
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(TurretObject_BreakApart, kObj, 0u), 4);
    EXPECT_EQ((std::vector<uint32_t>{ld32(kObj + 1076), ld32(kObj + 1084), ld32(kObj + 1092), ld32(kObj + 1100)}), k.v)
        << std::hex << k.cw;
  }
}

TEST_F(TurretBreakTest, BrokenTurretDoesNothingAndNoNodeLeavesTheDefaultType) {
  st32(kObj + 1044, 3);
  EXPECT_EQ(call_this(TurretObject_BreakApart, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(call_log().empty());

  // State 2 is neither idle nor debris and must still break; only state 3 blocks it.
  st32(kObj + 1044, 2);
  st32(kObj + 16, 0);
  bind_->returns(0);
  st32(0x580000 + 552, 0x1);
  EXPECT_EQ(call_this(TurretObject_BreakApart, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(typed_->call(1).args[0], 0x010000BDu);
  // The failed binding adds 0x20 to the flag already there: 0x1 | 0x20 = 0x21, so an overwrite
  // would be noticed.
  EXPECT_EQ(ld32(0x580000 + 552), 0x21u);

  clear_calls();
  next_ = 0;
  st32(kObj + 1044, 0);
  typed_->returns(0);
  EXPECT_EQ(call_this(TurretObject_BreakApart, kObj, 0u), 4);
  // The break still counts as done when neither typed object could be created.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(bind_->count(), 0u);  // no binding without an object
}

}  // namespace turret_setup_test
