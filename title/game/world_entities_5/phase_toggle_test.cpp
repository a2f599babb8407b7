/*
 * Runs the phase toggle and the effect item test against faked guest functions and checks the
 * guest memory and calls they leave behind. Two fixtures extend FamilyTest: one sets up a clock, a
 * model item and a controllable timer, the other a character, an item and a touching shape pair.
 * Tests then alter one input and look at raw offsets, call arguments and call order. Expected
 * values are written as literals, so a change to a field offset or constant in the tested code
 * shows up here.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_5.h"

namespace phase_toggle_test {

using namespace family_fixture;

constexpr uint32_t kPlace = 0x600000;
constexpr uint32_t kItemVtable = 0x610000;
constexpr uint32_t kItemSend = 0x611000;

class ToggleTest : public FamilyTest {
 protected:
  // The base set-up goes first, and the fakes and memory words added here build on it. Each pops
  // value equals the argument bytes the faked function removes, such as 20 for the five words of
  // the attach call.
  void SetUp() override {
    FamilyTest::SetUp();
    stf32(guest_data::GameClock, 4.0f);
    fake(guest_addr::GameObject_Construct, "Base").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
    // Returns the fixture's own object address, so whatever a creator builds can be inspected at
    // kSelf.
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kSelf);
    group_ = &fake(guest_addr::SceneObject_SetGroupMask, "Group").pops(8);
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
    key_ = &fake(guest_addr::CameraOwner_RegisterKey17000008, "Key");
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
    st32(kItem, kItemVtable);
    // Puts the fake in slot 6 of the model item's vtable, the slot through which a phase start
    // sends its ID.
    st32(kItemVtable + 4 * 6, kItemSend);
    // The word at +28 is the package that the send passes first; 0xABC is an arbitrary marker
    // looked for in PhaseCycle.
    st32(kItem + 28, 0xABC);
    send_ = &fake(kItemSend, "Send").pops(8);
  }
  // Kept so that a test can change an answer midway or read the recorded calls.
  FakeGuestFunction *alloc_, *group_, *attach_, *key_, *timer_, *send_;
};

TEST_F(ToggleTest, CreatorsAndDefaults) {
  EXPECT_EQ(call_std(EntityE10_Create), 0);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(alloc_->call(0).args[0], 1048u);
  EXPECT_EQ(ld32(kSelf), guest_data::EntityE10_vtable);
  EXPECT_EQ(ld16(kSelf + 1020), 0u);
  EXPECT_EQ(ld32(kSelf + 1024), 0u);
  EXPECT_EQ(ldf32(kSelf + 1028), 4.0f);
  EXPECT_EQ(ld32(kSelf + 1032), 0x040001B1u);
  EXPECT_EQ(ld32(kSelf + 1036), 0x040001B2u);
  EXPECT_EQ(ldf32(kSelf + 1040), 3.0f);
  EXPECT_EQ(ldf32(kSelf + 1044), 1.0f);
  // All creators receive the same block, so each vtable check sees the latest one. Running the
  // stub after EntityE11_Create proves that it writes the EntityE10 vtable again.
  call_std(EntityE11_Create);
  EXPECT_EQ(ld32(kSelf), guest_data::EntityE11_vtable);
  call_std(EntityE10_CreateStub);
  EXPECT_EQ(ld32(kSelf), guest_data::EntityE10_vtable);
  // With a null block the creator must answer 0 and skip both the constructor and the vtable
  // store.
  alloc_->returns(0);
  call_std(EntityE11_Create);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(EntityE10_GetDescriptor, kSelf);
  EXPECT_EQ(c.g_eax, guest_data::EntityE10_TypeDescriptor);
  call_this(EntityE11_GetDescriptor, kSelf);
  EXPECT_EQ(c.g_eax, guest_data::EntityE11_TypeDescriptor);
}

// The ID words of the placement record stay zero and must keep their defaults, while both time
// words are set and must replace theirs.
TEST_F(ToggleTest, SetUpTakesNonZeroOverrides) {
  call_this(EntityE10_Construct, kSelf);
  st32(kSelf + 16, kPlace);
  stf32(kPlace + 60, 7.5f);
  // A floating-point comparison would treat -0.0 as zero; this pins down that the raw word is what
  // gets tested.
  st32(kPlace + 64, 0x80000000);  // -0.0 overrides
  EXPECT_EQ(call_this(EntityE10_SetUp, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base", "Group", "Attach", "Key"}));
  EXPECT_EQ(group_->call(0).ecx, kScene);
  EXPECT_EQ(group_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(group_->call(0).args[1], 1u);
  EXPECT_EQ(std::vector<uint32_t>(attach_->call(0).args, attach_->call(0).args + 5),
            (std::vector<uint32_t>{0x040001B1, 0, 0, 0, 1}));
  EXPECT_EQ(ld32(kSelf + 1036), 0x040001B2u);
  EXPECT_EQ(ldf32(kSelf + 1040), 7.5f);
  EXPECT_EQ(ld32(kSelf + 1044), 0x80000000u);
  // Remaining time and last clock: the overridden 7.5 rather than the default 3.0, then the clock
  // of 4.0.
  EXPECT_EQ(floats_at(kSelf + 1024, 2), (std::vector<float>{7.5f, 4.0f}));
  EXPECT_EQ(ld16(kSelf + 1020), 2u);
  // Clears the scene object pointer to reach the failure answer.
  st32(kSelf + 4, 0);
  EXPECT_EQ(call_this(EntityE10_SetUp, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// Walks the whole cycle by setting the timer's answer: 2 stays 2 while it says 0, then goes to 3,
// 0 and 1 as it says 1.
TEST_F(ToggleTest, PhaseCycle) {
  call_this(EntityE10_Construct, kSelf);
  st16(kSelf + 1020, 2);
  call_this(EntityE10_Update, kSelf);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld16(kSelf + 1020), 2u);
  timer_->returns(1);
  call_this(EntityE10_Update, kSelf);
  EXPECT_EQ(ld16(kSelf + 1020), 3u);
  EXPECT_EQ(timer_->call(1).ecx, kSelf + 1024);
  // Expiry alone sends nothing; the ID goes out in the following update.
  EXPECT_EQ(send_->count(), 0u);
  call_this(EntityE10_Update, kSelf);
  EXPECT_EQ(ld16(kSelf + 1020), 0u);
  ASSERT_EQ(send_->count(), 1u);
  EXPECT_EQ(send_->call(0).ecx, kItem);
  EXPECT_EQ(send_->call(0).args[0], 0xABCu);
  EXPECT_EQ(send_->call(0).args[1], 0x040001B2u);
  EXPECT_EQ(ldf32(kSelf + 1024), 1.0f);
  call_this(EntityE10_Update, kSelf);
  EXPECT_EQ(ld16(kSelf + 1020), 1u);
  // An out-of-range phase takes the same branch as kPhaseStartA.
  st16(kSelf + 1020, 7);
  call_this(EntityE10_Update, kSelf);
  EXPECT_EQ(ld16(kSelf + 1020), 2u);
  EXPECT_EQ(send_->call(1).args[1], 0x040001B1u);
  EXPECT_EQ(ldf32(kSelf + 1024), 3.0f);
  EXPECT_EQ(c.g_eax, 2u);
  // Without a model item the send count stays at 2, yet the timer is still reloaded from 0.0 to
  // 1.0.
  no_model();
  stf32(kSelf + 1024, 0.0f);
  call_this(EntityE10_StartPhaseB, kSelf);
  EXPECT_EQ(send_->count(), 2u);
  EXPECT_EQ(ldf32(kSelf + 1024), 1.0f);
}

class EffectTest : public FamilyTest {
 protected:
  static constexpr uint32_t kCharacter = 0x620000;
  static constexpr uint32_t kCharScene = 0x621000;
  static constexpr uint32_t kCharVtable = 0x622000;
  static constexpr uint32_t kReport = 0x623000;
  static constexpr uint32_t kEffectItem = 0x630000;
  void SetUp() override {
    FamilyTest::SetUp();
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(kCharacter, kCharVtable);
    st32(kCharacter + 4, kCharScene);
    st32(kCharVtable + 4 * 121, kReport);
    // Copies the 17 words (68 bytes) of the hit record during the call, because that record is a
    // guest local which is gone once the tested function returns.
    report_ = &fake(kReport, "Report").pops(24).does([this](GuestContext&, const FakeCall& k) {
      hit_.clear();
      for (uint32_t i = 0; i < 17; ++i) hit_.push_back(ld32(k.args[3] + 4 * i));
    });
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
    fake(guest_addr::ContactBody_GetPosition, "GetPos").pops(4).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(kEffectItem + 16 + 4 * i));
    });
    fake(guest_addr::ContactBody_SetVector32, "SetVec").pops(4).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(kEffectItem + 32 + 4 * i, ld32(k.args[0] + 4 * i));
    });
    // Writes the 16-bit mask at +44 of the character's shape, which should reappear as the first
    // word of the hit record.
    linked_ = &fake(guest_addr::InvokeLinked324Slot75, "Linked").does([](GuestContext& g, const FakeCall& k) {
      st16(k.args[0] + 44, 0x0013);
      g.g_eax = 1;
    });
    // Captures the inputs at the moment of the pair test, which also proves that the kind word was
    // stored before it.
    shape_ = &fake(guest_addr::ShapePair_Test, "Shape").does([this](GuestContext& g, const FakeCall& k) {
      shape_radius_ = ldf32(k.args[0] + 32);
      shape_kind_ = ld8(k.args[0] + 47);
      kind_word_ = ld32(k.args[3] + 60);
      g.g_eax = touch_;
    });
    put_floats(kEffectItem + 16, {1.0f, 2.0f, 3.0f, 1.0f});
    // Nonzero values make it visible whether the item's vector was cleared.
    put_floats(kEffectItem + 32, {9.0f, 9.0f, 9.0f, 9.0f});
    st32(kEffectItem + 148, 5);
    st32(guest_data::SteppedFrameCount, 41);  // 41 mod 4 = 1, like 5
  }
  uint32_t touch_ = 1;
  float shape_radius_ = 0;
  uint32_t shape_kind_ = 0, kind_word_ = 0;
  std::vector<uint32_t> hit_;
  FakeGuestFunction *report_, *flags_, *linked_, *shape_;
};

// The call log fixes the order: the report comes before the vector is zeroed.
TEST_F(EffectTest, HitIsReportedAndTheItemCleared) {
  EXPECT_EQ(call_this(EntityE9_TestItemAgainstCharacter, 0u, kEffectItem), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "GetPos", "Linked", "Shape", "Report", "SetVec"}));
  EXPECT_EQ(flags_->call(0).args[0], 0x103u);
  EXPECT_EQ(linked_->call(0).args[1], kCharScene);
  EXPECT_EQ(shape_->call(0).args[2], kCharScene);
  EXPECT_EQ(shape_radius_, 0.5f);
  EXPECT_EQ(shape_kind_, 1u);
  EXPECT_EQ(kind_word_, 2u);
  const FakeCall& r = report_->call(0);
  EXPECT_EQ(r.ecx, kCharacter);
  EXPECT_EQ(r.args[0], 0x20u);
  EXPECT_EQ(r.args[1], 0u);
  EXPECT_EQ(r.args[2], 1u);
  EXPECT_EQ(r.args[4], guest_data::TouchContactConstant);
  EXPECT_EQ(r.args[5], 0u);
  EXPECT_EQ(hit_[0], 0x13u);
  // Words 2 to 9 are bytes 8 to 39, the zeroed range; word 10 at byte 40 then starts the position,
  // and word 16 at byte 64 holds the bits.
  for (uint32_t i = 2; i < 10; ++i) EXPECT_EQ(hit_[i], 0u);
  EXPECT_EQ(hit_[10], bits(1.0f));
  EXPECT_EQ(hit_[12], bits(3.0f));
  EXPECT_EQ(hit_[16], 0x00080001u);
  EXPECT_EQ(floats_at(kEffectItem + 32, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

// Each row changes one input of the passing case: no item, a frame of the wrong group, a character
// flag, no linked shape, no touch. None may report or alter the item's vector.
TEST_F(EffectTest, GatesLeaveTheItemAlone) {
  const struct {
    uint32_t item, frame, flags, linked, touch;
  } cases[] = {{0, 41, 0, 1, 1}, {kEffectItem, 42, 0, 1, 1}, {kEffectItem, 41, 0x100, 1, 1},
               {kEffectItem, 41, 0, 0, 1}, {kEffectItem, 41, 0, 1, 0}};
  for (const auto& k : cases) {
    clear_calls();
    st32(guest_data::SteppedFrameCount, k.frame);
    flags_->returns(k.flags);
    linked_->does([&](GuestContext& g, const FakeCall&) { g.g_eax = k.linked; });
    touch_ = k.touch;
    EXPECT_EQ(call_this(EntityE9_TestItemAgainstCharacter, 0u, k.item), 4);
    EXPECT_EQ(report_->count(), 0u);
    EXPECT_EQ(floats_at(kEffectItem + 32, 1)[0], 9.0f);
  }
}

TEST_F(FamilyTest, EffectCreatorAndDestructor) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kSelf);
  auto& ctor = fake(guest_addr::DefaultNode_ctor, "Ctor");
  auto& dtor = fake(guest_addr::DefaultNode_dtor, "Dtor");
  EXPECT_EQ(call_this(EntityE9_Create, 0u), 0);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(alloc.call(0).args[0], 644u);
  EXPECT_EQ(ctor.call(0).ecx, kSelf);
  EXPECT_EQ(ld32(kSelf), guest_data::EntityE9_vtable);
  call_this(EntityE9_GetDescriptor, kSelf);
  EXPECT_EQ(c.g_eax, guest_data::EntityE9_TypeDescriptor);
  EXPECT_EQ(call_this(EntityE9_Destruct, kSelf), 0);
  EXPECT_EQ(dtor.call(0).ecx, kSelf);
  // The destructor fake sees the test's own return address, which holds for a jump but not for a
  // nested call.
  EXPECT_EQ(dtor.call(0).ret, GuestTest::kTestReturn);
  EXPECT_EQ(ld32(kSelf), guest_data::EntityE9_vtable);
}

}  // namespace phase_toggle_test
