/*
 * Runs the volume trigger's guest routines one at a time in emulated memory, with the routines
 * they call replaced by fakes that record their arguments, and then checks registers, object words
 * and call order. The first tests cover the resource node that holds the shape record; the rest
 * follow a trigger from construction through set-up, stepping and shutdown. Set-up turns the scene
 * object's position and angles plus the node's shape record into the volume, and a step tests the
 * character's position against it. The flag word at +956 links the methods, since finishing,
 * suspending, commands, set-up and entry all read or write it. Float results are compared bit for
 * bit under two x87 control words wherever rounding matters.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace volume_trigger_test {

// Each block gets its own address range, wide enough that offsets such as kObj + 1144 or kNode +
// 244 never run into the next block. kNodeVt sits 0x1000 above the node, well past its 248 bytes.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kNodeVt = 0x531000;
constexpr uint32_t kMember = 0x540000;
constexpr uint32_t kItem = 0x550000;
constexpr uint32_t kCharScene = 0x560000;

// Needs no set-up of its own: the node tests pass kNode directly as the object and write the few
// words each case reads.
class VolumeNodeTest : public GuestTest {};

// A failed allocation must give 0 and run no constructor step; a good one must run the steps in a
// fixed order, with the node's own vtable written last.
TEST_F(VolumeNodeTest, CreateBuildsTheNodeInOrder) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  std::vector<uint32_t> vt_seen;
  // The query lies 28 bytes into the node, so ecx - 28 is the node's start. Reading its first word
  // during the call shows which vtable was in place at that moment, which the final state can't
  // show.
  fake(guest_addr::ModelQuery_Construct, "ModelQuery").does([&](GuestContext&, const FakeCall& k) {
    vt_seen.push_back(ld32(k.ecx - 28));
  });
  fake(guest_addr::ResourceNode_Init, "Init").does([&](GuestContext&, const FakeCall& k) { vt_seen.push_back(ld32(k.ecx)); });
  EXPECT_EQ(call_std(VolumeResourceNode_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(vt_seen.empty());
  alloc.returns(kNode);
  // The 0xCD fill makes the later zero checks at +144, +152 and +156 meaningful: fresh zeroed
  // memory would pass even if creation never wrote them.
  guest_fill(kNode, 0xCD, 248);
  call_std(VolumeResourceNode_Create);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(alloc.call(1).args[0], 248u);
  // The log holds both attempts: the first MemAlloc returned 0 and stopped there, so only the
  // second is followed by the query and the node initialiser.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "MemAlloc", "ModelQuery", "Init"}));
  // The base vtable is seen in both steps, and the derived one only afterwards. Code run by the
  // initialiser through the vtable would therefore reach the base methods.
  EXPECT_EQ(vt_seen, (std::vector<uint32_t>{guest_data::ResourceNode_vtable, guest_data::ResourceNode_vtable}));
  EXPECT_EQ(ld32(kNode), guest_data::VolumeResourceNode_vtable);
  EXPECT_EQ(ld32(kNode + 144), 0u);
  EXPECT_EQ(ld32(kNode + 152), 0u);
  EXPECT_EQ(ld16(kNode + 156), 0u);
}

// The description's flag 0x8000000 decides between two paths: without it the 48-byte shape is
// zeroed and the cursor stays put; with it one index word is consumed and the record it selects is
// copied.
TEST_F(VolumeNodeTest, LoadRecordCopiesOrClears) {
  constexpr uint32_t kCursor = 0x570000, kDesc = 0x571000, kRoot = 0x580000;
  auto& hook = fake(guest_addr::EmptyFunction, "Empty");
  guest_fill(kNode + 200, 0x11, 48);
  st32(kDesc + 4, 0);
  // The cursor points at a record index, not at record data. With index 1 the source is the second
  // record, 48 bytes into the array, so a loader that ignored the index would read zeros.
  st32(kCursor, 1);
  // The value compared with 12 is the count of stack bytes the callee removes, here three
  // arguments of four bytes. The routine's own result is in g_eax.
  EXPECT_EQ(call_this(VolumeResourceNode_LoadRecord, kNode, kCursor, kDesc, kRoot), 12);
  EXPECT_EQ(c.g_eax, kCursor);
  for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(ld32(kNode + 200 + 4 * k), 0u);
  EXPECT_TRUE(hook.calls().empty());
  // Root +88 -> header at root + 88 + 0x100; header +16 -> array at header + 16 + 0x20.
  st32(kDesc + 4, 0x8000000);
  st32(kRoot + 88, 0x100);
  // Each offset counts from the address of the word that holds it, not from the start of its
  // structure. Here the header is at 0x580158, the array at 0x580188 and record 1 at 0x5801B8.
  uint32_t header = kRoot + 88 + 0x100;
  st32(header + 16, 0x20);
  uint32_t record = header + 16 + 0x20 + 48;
  st32(record, 0x12345678);
  st16(record + 4, 0xBEEF);
  st8(record + 6, 3);
  st8(record + 7, 9);
  for (uint32_t k = 0; k < 10; ++k) st32(record + 8 + 4 * k, 100 + k);
  EXPECT_EQ(call_this(VolumeResourceNode_LoadRecord, kNode, kCursor, kDesc, kRoot), 12);
  // One 4-byte index was read, so the returned cursor moves by 4; in the flagless case above it
  // comes back unchanged.
  EXPECT_EQ(c.g_eax, kCursor + 4);
  EXPECT_EQ(std::vector<uint32_t>(hook.call(0).args, hook.call(0).args + 3),
            (std::vector<uint32_t>{0, guest_data::VolumeResourceNode_LoadTraceArg, 1}));
  EXPECT_EQ(ld32(kNode + 200), 0x12345678u);
  EXPECT_EQ(ld16(kNode + 204), 0xBEEFu);
  EXPECT_EQ(ld8(kNode + 206), 3u);
  EXPECT_EQ(ld8(kNode + 207), 9u);
  // The last of the ten tail words: 200 + 8 + 4 × 9 = 244, holding 100 + 9. Checking it shows the
  // copy reaches the end of the 48 bytes.
  EXPECT_EQ(ld32(kNode + 244), 109u);
  EXPECT_EQ(call_this(VolumeShapeRecord_Copy, kNode + 200, record), 4);
  EXPECT_EQ(c.g_eax, kNode + 200);
}

// Wires up the pointers the trigger follows: vtable at +0, scene object at +4, resource node at
// +16, and the node's own vtable. Virtual slots stay empty until a test fills the ones its method
// calls.
class VolumeTriggerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    st32(kNode, kNodeVt);
    // The guest code loads its float constants from data memory, so they have to be written here;
    // left at zero, the hundredfold distance and the half-turn yaw would come out wrong.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::FloatPi, 3.1415927f);
  }
};

TEST_F(VolumeTriggerTest, ConstructCreateAndDestruct) {
  auto& ctor = fake(guest_addr::GameObject_Construct, "Ctor");
  // Covers everything from the flag word to the end of the object. The base constructor is a fake
  // that writes nothing, so each zero found below came from the trigger's constructor.
  guest_fill(kObj + 956, 0xEE, 1160 - 956);
  EXPECT_EQ(call_this(VolumeTriggerObject_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ctor.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::VolumeTriggerObject_vtable);
  for (uint32_t off : {956u, 1020u, 1024u, 1028u, 1032u, 1040u}) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  EXPECT_EQ(ld8(kObj + 1044), 0u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1036), 10000.0f);
  // The volume is left untouched by construction and keeps the fill pattern. It holds nothing
  // usable until set-up has built it.
  EXPECT_EQ(ld32(kObj + 1048), 0xEEEEEEEEu);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(VolumeTriggerObject_Create);
  EXPECT_EQ(c.g_eax, 0u);
  alloc.returns(kObj);
  // The word at the fs base heads the exception handler chain in 32-bit Windows code. Creation and
  // destruction may link a frame into it but must put the old value back.
  uint32_t fs0 = ld32(c.g_fs_base);
  call_std(VolumeTriggerObject_Create);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.call(1).args[0], 1160u);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  auto& release = fake(guest_addr::GameObject_DeleteScreenCounter, "Release");
  auto& base = fake(guest_addr::GameObject_Destruct, "Destruct");
  // Drops the calls made by construction, so the two checks at the end count only what the
  // destructor did.
  clear_calls();
  expect_deleting_dtor(VolumeTriggerObject_DeletingDestruct, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::VolumeTriggerObject_vtable);
  });
  EXPECT_FALSE(release.calls().empty());
  EXPECT_FALSE(base.calls().empty());
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
}

// The node's state 3 is not passed on at once when a script member exists: event 0x103 is started
// first, and the answer stays 4 until that event has finished.
TEST_F(VolumeTriggerTest, ReadyQueryReportsTheEventOnce) {
  auto& state = fake(0x600000, "State").returns(3);
  st32(kNodeVt + 4 * 15, 0x600000);
  auto& start = fake(guest_addr::ScriptMachine_StartEvent, "StartEvent").pops(4);
  auto& running = fake(guest_addr::ScriptMachine_IsEventRunning, "IsRunning").pops(4).returns(1);
  // No member: 3.
  EXPECT_EQ(call_this(VolumeTriggerObject_QueryReadyState, kObj), 0);
  EXPECT_EQ(c.g_eax, 3u);
  // With a member at +860 the first query starts the event and sets the byte at +1044. That byte
  // keeps later queries from starting it again, which is why one start is counted after three
  // queries.
  st32(kObj + 860, kMember);
  call_this(VolumeTriggerObject_QueryReadyState, kObj);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(start.call(0).ecx, kMember);
  EXPECT_EQ(start.call(0).args[0], 0x103u);
  EXPECT_EQ(ld8(kObj + 1044), 1u);
  call_this(VolumeTriggerObject_QueryReadyState, kObj);
  EXPECT_EQ(c.g_eax, 4u);
  running.returns(0);
  call_this(VolumeTriggerObject_QueryReadyState, kObj);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_EQ(start.calls().size(), 1u);
  // Forced ready.
  st32(kObj + 956, 4);
  call_this(VolumeTriggerObject_QueryReadyState, kObj);
  EXPECT_EQ(c.g_eax, 4u);
  // Other states pass through.
  state.returns(1);
  // Flag 0x04 is still set, yet the answer is 1: the flag matters only once the node itself
  // reports 3.
  call_this(VolumeTriggerObject_QueryReadyState, kObj);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(VolumeTriggerTest, SmallMethods) {
  auto& counter = fake(guest_addr::GameObject_SetScreenCounterValue, "CounterValue").pops(4);
  // Bits 0x80 and 0x02 are there to prove that finishing leaves unrelated flags alone: 0x86 loses
  // 0x04 and gains 0x01, giving 0x83.
  st32(kObj + 956, 0x86);
  call_this(VolumeTriggerObject_Finish, kObj);
  EXPECT_EQ(ld32(kObj + 956), 0x83u);
  EXPECT_EQ(counter.call(0).args[0], 0xFFFFFFF7u);
  // Suspending also clears the forced-ready bit, so 0x4 becomes 0x8 rather than 0xC.
  st32(kObj + 956, 0x4);
  call_this(VolumeTriggerObject_Suspend, kObj);
  EXPECT_EQ(ld32(kObj + 956), 0x8u);
  // Commands 1 and 0; others to the base handler with the same stack.
  EXPECT_EQ(call_this(VolumeTriggerObject_HandleCommand, kObj, 1u), 4);
  EXPECT_EQ(ld32(kObj + 956), 0xCu);
  call_this(VolumeTriggerObject_HandleCommand, kObj, 0u);
  EXPECT_EQ(ld32(kObj + 956), 0x8u);
  auto& base = fake(guest_addr::GameObject_HandleScriptEvent, "Base").pops(4);
  EXPECT_EQ(call_this(VolumeTriggerObject_HandleCommand, kObj, 2u), 4);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(base.call(0).args[0], 2u);
  EXPECT_EQ(ld32(kObj + 956), 0x8u);
  map(guest_addr::GameObject_HandleScriptEvent, nullptr);  // nothing there: still removes 4
  EXPECT_EQ(call_this(VolumeTriggerObject_HandleCommand, kObj, 2u), 4);
  // The scaled distance through the conversion.
  auto& ftol = fake(guest_addr::Crt_ftol, "ftol").does([](GuestContext& g, const FakeCall&) {
    g.g_eax = static_cast<uint32_t>(static_cast<int64_t>(g.fpop()));
    g.g_edx = 0;
  });
  stf32(kObj + 1036, 2.5f);
  EXPECT_EQ(call_this(VolumeTriggerObject_GetScaledDistance, kObj), 0);
  EXPECT_EQ(c.g_eax, 250u);
  EXPECT_EQ(ftol.calls().size(), 1u);
  // Model play and stop.
  auto& mode = fake(guest_addr::ModelItem_SetMode, "SetMode").pops(4);
  // Without a model item at +1040 the call must do nothing; afterwards play sends mode 1 and stop
  // sends mode 0.
  call_this(VolumeTriggerObject_PlayModel, kObj);
  EXPECT_TRUE(mode.calls().empty());
  st32(kObj + 1040, kItem);
  call_this(VolumeTriggerObject_PlayModel, kObj);
  call_this(VolumeTriggerObject_StopModel, kObj);
  EXPECT_EQ(mode.call(0).args[0], 1u);
  EXPECT_EQ(mode.call(1).args[0], 0u);
}

// An id is accepted only with 0x28 in its top byte, and it is stored only when an in-game screen
// exists to take the request.
TEST_F(VolumeTriggerTest, ScreenIdOnlyOfItsClass) {
  constexpr uint32_t kScreen = 0x590000;
  auto& req = fake(guest_addr::ScreenObject_Member396Request, "Request").pops(8);
  st32(guest_data::GameStateInGameScreen, kScreen);
  EXPECT_EQ(call_this(VolumeTriggerObject_SetScreenId, kObj, 0x27000001u), 4);
  EXPECT_TRUE(req.calls().empty());
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  call_this(VolumeTriggerObject_SetScreenId, kObj, 0x28000005u);
  EXPECT_EQ(req.call(0).ecx, kScreen);
  EXPECT_EQ(req.call(0).args[0], 0x28000005u);
  EXPECT_EQ(req.call(0).args[1], bits(3000.0f));
  EXPECT_EQ(ld32(kObj + 1032), 0x28000005u);
  st32(guest_data::GameStateInGameScreen, 0);
  // The id has the right class but there is no screen, so the earlier 0x28000005 stays. Shutdown
  // later passes the stored word on, so it must name a screen that was really requested.
  call_this(VolumeTriggerObject_SetScreenId, kObj, 0x28000006u);
  EXPECT_EQ(ld32(kObj + 1032), 0x28000005u);
}

// The first call looks up the record by the key at +1020, creates the item with the id at +1024,
// attaches it to the scene object and sets mode 0. Later calls find the item at +1040 and only set
// mode 2.
TEST_F(VolumeTriggerTest, ShowModelCreatesOnceThenReplays) {
  constexpr uint32_t kRecord = 0x5A0000;
  st32(kObj + 1020, 0x01000123);
  st32(kObj + 1024, 0x02000456);
  // The word at +36 of the record has to be non-zero for an item to be created; the last case
  // clears it and the work ends after the lookup.
  st32(kRecord + 36, 1);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kItem);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  auto& mode = fake(guest_addr::ModelItem_SetMode, "SetMode").pops(4);
  call_this(VolumeTriggerObject_ShowModel, kObj);
  EXPECT_EQ(find.call(0).args[0], 0x01000123u);
  EXPECT_EQ(create.call(0).args[0], kRecord);
  EXPECT_EQ(create.call(0).args[1], 0x02000456u);
  EXPECT_EQ(ld32(kObj + 1040), kItem);
  EXPECT_EQ(attach.call(0).ecx, kScene);
  EXPECT_EQ(mode.call(0).args[0], 0u);
  EXPECT_EQ(ld8(kItem + 124), 19u);
  clear_calls();
  call_this(VolumeTriggerObject_ShowModel, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetMode"}));
  EXPECT_EQ(mode.call(0).args[0], 2u);
  // A record without data makes nothing.
  st32(kObj + 1040, 0);
  st32(kRecord + 36, 0);
  clear_calls();
  call_this(VolumeTriggerObject_ShowModel, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find"}));
}

// Shutdown marks the model item, forgets it, calls virtual slot 117 and passes the stored screen
// id on, then returns 2.
TEST_F(VolumeTriggerTest, ShutdownAndRelease) {
  auto& hook = fake(0x600000, "Slot117");
  st32(kVt + 4 * 117, 0x600000);
  auto& screen = fake(guest_addr::ScriptCmd_StepScreenIfWord456, "StepScreen").pops(4);
  st32(kObj + 1040, kItem);
  // Bit 0x01 is set beforehand to show that 0x10 is added to the flags and does not replace them:
  // 0x01 becomes 0x11.
  st8(kItem + 16, 1);
  st32(kObj + 1032, 0x28000009);
  EXPECT_EQ(call_this(VolumeTriggerObject_Shutdown, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld8(kItem + 16), 0x11u);
  EXPECT_EQ(ld32(kObj + 1040), 0u);
  EXPECT_EQ(hook.calls().size(), 1u);
  EXPECT_EQ(screen.call(0).args[0], 0x28000009u);
  // The pointer is already cleared, so a second release has no item to work on and leaves the
  // flags as they were.
  call_this(VolumeTriggerObject_ReleaseModel, kObj);
  EXPECT_EQ(ld8(kItem + 16), 0x11u);
}

// Set-up copies the node's words, creates the model if asked, and then builds a matrix from the
// scene object's transform to place the shape record in the world.
TEST_F(VolumeTriggerTest, SetupBuildsTheVolume) {
  auto& ctx = fake(guest_addr::GameObject_CreateScriptContext, "Context").returns(1);
  auto& model = fake(guest_addr::Object_CreateModelFromMember16, "Model");
  std::vector<float> m;
  // The matrix is copied out while the call is running, because it is an argument buffer that need
  // not survive the call.
  auto& rel = fake(guest_addr::TransformRecord_SetRelative, "SetRelative").pops(12).does(
      [&](GuestContext&, const FakeCall& k) { m = floats_at(k.args[2], 16); });
  fake(guest_addr::Quat_Inverse, "Normalise").pops(4);
  // The filler value 5 makes the order visible: the last matrix row must read (0, 0, 0, 1)
  // afterwards, so set-up writes it after this conversion, while the first element keeps its 5.
  fake(guest_addr::QuatToMatrix, "QuatToMatrix").pops(4).does([](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, 5.0f);
  });
  auto& s37 = fake(0x600000, "Slot37").pops(8);
  st32(kVt + 4 * 37, 0x600000);
  // This flag makes set-up build the volume and set bit 0x02 of the trigger's flags, which is the
  // bit a step needs before it tests the character.
  st32(kNode + 32, 0x8000000);
  // Three words from +36: the flags, with bit 0 asking for the model, then the key and id that
  // set-up copies to +1020 and +1024.
  put_words(kNode + 36, {1, 0x01000777, 0x02000888});
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  // The angles are radians in x, y, z order, so the quarter turn is about the vertical axis.
  put_floats(kScene + 216, {0.0f, static_cast<float>(std::numbers::pi / 2), 0.0f, 0.0f});
  EXPECT_EQ(call_this(VolumeTriggerObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1020), 0x01000777u);
  EXPECT_EQ(ld32(kObj + 1024), 0x02000888u);
  EXPECT_EQ(ld32(kObj + 1028), 1u);
  EXPECT_EQ(model.calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(rel.call(0).ecx, kObj + 1048);
  EXPECT_EQ(rel.call(0).args[0], kNode + 200);
  // Yaw a quarter turn: row 0 (0, 0, -1), row 2 (1, 0, 0), the translation the position.
  ASSERT_EQ(m.size(), 16u);
  EXPECT_NEAR(m[0], 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(m[2], -1.0f);
  EXPECT_FLOAT_EQ(m[8], 1.0f);
  EXPECT_FLOAT_EQ(m[5], 1.0f);
  EXPECT_EQ(std::vector<float>(m.begin() + 12, m.end()), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  // 1144 is 1096 + 48, the fourth row of the volume's matrix.
  EXPECT_EQ(floats_at(kObj + 1144, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_FLOAT_EQ(ldf32(kObj + 1096), 5.0f);
  EXPECT_EQ(s37.call(0).args[0], 0u);
  // No member: -1 at once.
  ctx.returns(0);
  clear_calls();
  // Without a script context set-up stops before any other recorded call, so neither the model nor
  // the volume is built.
  call_this(VolumeTriggerObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Context"}));
}

// The sines and cosines of the volume's matrix are used as the x87 leaves them and each product is
// stored as a float: with the angles (0.26, -0.3, 0.17) the first three rows are as below at both
// control words (with the sines rounded to floats first, elements 0, 1, 2, 5 and 7 come out one
// unit off). Worked out with exact fractions from the double sines and cosines, each product
// rounded to 53 or 24 bits and then to float, each sum to 53 or 24 bits.
TEST_F(VolumeTriggerTest, SetupMatrixFromUnroundedSines) {
  fake(guest_addr::GameObject_CreateScriptContext, "Context").returns(1);
  std::vector<uint32_t> m;
  fake(guest_addr::TransformRecord_SetRelative, "SetRelative").pops(12).does([&](GuestContext&, const FakeCall& k) {
    m.clear();
    for (uint32_t i = 0; i < 11; ++i) {
      // Skips the fourth column, leaving the nine rotation elements 0, 1, 2, 4, 5, 6, 8, 9 and 10
      // in the order of the expected list.
      if (i % 4 != 3) m.push_back(ld32(k.args[2] + 4 * i));
    }
  });
  fake(guest_addr::Quat_Inverse, "Normalise").pops(4);
  fake(guest_addr::QuatToMatrix, "QuatToMatrix").pops(4);
  fake(0x600000, "Slot37").pops(8);
  st32(kVt + 4 * 37, 0x600000);
  st32(kNode + 32, 0x8000000);
  put_floats(kScene + 216, {0.26f, -0.3f, 0.17f, 0.0f});
  const std::vector<uint32_t> rows = {0x3F710A69u, 0x3DB57DC4u, 0x3EA661BDu, 0xBE25814Eu, 0x3F771EB7u,
                                      0x3E51FACAu, 0xBE974E6Du, 0xBE7B7E27u, 0x3F6C58A5u};
  // 0x007F selects 24-bit steps in the x87, 0x037F wider ones. Both must give the same nine floats
  // here, unlike the distance and yaw tests, where the last bit changes.
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    call_this(VolumeTriggerObject_Setup, kObj);
    EXPECT_EQ(m, rows) << std::hex << cw;
  }
}

TEST_F(VolumeTriggerTest, ScaledDistanceTruncatesTheUnstoredProduct) {
  // 0.13f × 100 = 12.9999995... with 53-bit steps (12 after truncation); with 24-bit steps the
  // product rounds to 13 (exact fractions).
  fake(guest_addr::Crt_ftol, "ftol").does([](GuestContext& g, const FakeCall&) {
    g.g_eax = static_cast<uint32_t>(static_cast<int64_t>(g.fpop()));
    g.g_edx = 0;
  });
  stf32(kObj + 1036, 0.13f);
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 12}, {0x007F, 13}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(VolumeTriggerObject_GetScaledDistance, kObj), 0);
    EXPECT_EQ(c.g_eax, want) << std::hex << cw;
  }
}

TEST_F(VolumeTriggerTest, StepDistanceFromTheKeptSquares) {
  // √((x - cx)² + (z - cz)²) with the differences, squares and sum kept; the root is stored.
  // Expected bits from exact fractions, each step rounded to 53 or 24 bits, the store to a float.
  fake(guest_addr::GameObject_RunScript, "RunScript");
  // Both words are needed: one says that a character is active, the other gives the scene object
  // whose position is measured.
  st32(guest_data::ActiveCharacter, 0x5B0000);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  struct Case {
    float x, z, cx, cz;
    uint16_t cw;
    uint32_t d;
  };
  const Case cases[] = {
      {0x1.76b04ep-1f, 0x1.42155ep+0f, 0x1.047c2cp-8f, 0x1.89bf06p-3f, 0x037F, 0x3FA534EE},
      {0x1.76b04ep-1f, 0x1.42155ep+0f, 0x1.047c2cp-8f, 0x1.89bf06p-3f, 0x007F, 0x3FA534EF},
      {0x1.57f8f4p-1f, 0x1.0f2dc6p+2f, 0x1.0e1afp-2f, -0x1.f59e5ep-3f, 0x037F, 0x40900535},
      {0x1.57f8f4p-1f, 0x1.0f2dc6p+2f, 0x1.0e1afp-2f, -0x1.f59e5ep-3f, 0x007F, 0x40900534},
  };
  for (const Case& k : cases) {
    // The heights differ by 9 on purpose. Distance is taken in the horizontal plane only, so y
    // must not affect the result.
    put_floats(kScene + 200, {k.x, 9.0f, k.z, 1.0f});
    put_floats(kCharScene + 200, {k.cx, 0.0f, k.cz, 1.0f});
    c.g_fpu_cw = k.cw;
    call_this(VolumeTriggerObject_Step, kObj);
    EXPECT_EQ(ld32(kObj + 1036), k.d) << std::hex << k.cw << " " << k.x;
  }
}

// A step runs the script, measures the distance, tests the volume and acts on the change from
// outside to inside; its result tells whether the trigger is running (2), suspended (0) or
// finished (-1).
TEST_F(VolumeTriggerTest, StepMeasuresTestsAndAnswers) {
  auto& script = fake(guest_addr::GameObject_RunScript, "RunScript");
  auto& start = fake(guest_addr::ScriptMachine_StartEvent, "StartEvent").pops(4);
  uint32_t inside = 0;
  std::vector<uint32_t> targs;
  fake(guest_addr::TransformRoutineA, "Inside").does([&](GuestContext& g, const FakeCall& k) {
    targs = std::vector<uint32_t>(k.args, k.args + 6);
    g.g_eax = inside;
  });
  put_floats(kScene + 200, {4.0f, 9.0f, 5.0f, 1.0f});
  // No character: the far distance.
  EXPECT_EQ(call_this(VolumeTriggerObject_Step, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Compared as raw bits: with no character the distance is set to one fixed, very large float, so
  // that nothing counts as near.
  EXPECT_EQ(ld32(kObj + 1036), 0x7EFFFFFFu);
  EXPECT_EQ(script.calls().size(), 1u);
  st32(guest_data::ActiveCharacter, 0x5B0000);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {1.0f, 0.0f, 1.0f, 1.0f});
  st32(kObj + 956, 2);
  st32(kObj + 860, kMember);
  inside = 1;
  call_this(VolumeTriggerObject_Step, kObj);
  // The offsets are 4 - 1 = 3 and 5 - 1 = 4, giving 5; the height of 9 is ignored.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1036), 5.0f);
  // The test receives the position by value as four floats, then pointers to the volume and to its
  // matrix at +1096.
  EXPECT_EQ(targs, (std::vector<uint32_t>{bits(1.0f), bits(0.0f), bits(1.0f), bits(1.0f), kObj + 1048, kObj + 1096}));
  EXPECT_EQ(ld32(kObj + 956), 0x80000002u);
  EXPECT_EQ(start.call(0).args[0], 0x106u);
  // Still inside: the top flag bit remembers the entry, so event 0x106 is not started again.
  call_this(VolumeTriggerObject_Step, kObj);
  EXPECT_EQ(start.calls().size(), 1u);
  inside = 0;
  // Leaving clears that bit without starting an event, which arms the trigger for the next entry;
  // only then does the start count reach 2.
  call_this(VolumeTriggerObject_Step, kObj);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  inside = 1;
  call_this(VolumeTriggerObject_Step, kObj);
  EXPECT_EQ(start.calls().size(), 2u);
  // A finished model item is dropped.
  st32(kObj + 1040, kItem);
  // The item's own finished byte at +282 makes the step let go of it, so a later show creates a
  // new item instead of replaying this one.
  st8(kItem + 282, 1);
  call_this(VolumeTriggerObject_Step, kObj);
  EXPECT_EQ(ld32(kObj + 1040), 0u);
  EXPECT_EQ(ld8(kItem + 16), 0x10u);
  // Suspended: 0 and the node marked; finished: -1 without the script step.
  st32(kObj + 956, 8);
  size_t runs = script.calls().size();
  call_this(VolumeTriggerObject_Step, kObj);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld8(kNode + 25) & 4u, 4u);
  st32(kObj + 956, 1);
  call_this(VolumeTriggerObject_Step, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Exactly one more run over the last two steps: the suspended step still runs the script, the
  // finished one returns before it.
  EXPECT_EQ(script.calls().size(), runs + 1);
}

// The yaw is the arctangent of the x offset over the z offset plus pi, written to the scene
// object's second angle at +220.
TEST_F(VolumeTriggerTest, FaceTheCharacter) {
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {2.0f, 0.0f, 1.0f, 1.0f});
  put_floats(kScene + 200, {1.0f, 0.0f, 1.0f, 1.0f});
  // Set beforehand so the test can see it cleared: changing the yaw must also reset this byte of
  // the scene object.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(VolumeTriggerObject_FaceActiveCharacter, kObj), 0);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // atan2(1, 0) + pi.
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), static_cast<float>(std::numbers::pi / 2 + 3.1415927f));
}

// The offset to the character is kept unrounded into the arctangent: with the object at (0.65, 0,
// 0.1) and the character at (-5.9, 0, -3.6) the yaw is 0x3F873E8F at 0x037F (0x3F873E90 with the
// offset rounded to floats, and at 0x007F). Worked out with exact fractions, each step rounded
// to 53 or 24 bits, and the double arctangent.
TEST_F(VolumeTriggerTest, FaceTheCharacterFromTheUnroundedOffset) {
  const struct {
    uint16_t cw;
    uint32_t yaw;
  } cases[] = {{0x037F, 0x3F873E8Fu}, {0x007F, 0x3F873E90u}};
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {-5.9f, 0.0f, -3.6f, 1.0f});
  put_floats(kScene + 200, {0.65f, 0.0f, 0.1f, 1.0f});
  for (const auto& k : cases) {
    // Set anew before each call, since the two settings differ in the last bit. The offsets are
    // -6.55 and -3.7, which give a yaw of about 1.057 once pi is added.
    c.g_fpu_cw = k.cw;
    call_this(VolumeTriggerObject_FaceActiveCharacter, kObj);
    EXPECT_EQ(ld32(kScene + 220), k.yaw) << std::hex << k.cw;
  }
}

}  // namespace volume_trigger_test
