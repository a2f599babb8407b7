/*
 * Drives the shared message handler through each of its twelve bodies, then the screen message
 * forwarder and the type 8 camera step. The fixture writes the jump table with the body addresses,
 * and send() points an ID's byte table entry at the wanted body, so a test picks a body without
 * depending on the title's own mapping. The message, sender and characters are plain guest memory,
 * with fakes at the addresses that get called. AL shows whether a message was handled, and the
 * call records show what it caused.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"

namespace message_handlers_test {

using namespace object_interface_support;

// The body offsets in the order of the table entries 0..11.
constexpr uint32_t kBodies[12] = {0x28, 0x98, 0xC7, 0xF6, 0x13D, 0x15D,
                                  0x17D, 0x1C6, 0x1EF, 0x218, 0x25B, 0x263};
constexpr uint32_t kMsg = 0x530000;
constexpr uint32_t kSender = 0x531000;
constexpr uint32_t kChar = 0x532000, kChar2 = 0x533000;
constexpr uint32_t kVt = 0x5F0000;
// Addresses for the fakes behind virtual slots 120, 126, 127 and 1, in that order.
constexpr uint32_t kS120 = 0x5F1000, kS126 = 0x5F1100, kS127 = 0x5F1200, kClass = 0x5F1300;

// Builds the jump table and one virtual table shared by both characters and the sender. As the
// table is shared, the tests tell the objects apart by the ECX of a call.
class MessageHandlersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // Entry i holds the routine's entry plus kBodies[i], so the handler's subtraction gives the
    // offset back and the position in kBodies is the number passed to send().
    for (uint32_t i = 0; i < 12; ++i) {
      st32(guest_data::GameObject_HandleMessage_JumpTable + 4 * i,
           guest_addr::GameObject_HandleMessage + kBodies[i]);
    }
    // The size must exceed 127, the highest slot filled here.
    std::vector<uint32_t> slots(130, 0);
    slots[1] = kClass;
    slots[120] = kS120;
    slots[126] = kS126;
    slots[127] = kS127;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kChar, kVt);
    put_object(kChar2, kVt);
    put_object(kSender, kVt);
  }
  // Sends an ID that the byte table maps to table entry `entry`.
  uint8_t send(uint32_t id, uint32_t entry) {
    // The ID must lie in 0x1600001F to 0x16000061, or this write falls outside the entries the
    // handler reads. The mapping is rewritten at every send, so the same ID can lead to another
    // body later.
    st8(guest_data::GameObject_HandleMessage_CaseIndex + (id - 0x1600001F), static_cast<uint8_t>(entry));
    st32(kMsg + 12, id);
    EXPECT_EQ(call_this(GameObject_HandleMessage, kObj, kMsg, kSender), 8);
    return c.al();
  }
};

TEST_F(MessageHandlersTest, IdsOutsideTheRangeAreNotHandled) {
  // The first two IDs lie one step outside either end of the range; the others are far from it.
  for (uint32_t id : {0x1600001Eu, 0x16000062u, 0x1700001Fu, 0u}) {
    st32(kMsg + 12, id);
    // All bits are set beforehand, so the zero in AL must come from the routine.
    c.g_eax = 0xFFFFFFFF;
    EXPECT_EQ(call_this(GameObject_HandleMessage, kObj, kMsg, kSender), 8);
    EXPECT_EQ(c.al(), 0u) << std::hex << id;
  }
  EXPECT_TRUE(call_log().empty());
}

TEST_F(MessageHandlersTest, PlainBodies) {
  // These are the first and last IDs of the range, so both ends pass the range test; body 10
  // answers 1 and body 11 answers 0.
  EXPECT_EQ(send(0x1600001F, 10), 1u);
  EXPECT_EQ(send(0x16000061, 11), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(MessageHandlersTest, SmallObjectRecord) {
  constexpr uint32_t kSmall = 0x540000;
  auto& find = fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(kSmall);
  auto& owner = fake(guest_addr::RegisteredObject_GetResourceOwner, "Owner").returns(0);
  auto& set = fake(guest_addr::SmallObject_SetRecordWords, "Set").pops(8);
  // Fills +20 with the key to look up, +24 with the first record word and +28 with the 2 that
  // overrides the kind 7 set below.
  put_words(kMsg + 20, {0x55, 0x66, 2});
  st32(guest_data::LastSpawnedCharacterKind, 7);
  put_words(kSmall + 140, {1, 1});
  st32(kSmall + 200, 9);
  EXPECT_EQ(send(0x16000030, 0), 1u);
  EXPECT_EQ(find.call(0).ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(find.call(0).args[0], 0x55u);
  EXPECT_EQ(find.call(0).args[1], 0u);
  EXPECT_EQ(set.call(0).ecx, kSmall);
  EXPECT_EQ(set.call(0).args[0], 0x66u);
  EXPECT_EQ(set.call(0).args[1], 2u);
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 9u);
  // +28 other than 1 or 2 keeps the default; +144 = 0 leaves the area alone.
  st32(kMsg + 28, 3);
  st32(kSmall + 144, 0);
  st32(guest_data::GameProgressAreaIndex, 0);
  EXPECT_EQ(send(0x16000030, 0), 1u);
  // The 3 at +28 is not accepted, so the last spawned kind 7 is passed instead.
  EXPECT_EQ(set.call(1).args[1], 7u);
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 0u);
  // Neither a small object nor an owner: stops, still handled.
  find.returns(0);
  EXPECT_EQ(send(0x16000030, 0), 1u);
  // The owner is asked only once the lookup has failed. It answers 0 as well, so the record words
  // are not set a third time.
  EXPECT_EQ(owner.call(0).ecx, kObj);
  EXPECT_EQ(set.calls().size(), 2u);
}

TEST_F(MessageHandlersTest, Ramps) {
  constexpr uint32_t kOverlay = 0x540000;
  st32(guest_data::OverlayObjectPtr, kOverlay);
  // The handler reads its 1.0 from guest memory, so the test has to put it there.
  stf32(guest_data::FloatOne, 1.0f);
  auto& set = fake(guest_addr::Ramp_Set, "Set").pops(4);
  auto& directed = fake(guest_addr::Ramp_SetDirected, "Directed").pops(4);
  st16(kMsg + 6, 4);
  EXPECT_EQ(send(0x16000020, 1), 1u);
  EXPECT_EQ(set.call(0).ecx, kOverlay + 624);
  EXPECT_EQ(set.call(0).args[0], bits(0.25f));
  // A value of 0 is not refused: 1 / 0 in floating point gives infinity, and that is what the ramp
  // gets.
  st16(kMsg + 6, 0);
  EXPECT_EQ(send(0x16000021, 2), 1u);
  EXPECT_EQ(directed.call(0).args[0], bits(INFINITY));
}

TEST_F(MessageHandlersTest, CameraShakeUnlessAQuietModelItem) {
  constexpr uint32_t kDesc = 0x540000;
  // The first word of the class descriptor holds the type the handler searches for, so a sender
  // whose slot 1 returns kDesc passes as a model item.
  st32(kDesc, guest_data::ModelItem_TypeDescriptor);
  auto& cls = fake(kClass, "Class").returns(kDesc);
  auto& shake = fake(guest_addr::ShakeCameraAndRumble, "Shake");
  st32(kSender + 272, 3);
  EXPECT_EQ(send(0x16000022, 3), 1u);
  EXPECT_EQ(cls.call(0).ecx, kSender);
  EXPECT_TRUE(shake.calls().empty());
  // Mode 2 is not the quiet mode, so the same sender now causes a shake.
  st32(kSender + 272, 2);
  EXPECT_EQ(send(0x16000022, 3), 1u);
  EXPECT_EQ(shake.call(0).args[0], kMsg);
  cls.returns(0x541000);  // another class
  // Mode 3 alone does not silence the shake; the sender must also be of the model item class.
  st32(kSender + 272, 3);
  EXPECT_EQ(send(0x16000022, 3), 1u);
  EXPECT_EQ(shake.calls().size(), 2u);
}

TEST_F(MessageHandlersTest, CharacterSlots) {
  auto& s120 = fake(kS120, "S120").pops(4);
  auto& s126 = fake(kS126, "S126").pops(4);
  auto& s127 = fake(kS127, "S127").pops(4);
  // Without characters: handled, nothing called.
  for (uint32_t e : {4u, 5u, 6u, 7u}) EXPECT_EQ(send(0x16000023 + e, e), 1u);
  EXPECT_TRUE(call_log().empty());
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::CurrentThirteenModeObject, kChar2);
  EXPECT_EQ(send(0x16000027, 4), 1u);
  EXPECT_EQ(s126.call(0).ecx, kChar);
  EXPECT_EQ(send(0x16000028, 5), 1u);
  EXPECT_EQ(s127.call(0).ecx, kChar);
  st8(kMsg + 20, 0x03);
  EXPECT_EQ(send(0x16000029, 6), 1u);
  // Flags of 3 call slot 120 on both characters, the active one first.
  ASSERT_EQ(s120.calls().size(), 2u);
  EXPECT_EQ(s120.call(0).ecx, kChar);
  EXPECT_EQ(s120.call(0).args[0], 1u);
  EXPECT_EQ(s120.call(1).ecx, kChar2);
  st8(kMsg + 20, 0x01);
  EXPECT_EQ(send(0x16000029, 6), 1u);
  // With bit 1 clear only the active character is called, which brings the total from 2 to 3.
  EXPECT_EQ(s120.calls().size(), 3u);
  // Bit 0 is clear and the others are set: body 7 calls the second character whatever bit 1 says,
  // and passes 0.
  st8(kMsg + 20, 0xFE);
  EXPECT_EQ(send(0x1600002A, 7), 1u);
  EXPECT_EQ(s120.call(3).ecx, kChar2);
  EXPECT_EQ(s120.call(3).args[0], 0u);
}

TEST_F(MessageHandlersTest, CameraType8Words) {
  constexpr uint32_t kCam = 0x540000;
  auto& current = fake(guest_addr::CameraOwner_GetCurrentCamera, "Current").returns(kCam);
  auto& words = fake(guest_addr::CameraType8_SetReleaseOptions, "Words").pops(8);
  put_words(kMsg + 20, {3, 4});
  // A camera of type 7 gets no words, although the message is reported as handled.
  st32(kCam + 988, 7);
  EXPECT_EQ(send(0x1600002B, 8), 1u);
  EXPECT_TRUE(words.calls().empty());
  st32(kCam + 988, 8);
  EXPECT_EQ(send(0x1600002B, 8), 1u);
  EXPECT_EQ(words.call(0).ecx, kCam);
  EXPECT_EQ(words.call(0).args[0], 3u);
  EXPECT_EQ(words.call(0).args[1], 4u);
  // Without a camera the type is not looked at, and the call count stays at 1.
  current.returns(0);
  EXPECT_EQ(send(0x1600002B, 8), 1u);
  EXPECT_EQ(words.calls().size(), 1u);
}

TEST_F(MessageHandlersTest, PackageReferences) {
  auto& acq = fake(guest_addr::AssetRefManager_AcquirePackage, "Acquire").pops(4);
  auto& rel = fake(guest_addr::AssetRefManager_ReleasePackage, "Release").pops(4);
  // Of the seven IDs four pass: the bare class 0x01000000, the class 2 ID and the zero are left
  // out, while 0x81000006 passes because bit 31 is masked off.
  put_words(kMsg + 24, {0x01000005, 0x01000000, 0x02000005, 0, 0x81000006, 0x01000007, 0x01000008});
  st8(kMsg + 20, 0);
  EXPECT_EQ(send(0x1600002C, 9), 1u);
  std::vector<uint32_t> ids;
  for (const FakeCall& k : acq.calls()) ids.push_back(k.args[0]);
  EXPECT_EQ(ids, (std::vector<uint32_t>{0x01000005, 0x81000006, 0x01000007, 0x01000008}));
  EXPECT_EQ(acq.call(0).ecx, guest_data::AssetRefManager);
  st8(kMsg + 20, 1);
  EXPECT_EQ(send(0x1600002C, 9), 1u);
  EXPECT_EQ(rel.calls().size(), 4u);
  // Flags of 5 join release (1) and skip (4). Skip wins, so both counts stay at 4.
  st8(kMsg + 20, 5);
  EXPECT_EQ(send(0x1600002C, 9), 1u);
  EXPECT_EQ(rel.calls().size(), 4u);
  EXPECT_EQ(acq.calls().size(), 4u);
}

TEST_F(MessageHandlersTest, ForwardScreenMessage) {
  constexpr uint32_t kGroup = 0x540000;
  auto& post = fake(guest_addr::ScreenGroup_ShowTextKind3, "Post").pops(16);
  auto& member = fake(guest_addr::ScreenObject_SetUpMember508, "Member").pops(8);
  stf32(guest_data::Float_2F0A9C, 1.0f);
  st32(kMsg + 12, 0x28000010);
  st16(kMsg + 6, 12);
  EXPECT_EQ(call_std(GameObject_ForwardScreenMessage, kMsg, 0u), 8);
  EXPECT_TRUE(call_log().empty());  // no screen group
  st32(guest_data::GameStateInGameScreen, kGroup);
  EXPECT_EQ(call_std(GameObject_ForwardScreenMessage, kMsg, 0u), 8);
  EXPECT_EQ(post.call(0).ecx, kGroup);
  EXPECT_EQ(post.call(0).args[0], 0u);
  EXPECT_EQ(post.call(0).args[1], 0x28000010u);
  // The posted value is the 12 from +6 less the 1.0 stored above.
  EXPECT_EQ(post.call(0).args[2], bits(11.0f));
  EXPECT_EQ(post.call(0).args[3], bits(120.0f));
  st16(kMsg + 6, 3000);
  EXPECT_EQ(call_std(GameObject_ForwardScreenMessage, kMsg, 0u), 8);
  st16(kMsg + 6, 5);
  st32(kMsg + 12, 0x29000010);
  EXPECT_EQ(call_std(GameObject_ForwardScreenMessage, kMsg, 0u), 8);
  // Neither the value 3000, which is the limit itself, nor the class 0x29 message was posted, so
  // the first post is still the only one.
  EXPECT_EQ(post.calls().size(), 1u);
  st32(kMsg + 12, 0x28000049);
  EXPECT_EQ(call_std(GameObject_ForwardScreenMessage, kMsg, 0u), 8);
  ASSERT_EQ(member.calls().size(), 1u);
  EXPECT_EQ(member.call(0).ecx, kGroup);
  EXPECT_EQ(member.call(0).args[0], 0x28000049u);
  // The value arrives as 5.0 and not 4.0, because this path does not subtract the constant.
  EXPECT_EQ(member.call(0).args[1], bits(5.0f));
  EXPECT_EQ(member.call(0).ret, kTestReturn);  // returns straight to the caller
  map(guest_addr::ScreenObject_SetUpMember508, nullptr);  // nothing there: still removes 8
  EXPECT_EQ(call_std(GameObject_ForwardScreenMessage, kMsg, 0u), 8);
}

TEST_F(MessageHandlersTest, Type8CameraStep) {
  constexpr uint32_t kCam = 0x540000, kRec = 0x541000;
  auto& current = fake(guest_addr::CameraOwner_GetCurrentCamera, "Current").returns(kCam);
  auto& step = fake(guest_addr::CameraType8_Release, "Step");
  st32(kCam + 988, 8);
  EXPECT_EQ(call_std(GameObject_RunType8CameraStep, 0u, 0u), 8);
  EXPECT_TRUE(step.calls().empty());  // no camera owner
  // Only tested against zero by the routine, since the camera lookup is a fake here; any nonzero
  // address would do.
  st32(guest_data::CameraOwnerPtr, 0x542000);
  EXPECT_EQ(call_std(GameObject_RunType8CameraStep, 0u, 0u), 8);
  EXPECT_EQ(step.call(0).ecx, kCam);
  // A byte of 2 stops the step before the camera is asked for, so this call adds to neither count.
  st8(kRec + 12, 2);
  EXPECT_EQ(call_std(GameObject_RunType8CameraStep, 0u, kRec), 8);
  st8(kRec + 12, 1);
  EXPECT_EQ(call_std(GameObject_RunType8CameraStep, 0u, kRec), 8);
  EXPECT_EQ(step.calls().size(), 2u);
  st32(kCam + 988, 9);
  EXPECT_EQ(call_std(GameObject_RunType8CameraStep, 0u, 0u), 8);
  EXPECT_EQ(step.calls().size(), 2u);
  // Three of the five calls get as far as the lookup: the one without an owner and the one with
  // byte 2 end earlier, while the type 9 camera is looked up and then left alone.
  EXPECT_EQ(current.calls().size(), 3u);
}

}  // namespace message_handlers_test
