/*
 * Runs the model scene functions on guest memory laid out at fixed addresses, with the engine
 * calls they make replaced by recording fakes. The fixture seeds the float constants and gives the
 * scene, item and parent one shared vtable, so a virtual call can be recognised by the address in
 * its slot. A test fills the fields a function reads, calls it, checks the number of argument
 * bytes popped, and then compares the memory left behind. Where calls matter, their order and
 * arguments are checked as well.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace model_scene_test {

// The regions lie at least 0x1000 bytes apart, so field writes in one do not reach the next while
// offsets stay below that.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kParent = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kParams = 0x531000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kBlock = 0x550000;

class ModelSceneTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The code under test loads these constants from guest memory, so the length check and the
    // reciprocal depend on them being seeded.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    stf32(guest_data::ScreenModel_FullIntensity, 1.0f);
    // Slot i holds 0x600000 + 16 * i, so slot 9 is 0x600090 and slot 67 is 0x600430. A test fakes
    // a virtual method by faking that address; 70 slots cover the highest one used here.
    for (uint32_t i = 0; i < 70; ++i) st32(kVtable + 4 * i, 0x600000 + 16 * i);
    put_object(kScene, kVtable);
    put_object(kItem, kVtable);
    put_object(kParent, kVtable);
    st32(kObj + ScreenModel::kScene, kScene);
  }
};

// Covers a normal direction, a zero direction and a null block. Each call pops 32 bytes, the null
// block included.
TEST_F(ModelSceneTest, SetLightNormalisesTheDirection) {
  EXPECT_EQ(call_std(ObjectParamBlock_SetLight, kBlock, 1u, 0.0f, -3.0f, -2.0f, 0.5f, 0.25f, 1.0f),
            32);
  // Light 1 starts 16 bytes into the block. The length of (0, -3, -2) is the root of 13, so y is
  // -3 / 3.60555 and z is -2 / 3.60555.
  std::vector<float> dir = floats_at(kBlock + 16 + ScreenLights::kDirection, 4);
  EXPECT_EQ(dir[0], 0.0f);
  EXPECT_NEAR(dir[1], -0.83205f, 1e-5);
  EXPECT_NEAR(dir[2], -0.55470f, 1e-5);
  EXPECT_EQ(dir[3], 0.0f);
  EXPECT_EQ(floats_at(kBlock + 16 + ScreenLights::kColour, 4),
            (std::vector<float>{0.5f, 0.25f, 1.0f, 0.0f}));
  // A zero direction stays zero.
  EXPECT_EQ(call_std(ObjectParamBlock_SetLight, kBlock, 0u, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), 32);
  EXPECT_EQ(floats_at(kBlock + ScreenLights::kDirection, 4), (std::vector<float>{0, 0, 0, 0}));
  // No block: nothing.
  EXPECT_EQ(call_std(ObjectParamBlock_SetLight, 0u, 0u, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), 32);
}

TEST_F(ModelSceneTest, SetLightNormalisesThroughTheKeptLength) {
  // The squares, their sum, the length and its reciprocal stay on the x87 stack; only the scaled
  // components are stored. Worked out in python with each product, sum, root and quotient rounded
  // to 53 or 24 bits and the stores to float; rounding any of them to a float at 0x037F moves a
  // component by one float step. (0, -3, -2) is the direction of the default light.
  struct Case {
    // Bits 8 and 9 of the x87 control word select the precision; 0x007F clears both, which means
    // 24 bits.
    uint16_t cw;
    float x, y, z;
    // Expected direction as raw float bits, with w last, so that a difference of one float step is
    // caught.
    std::vector<uint32_t> dir;
  };
  // The first two rows share an input and differ only in the last bit of z, 0x3F0409A0 against
  // 0x3F04099F, which shows that the precision setting is honoured. The default direction gives
  // the same bits in both modes.
  const Case cases[] = {
      {0x037F, -0x1.4322aap+0f, 0x1.98bdb4p+0f, 0x1.39ae84p+0f, {0xBF080455u, 0x3F2C0D00u, 0x3F0409A0u, 0}},
      {0x007F, -0x1.4322aap+0f, 0x1.98bdb4p+0f, 0x1.39ae84p+0f, {0xBF080455u, 0x3F2C0D00u, 0x3F04099Fu, 0}},
      {0x037F, 0.0f, -3.0f, -2.0f, {0, 0xBF550140u, 0xBF0E00D5u, 0}},
      {0x007F, 0.0f, -3.0f, -2.0f, {0, 0xBF550140u, 0xBF0E00D5u, 0}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Uses light 2, so the result is read 32 bytes into the block.
    EXPECT_EQ(call_std(ObjectParamBlock_SetLight, kBlock, 2u, k.x, k.y, k.z, 0.5f, 0.25f, 1.0f), 32);
    EXPECT_EQ(words_at(kBlock + 32 + ScreenLights::kDirection, 4), k.dir) << std::hex << k.cw << " " << k.x;
  }
}

// Starts with two scene flags already set to show that turning lighting on keeps them: 0x03
// becomes 0x43.
TEST_F(ModelSceneTest, SetUpLightsLinksTheBlockAndTheScene) {
  st16(kScene + ScreenScene::kFlags, 0x3);
  EXPECT_EQ(call_this(ScreenObject_SetUpLights, kObj), 0);
  uint32_t block = kObj + ScreenLights::kBlock;
  EXPECT_NEAR(ldf32(block + ScreenLights::kDirection + 4), -0.83205f, 1e-5);
  EXPECT_EQ(floats_at(block + ScreenLights::kColour, 3), (std::vector<float>{1, 1, 1}));
  // Sixteen bytes further on is the colour of light 1, which the set-up leaves black.
  EXPECT_EQ(floats_at(block + ScreenLights::kColour + 16, 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(floats_at(block + ScreenLights::kAmbient, 4), (std::vector<float>{0.75f, 0.75f, 0.75f, 0}));
  EXPECT_EQ(ld32(kScene + ScreenScene::kLightDirections), block + ScreenLights::kDirection);
  EXPECT_EQ(ld16(kScene + ScreenScene::kFlags), 0x43u);
  EXPECT_EQ(ld32(block + ScreenLights::kSceneCopy), kScene);
  EXPECT_EQ(ld32(kScene + ScreenScene::kLightBlock), block);
}

// First a record of kind 0, which must return 0 without creating anything, then a full attach with
// the sub-object and the lights both enabled.
TEST_F(ModelSceneTest, AttachItemCreatesAndAttaches) {
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kItem);
  auto& rate = fake(guest_addr::RateNode_SetRate, "SetRate").pops(4);
  auto& dirty = fake(guest_addr::Object_MarkDirty15, "Dirty").pops(4);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  st32(kRecord + ScreenModelItem::kRecordKind, 0);
  EXPECT_EQ(call_this(ScreenObject_AttachItem, kObj, kRecord, 0x05000001u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(create.count(), 0u);

  st32(kRecord + ScreenModelItem::kRecordKind, 1);
  st8(kItem + ScreenModelItem::kFlags124, 0xFF);
  st32(kItem + ScreenModelItem::kDirtyTarget, 0x777);
  // Three consecutive words from the sub id on: an id whose top byte is 0x03, a filler, and the
  // argument 9 that the dirty call must receive.
  put_words(kObj + ScreenModel::kSubId, {0x03000002, 0, 9});
  // This is the bit that asks for the lights; the light block check at the end of the test depends
  // on it.
  st32(kObj + ScreenRecord::kScreenFlags, 0x1000);
  EXPECT_EQ(call_this(ScreenObject_AttachItem, kObj, kRecord, 0x05000001u), 8);
  EXPECT_EQ(c.g_eax, kItem);
  // The lights are set up by the real function, so they leave no entry between Dirty and Attach.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "SetRate", "Dirty", "Attach"}));
  EXPECT_EQ(create.call(0).args[0], kRecord);
  EXPECT_EQ(create.call(0).args[1], 0x05000001u);
  EXPECT_EQ(rate.call(0).arg_f32(0), 60.0f);
  // Starting from 0xFF shows that only bit 0 is cleared.
  EXPECT_EQ(ld8(kItem + ScreenModelItem::kFlags124), 0xFEu);
  EXPECT_EQ(dirty.call(0).ecx, 0x777u);
  EXPECT_EQ(dirty.call(0).args[0], 9u);
  EXPECT_EQ(attach.call(0).ecx, kScene);
  EXPECT_EQ(attach.call(0).args[0], kItem);
  EXPECT_EQ(ld32(kScene + ScreenScene::kLightBlock), kObj + ScreenLights::kBlock);
}

// A failed lookup must stop before creation. In the second half the lookup succeeds but creation
// returns 0, so the rate and attach calls, which have no fakes here, must not be reached.
TEST_F(ModelSceneTest, AttachByKeyNeedsARecord) {
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(0);
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);
  EXPECT_EQ(call_this(ScreenObject_AttachByKey, kObj, 0x61000001u, 2u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(create.count(), 0u);
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
  st32(kRecord + ScreenModelItem::kRecordKind, 1);
  EXPECT_EQ(call_this(ScreenObject_AttachByKey, kObj, 0x61000001u, 2u), 8);
  ASSERT_EQ(create.count(), 1u);
  EXPECT_EQ(create.call(0).args[0], kRecord);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ModelSceneTest, DrawModelPushesTheTintAndBlinks) {
  // One tint with the screen flags and counter that control the blink; f is indexed by channel,
  // not by colour slot.
  struct Case {
    float f[4];
    uint32_t flags, counter;
    uint8_t want_flags;
    bool draws;
  };
  // The rows are: all full; one colour channel low, giving 0x04; alpha low, giving 0x02, with a
  // blink whose counter bit 0x08 is set; and both low, giving 0x06, with that bit clear so nothing
  // is drawn.
  const Case cases[] = {
      {{1, 1, 1, 1}, 0, 0, 0x00, true},
      {{1, 0.5f, 1, 1}, 0, 0, 0x04, true},
      {{1, 1, 1, 0.5f}, 0x02, 0x08, 0x02, true},
      {{0.5f, 1, 1, 0.5f}, 0x02, 0x00, 0x06, false},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Both flag bits start opposite to the expected value, so each row proves that a bit is really
    // set or cleared. A row wanting 0x04 starts at 0x02.
    st8(kScene + ScreenScene::kFlags, 0x06 ^ k.want_flags);
    st32(kObj + ScreenRecord::kScreenFlags, k.flags);
    st32(kObj + ScreenRecord::kCounter, k.counter);
    std::vector<uint32_t> channels;
    // Pushes the factor on the x87 stack, where the caller pops it, and notes which channel was
    // asked for.
    fake(guest_addr::TintRamp_GetFactor, "Factor").pops(4).does(
        [&](GuestContext& g, const FakeCall& f) {
          channels.push_back(f.args[0]);
          g.fpush(k.f[f.args[0]]);
        });
    auto& draw = fake(0x600090, "Draw").pops(8);
    EXPECT_EQ(call_this(ScreenObject_DrawModel, kObj), 0);
    EXPECT_EQ(ld8(kScene + ScreenScene::kFlags), k.want_flags);
    // Channels 1 and 2 change places in the scene colour, and this is checked for the row that
    // does not draw as well.
    EXPECT_EQ(floats_at(kScene + ScreenScene::kColour, 4),
              (std::vector<float>{k.f[0], k.f[2], k.f[1], k.f[3]}));
    EXPECT_EQ(channels.back(), 3u);
    EXPECT_EQ(draw.count(), k.draws ? 1u : 0u);
    if (k.draws) {
      EXPECT_EQ(draw.call(0).args[0], kObj + ScreenModel::kModelMatrix);
      EXPECT_EQ(draw.call(0).args[1], kScene + ScreenScene::kColour);
    }
  }
}

// The first half takes every optional step: parent, blink and both sequences. The second half
// takes none of them and goes through the dimmed entry point.
TEST_F(ModelSceneTest, PrepareItemFillsTheItemAndNotifiesTheParent) {
  // Linked under a parent.
  uint32_t head = kParent + ScreenRecord::kChildList;
  // The parent is found through links: the object's sibling list points at the list head, the head
  // at the parent's self reference, and that at the parent.
  st32(kObj + ScreenRecord::kSiblingList, head);
  st32(head + ScreenListLink::kHeadOwnerRef, kParent + ScreenRecord::kSelfRef);
  st32(kParent + ScreenRecord::kSelfRef, kParent);
  put_words(kParams, {1, 2, 3, 4});
  stf32(kObj + ScreenModel::kItemWeight, 0.5f);
  st32(kObj + ScreenModel::kItemMode, 4);
  // The high bit is set so that a sign extension would show up as 0xFFFFFFFE in the variant call.
  st16(kObj + ScreenModel::kItemVariant, 0xFFFE);
  // Flag 0x02 together with counter bit 0x10 turns on the colour blink.
  st32(kObj + ScreenRecord::kScreenFlags, 0x02);
  st32(kObj + ScreenRecord::kCounter, 0x10);
  // Slot 30 of the shared vtable; the variant and finish calls below are slots 66 and 67.
  auto& notify = fake(0x6001E0, "Notify").pops(20);
  fake(guest_addr::TintRamp_ModulateColour, "Modulate").pops(8).does(
      [](GuestContext& g, const FakeCall& f) {
        // The first argument is the address of the caller's local word, from which the item's
        // colour is then copied.
        st32(f.args[0], 0x11223344);
        g.g_eax = f.args[0];
      });
  auto& variant = fake(0x600420, "Variant").pops(4);
  auto& seq_a = fake(guest_addr::TextRenderer_PrintBlock, "SeqA").pops(4);
  auto& seq_b = fake(guest_addr::TextRenderer_PrintBlockAlt, "SeqB").pops(4);
  fake(0x600430, "Finish");
  EXPECT_EQ(call_this(ScreenObject_PrepareItem, kObj, kItem, 0xAu, 0xBu, kParams, 0x80402010u), 20);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Notify", "Modulate", "Variant", "SeqA", "SeqB",
                                                  "Finish"}));
  // The parent must see the colour as passed in, although the item ends up with the modulated
  // 0x11223344.
  const uint32_t want[] = {kObj, kItem, 0xA, 0xB, 0x80402010u};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(notify.call(0).args[i], want[i]);
  EXPECT_EQ(ld32(kItem + ScreenModelItem::kColour), 0x11223344u);
  EXPECT_EQ(ldf32(kItem + ScreenModelItem::kWeight), 0.5f);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kItem + ScreenModelItem::kParams + 4 * i), i + 1);
  EXPECT_EQ(ld32(kItem + ScreenModelItem::kMode), 4u);
  EXPECT_EQ(variant.call(0).args[0], 0xFFFEu);
  EXPECT_EQ(seq_a.call(0).ecx, kItem);
  EXPECT_EQ(seq_a.call(0).args[0], 0xAu);
  EXPECT_EQ(seq_b.call(0).args[0], 0xBu);

  // Unlinked, no blink, no sequences; the dimmed variant halves channels 0 to 2.
  clear_calls();
  // Without a sibling list there is no parent, so Notify has to be missing from the log.
  st32(kObj + ScreenRecord::kSiblingList, 0);
  st32(kObj + ScreenRecord::kScreenFlags, 0);
  st8(kObj + ScreenModelItem::kDimmedByte, 1);
  EXPECT_EQ(call_this(ScreenItem_PrepareItemDimmed, kObj, kItem, 0u, 0u, kParams, 0x99204080u), 20);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Variant", "Finish"}));
  // Bytes 0x80, 0x40 and 0x20 are halved to 0x40, 0x20 and 0x10, and the top byte 0x99 stays.
  EXPECT_EQ(ld32(kItem + ScreenModelItem::kColour), 0x99102040u);
  // With the bit clear the same entry point passes the colour through unchanged.
  st8(kObj + ScreenModelItem::kDimmedByte, 0);
  EXPECT_EQ(call_this(ScreenItem_PrepareItemDimmed, kObj, kItem, 0u, 0u, kParams, 0x99204080u), 20);
  EXPECT_EQ(ld32(kItem + ScreenModelItem::kColour), 0x99204080u);
}

}  // namespace model_scene_test
