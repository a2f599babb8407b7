#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_6/anim_object_fixture.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_progress_flags.h"

namespace animated_settings_test {

using objects6_fixture::kObj;
using objects6_fixture::kScene;

constexpr uint32_t kNode = 0x560000;
constexpr uint32_t kRows = 0x570004;
constexpr uint32_t kItem = 0x580000;

class AnimatedSettingsTest : public objects6_fixture::AnimObjectTest {
 protected:
  void bind(uint32_t count, uint32_t item) {
    bind_ = &fake(guest_addr::PackageEntryRef_Bind, "Bind").pops(8).returns(1);
    fake(guest_addr::PackageEntryRef_GetItemWord, "Count").pops(4).returns(count).does(
        [item](GuestContext&, const FakeCall& k) { EXPECT_EQ(k.args[0], item); });
    fake(guest_addr::PackageEntryRef_GetItem, "Rows").pops(4).returns(kRows).does(
        [item](GuestContext&, const FakeCall& k) { EXPECT_EQ(k.args[0], item); });
  }
  FakeGuestFunction* bind_ = nullptr;
};

TEST_F(AnimatedSettingsTest, NodeSettingsCopied) {
  st32(kObj + 16, kNode);
  put_words(kNode + 36, {0x36});
  put_words(kNode + 52, {0xABCD000D, 0x56, 0x60, 0x64, 0x0E00, 0x72, 0x76, 0x80, 0x84});
  call_this(GameObjectP_ApplyNodeSettings, kObj);
  EXPECT_EQ(ld32(kObj + 952), 0x36u);
  EXPECT_EQ(ld16(kObj + 1276), 0x000Du);
  EXPECT_EQ(ld32(kObj + 1500), 0x56u);
  EXPECT_EQ(ld32(kObj + 1192), 0x60u);
  EXPECT_EQ(ld32(kObj + 1200), 0x64u);
  EXPECT_EQ(ld32(kObj + 1280), 0x0E00u);
  EXPECT_EQ(ld32(kObj + 980), 0x72u);
  EXPECT_EQ(ld32(kObj + 1188), 0x76u);
  EXPECT_EQ(ld32(kObj + 1196), 0x80u);
  EXPECT_EQ(ld32(kObj + 1204), 0x84u);
  EXPECT_EQ(ldf32(kObj + 1436), 5.0f);  // 0x...0D AND 7
}

TEST_F(AnimatedSettingsTest, AnimationIdsFromTheOptionBits) {
  struct Case {
    uint32_t options, a, b;
  };
  for (const Case& k : {Case{0x0000, 0x09000002, 0x0900002A}, Case{0x0E00, 0x09000139, 0x0900013D},
                        Case{0x0500, 0x09000138, 0x0900013B}, Case{0xFFFFF3FF, 0x0900013A, 0x0900002A}}) {
    st32(kObj + 1280, k.options);
    call_this(GameObjectP_SelectAnimationIds, kObj);
    EXPECT_EQ(ld32(kObj + 1300), k.a);
    EXPECT_EQ(ld32(kObj + 1304), k.b);
  }
}

TEST_F(AnimatedSettingsTest, TuningRowsOfTheKey) {
  st32(kObj + 1188, 0x31);
  put_floats(kObj + 1356, {8.0f, 8.0f, 0.0f});
  put_words(kObj + 1284, {0xFFFFFFFFu});
  bind(2, 0);
  // Row 0: +4 = 0.0 keeps +1356; +8 = 2.5 goes to +1364; +54 = 5; +56 ignored; +57 = 9.
  std::vector<uint32_t> row(17, 0);
  row[0] = 0x31;
  row[2] = bits(2.5f);
  row[12] = bits(3.0f);                // +48 -> +1404
  row[13] = 0x00050000 | 0x0042;       // +52 = 0x42, +54 = 5
  row[14] = 0x0000097F;                // +56 = 0x7F, +57 = 9
  row[15] = bits(1.25f);
  row[16] = 0x14000099;
  for (uint32_t i = 0; i < 17; ++i) st32(kRows + 4 * i, row[i]);
  // Row 1: another key.
  st32(kRows + 68, 0x32);
  st32(kRows + 68 + 4, bits(7.0f));
  EXPECT_EQ(call_this(GameObjectP_ApplyTuningRecords, kObj, 0x5A0000u), 4);
  EXPECT_EQ(bind_->call(0).args[0], 0x5A0000u);
  EXPECT_EQ(bind_->call(0).args[1], 0x14000006u);
  EXPECT_EQ(ldf32(kObj + 1356), 8.0f);
  EXPECT_EQ(ldf32(kObj + 1360), 8.0f);  // never written by the table
  EXPECT_EQ(ldf32(kObj + 1364), 2.5f);
  EXPECT_EQ(ldf32(kObj + 1404), 3.0f);
  EXPECT_EQ(ld32(kObj + 980), 0x42u);
  EXPECT_EQ(ld16(kObj + 1276), 5u);
  EXPECT_EQ(ld16(kObj + 1340), 9u);
  EXPECT_EQ(ldf32(kObj + 1220), 1.25f);
  EXPECT_EQ(ld32(kObj + 1284), 0x14000099u);
  EXPECT_EQ(ldf32(kObj + 1436), 5.0f);
}

TEST_F(AnimatedSettingsTest, MissingEntryKeepsEverything) {
  fake(guest_addr::PackageEntryRef_Bind, "Bind").pops(8).returns(0);
  put_floats(kObj + 1436, {1.0f});
  st16(kObj + 1276, 6);
  EXPECT_EQ(call_this(GameObjectP_ApplyTuningRecords, kObj, 0x5A0000u), 4);
  EXPECT_EQ(ldf32(kObj + 1436), 1.0f);
  EXPECT_EQ(call_this(GameObjectP_ApplyVariantRecords, kObj, 0x5A0000u, 1u), 8);
  EXPECT_EQ(ldf32(kObj + 1436), 1.0f);
}

TEST_F(AnimatedSettingsTest, VariantRowsApplyInOrder) {
  bind(5, 1);
  put_words(kObj + 1288, {0x0D000002});
  for (uint32_t i = 0; i < 5; ++i) {
    uint32_t row = kRows + 24 * i;
    put_words(row, {i == 2 ? 0x99u : 0x77u, i == 1 ? 0xFFFFFFFFu : 0x0D000010u + i, 0, i + 1, 0,
                    i == 4 ? bits(0.0f) : bits(0.5f * static_cast<float>(i))});
    st16(row + 14, static_cast<uint16_t>(i == 3 ? 0 : 0x10 + i));
  }
  EXPECT_EQ(call_this(GameObjectP_ApplyVariantRecords, kObj, 0x5A0000u, 0x77u), 8);
  EXPECT_EQ(ld32(kObj + 1288), 0x0D000014u);  // the last matching row's value
  EXPECT_EQ(ld32(kObj + 980), 5u);
  EXPECT_EQ(ld16(kObj + 1276), 0x14u);
  EXPECT_EQ(ldf32(kObj + 1220), 1.5f);        // row 3: row 4's 0.0 keeps it
  EXPECT_EQ(ldf32(kObj + 1436), 4.0f);
}

class TransformTest : public AnimatedSettingsTest {
 protected:
  void SetUp() override {
    AnimatedSettingsTest::SetUp();
    st32(kScene + 316, kItem + 4);
    st32(kItem + 28, 0x5B0000);
    st8(kObj + 1277, 0x10);
    st16(kObj + 1348, 0x0003);
    st32(kObj + 980, 0x1234);
    put_words(kObj + 1284, {0x31, 0x0D000055});
    flag_ = &fake(guest_addr::SetProgressFlag, "Flag").pops(4);
    spawn_ = &fake(guest_addr::SpawnTypedObjectAtObject, "Spawn").returns(0x600000);
    copy_ = &fake(guest_addr::GameObject_CopyParamColour, "Copy").pops(12);
    variant_ = &fake(guest_addr::GameObjectP_ApplyVariantRecords, "Variant").pops(8);
    mark_ = &fake(guest_addr::MarkMember260Dirty, "Mark").pops(8);
  }
  FakeGuestFunction *flag_, *spawn_, *copy_, *variant_, *mark_;
};

TEST_F(TransformTest, TransformsOnce) {
  st32(kObj + 1000, 0x44);
  st32(kObj + 952, 0x8001);
  auto& release = fake(guest_addr::GameObject_ReleaseModelSubEntry, "Release");
  call_this(GameObjectP_Transform, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flag", "Release", "Spawn", "Copy", "Variant", "Mark"}));
  EXPECT_EQ(flag_->call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag_->call(0).args[0], 0x4400016Du);
  EXPECT_EQ(release.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 952), 1u);
  EXPECT_EQ(spawn_->call(0).args[0], 0x04000069u);
  EXPECT_EQ(spawn_->call(0).args[1], kScene);
  EXPECT_EQ(copy_->call(0).args[0], kObj + 1020);
  EXPECT_EQ(copy_->call(0).args[1], 0x600000u + 580);
  EXPECT_EQ(copy_->call(0).args[2], 0x600000u);
  EXPECT_EQ(variant_->call(0).args[0], 0x5B0000u);
  EXPECT_EQ(variant_->call(0).args[1], 0x31u);
  EXPECT_EQ(mark_->call(0).args[0], kItem);
  EXPECT_EQ(mark_->call(0).args[1], 0x0D000055u);
  EXPECT_EQ(ld8(kObj + 1277), 0);
  EXPECT_EQ(ld16(kObj + 1348), 2u);
  EXPECT_EQ(ld32(kObj + 980), 0x2FFu);
  clear_calls();
  call_this(GameObjectP_Transform, kObj);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(TransformTest, NeedsBothArmingBitsAndAScene) {
  for (int which = 0; which < 3; ++which) {
    SetUp();
    if (which == 0) st8(kObj + 1277, 0xEF);
    if (which == 1) st16(kObj + 1348, 0xFFFE);
    if (which == 2) st32(kObj + 4, 0);
    call_this(GameObjectP_Transform, kObj);
    EXPECT_TRUE(call_log().empty());
    TearDown();
  }
  SetUp();
}

TEST_F(TransformTest, WithoutModelOnlyTheFlagAndNoVariantKey) {
  st32(kScene + 316, 0);
  call_this(GameObjectP_Transform, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flag"}));
  EXPECT_EQ(ld8(kObj + 1277), 0x10);
  st32(kScene + 316, kItem + 4);
  st32(kObj + 1284, 0xFFFFFFFFu);
  spawn_->returns(0);
  clear_calls();
  call_this(GameObjectP_Transform, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flag", "Spawn", "Mark"}));
}

}  // namespace animated_settings_test
