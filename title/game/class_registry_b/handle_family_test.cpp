/*
 * Checks the creation, destruction and end-point handling of the handle objects by running them on
 * fixed guest addresses with faked engine calls. The creation and destruction tests compare field
 * values and the order of logged calls. The message tests build a four-pair message, set the
 * follower's index and the current state word, and look at which state and target result or how
 * the message is forwarded. Fields are often preset to a marker value, so that a write and a
 * missing write can be told apart.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_6.h"

namespace handle_family_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kFollower = 0x510000;
constexpr uint32_t kFollowerVtable = 0x520000;
constexpr uint32_t kDelete = 0x600000;
constexpr uint32_t kParam = 0x530000;
constexpr uint32_t kPairs = 0x540000;
constexpr uint32_t kRecord = 0x550000;

// Adds a builder for end-point messages to the guest memory fixture.
class HandleFamilyTest : public GuestTest {
 protected:
  // The first word of each pair is left 0 because the handlers read only the second one.
  void message(uint32_t f, uint32_t control, uint32_t a, uint32_t b) {
    st32(kParam + 24, kPairs);
    put_words(kPairs, {0, f, 0, control, 0, a, 0, b});
  }
};

// Goes through the two entry wrappers, so the creators behind them are covered as well.
TEST_F(HandleFamilyTest, CreatorsSetTheirFields) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObject);
  auto& ctor = fake(guest_addr::TimedObject_Construct, "Ctor");
  struct Case {
    GuestFn fn;
    uint32_t size, vtable;
  };
  for (const Case& k : {Case{HandleTimedObject_Create, 1180, guest_data::HandleTimedObject_vtable},
                        Case{PathShuttleObject_CreateEntry, 1188, guest_data::PathShuttleObject_vtable},
                        Case{PathShuttleSoundObject_CreateEntry, 1200, guest_data::PathShuttleSoundObject_vtable}}) {
    // Fills the twenty bytes from +1176 with sevens, so any field a creator leaves alone still
    // shows them.
    put_words(kObject + 1176, {0x07070707, 0x07070707, 0x07070707, 0x07070707, 0x07070707});
    clear_calls();
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kObject);
    EXPECT_EQ(alloc.calls().back().args[0], k.size);
    EXPECT_EQ(ctor.calls().back().ecx, kObject);
    EXPECT_EQ(ld32(kObject), k.vtable);
    EXPECT_EQ(ld32(kObject + 1176), 0u);
    // This byte belongs to the shuttles. The plain handle is only 1180 bytes long, so its creator
    // must not write here.
    EXPECT_EQ(ld8(kObject + 1187), k.size == 1180 ? 7u : 0u);
    // Only the sound shuttle clears the two list words; the other sizes end at or before this
    // offset.
    EXPECT_EQ(ld32(kObject + 1188), k.size == 1200 ? 0u : 0x07070707u);
    EXPECT_EQ(ld32(kObject + 1192), k.size == 1200 ? 0u : 0x07070707u);
  }
  alloc.returns(0);
  clear_calls();
  EXPECT_EQ(call_std(PathShuttleObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The log holds the allocation alone, which proves that the constructor was not run on a null
  // block.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
}

// Destroys the sound shuttle, the deepest class, so that a single call runs through the sound,
// follower and base steps.
TEST_F(HandleFamilyTest, ConstructAndDestruct) {
  fake(guest_addr::TimedObject_Construct, "Ctor");
  EXPECT_EQ(call_this(HandleTimedObject_Construct, kObject), 0);
  EXPECT_EQ(c.g_eax, kObject);
  EXPECT_EQ(ld32(kObject), guest_data::HandleTimedObject_vtable);
  put_object(kFollower, kFollowerVtable);
  st32(kFollowerVtable, kDelete);
  auto& del = fake(kDelete, "Delete").pops(4);
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  // Wiping the table word makes the destructor's own write to it visible below.
  st32(kObject, 0);
  st32(kObject + 1176, kFollower);
  clear_calls();
  EXPECT_EQ(call_this(PathShuttleSoundObject_Destruct, kObject), 0);
  // The order matters: the sound stops first, then the follower is deleted, and the base
  // destructor comes last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stop", "Delete", "Base"}));
  EXPECT_EQ(stop.call(0).ecx, kObject + 1188);
  EXPECT_EQ(stop.call(0).args[0], 0u);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(base.call(0).ecx, kObject);
  EXPECT_EQ(ld32(kObject), guest_data::HandleTimedObject_vtable);
  EXPECT_EQ(ld32(kObject + 1176), 0u);
  clear_calls();
  // The follower pointer is now 0, so running the destructor again must go straight to the base.
  EXPECT_EQ(call_this(HandleTimedObject_Destruct, kObject), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base"}));
}

// The plain handle is checked through a faked destructor stub, while the sound shuttle runs its
// real destructor down to the faked base.
TEST_F(HandleFamilyTest, DeletingDestructorsAndGetters) {
  auto& stub = fake(guest_addr::HandleTimedObject_DestructStub, "Stub");
  expect_deleting_dtor(HandleTimedObject_DeletingDestruct, guest_addr::MemFree, kObject,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(stub.calls().back().ecx, self); });
  fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  expect_deleting_dtor(PathShuttleSoundObject_DeletingDestruct, guest_addr::MemFree, kObject,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(base.calls().back().ecx, self); });
  call_this(GetTypeDescriptor313820, 0);
  EXPECT_EQ(c.g_eax, guest_data::ClassDescriptor_313820);
  call_this(GetTypeDescriptor313830, 0);
  EXPECT_EQ(c.g_eax, guest_data::ClassDescriptor_313830);
}

// F takes the values 1, 2 and 0 to show that anything without the A bit ends in state 3.
TEST_F(HandleFamilyTest, EndPointMessageWithoutFollowerCheck) {
  for (uint32_t f : {1u, 2u, 0u}) {
    // Reset for each value, as the state left by the previous pass would make the shuttle busy and
    // forward the message.
    st32(kObject + 956, 0);
    st8(kObject + 1186, 1);
    // The control value 0x0FF sets every bit below 0x100, so a test of the wrong bit would be
    // noticed.
    message(f, 0x0FF, 4, 5);
    // The first argument is arbitrary because the handler does not read it. The result 8 is the
    // number of argument bytes popped.
    EXPECT_EQ(call_this(PathShuttleObject_OnEndPointMessage, kObject, 0x99u, kParam), 8);
    EXPECT_EQ(ld32(kObject + 956), f == 1 ? 1u : 3u);
    EXPECT_EQ(ld8(kObject + 1186), 0u);
  }
  clear_calls();
  // A null message must return before any field is touched or any call is made.
  EXPECT_EQ(call_this(PathShuttleObject_OnEndPointMessage, kObject, 0u, 0u), 8);
  EXPECT_EQ(call_this(PathShuttleSoundObject_OnEndPointMessage, kObject, 0u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(HandleFamilyTest, EndPointMessageAtAnEnd) {
  st32(kObject + 1176, kFollower);
  // Both bits, follower at A = B: the A test wins.
  st32(kFollower + 52, 4);
  // With A and B both 4 and both direction bits set, either branch could match; state 1 shows
  // which one ran.
  message(3, 0x100, 4, 4);
  call_this(PathShuttleObject_OnEndPointMessage, kObject, 0u, kParam);
  EXPECT_EQ(ld32(kObject + 956), 1u);
  EXPECT_EQ(ld8(kObject + 1185), 4u);
  EXPECT_EQ(ld8(kObject + 1186), 1u);
  // At B with bit 1: target A, state 3 (sound class on its own state word).
  st32(kFollower + 52, 0x105);
  // The index 0x105 must match B as a whole word, while the target A is cut from 0x1234 to 0x34.
  message(2, 0x100, 0x1234, 0x105);
  call_this(PathShuttleSoundObject_OnEndPointMessage, kObject, 0u, kParam);
  EXPECT_EQ(ld32(kObject + 1196), 3u);
  EXPECT_EQ(ld8(kObject + 1185), 0x34u);
}

TEST_F(HandleFamilyTest, EndPointsPassedOn) {
  st32(kObject + 1176, kFollower);
  // Index 9 is neither 4 nor 5, so the follower check fails for both ends.
  st32(kFollower + 52, 9);
  auto& create = fake(guest_addr::SmallRecord28_Create, "Create").pops(4).returns(kRecord);
  auto& append = fake(guest_addr::PairArray_AppendB, "Append").pops(8);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "Notify").pops(12);
  auto& through = fake(guest_addr::Object_NotifyAttachmentsWithRecord, "Through").pops(4);
  fake(guest_addr::SmallRecord28_dtor, "Dtor");
  auto& free_ = fake(guest_addr::MemFree, "Free");
  // Faked separately from the destructor and free, so the two ways of disposing of the record can
  // be told apart.
  auto& del = fake(guest_addr::SmallRecord28_Delete, "Delete").pops(4);
  // At neither end: passed on through the object, state unchanged.
  st32(kObject + 956, 0);
  st8(kObject + 1186, 0);
  message(1, 0x100, 4, 5);
  call_this(PathShuttleObject_OnEndPointMessage, kObject, 0u, kParam);
  EXPECT_EQ(create.call(0).args[0], 10u);
  EXPECT_EQ(append.call(0).args[0], 4u);
  EXPECT_EQ(append.call(0).args[1], 0x48000000u);
  EXPECT_EQ(append.call(1).args[0], 5u);
  EXPECT_EQ(through.call(0).ecx, kObject);
  EXPECT_EQ(through.call(0).args[0], kRecord);
  EXPECT_EQ(del.call(0).args[0], kRecord);
  EXPECT_EQ(ld32(kObject + 956), 0u);
  // The known byte is set on this path even though the state word stays 0.
  EXPECT_EQ(ld8(kObject + 1186), 1u);
  // Busy shuttle: passed on to the registry directly, +1185/+1186 untouched.
  clear_calls();
  st32(kObject + 956, 3);
  st8(kObject + 1185, 0x77);
  st8(kObject + 1186, 0);
  // Control 0 would put an idle shuttle into state 1, so an unchanged state 3 proves that the busy
  // test comes first.
  message(1, 0, 4, 5);
  call_this(PathShuttleObject_OnEndPointMessage, kObject, 0u, kParam);
  // The record is filled with A and then B, sent, and only then destroyed and freed.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Append", "Append", "Notify", "Dtor", "Free"}));
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[0], kObject);
  EXPECT_EQ(notify.call(0).args[1], kRecord);
  EXPECT_EQ(notify.call(0).args[2], 0xFFFFFFFFu);
  EXPECT_EQ(free_.call(0).args[0], kRecord);
  EXPECT_EQ(ld8(kObject + 1185), 0x77u);
  EXPECT_EQ(ld8(kObject + 1186), 0u);
  EXPECT_EQ(ld32(kObject + 956), 3u);
  // No record: nothing sent.
  clear_calls();
  // The state is still 3, so the busy path is taken again and stops right after the failed
  // creation.
  create.returns(0);
  call_this(PathShuttleObject_OnEndPointMessage, kObject, 0u, kParam);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create"}));
}

}  // namespace handle_family_test
