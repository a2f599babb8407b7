/*
 * Drives the guest state handler CharacterF_StateHandler129E60 with its callees replaced by
 * recording fakes, and checks what it calls and writes for a given animation, event bits and
 * stick. The fixture builds six pairs of byte and jump tables in guest memory, with every covered
 * animation on a do-nothing entry. A test points chosen animations at a case with set_case, calls
 * reset, sets the fakes' answers and the stick, then runs one frame. Table bytes and the camera
 * word at 904 survive reset, so they carry over within a test.
 */
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"

namespace launch_combo_state_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Ids = std::vector<uint32_t>;

// Spare guest addresses. The owner has 4096 bytes before the camera starts, so its pointer field
// at offset 1208 cannot overlap it.
constexpr uint32_t kOwner = 0x620000;
constexpr uint32_t kCamera = 0x621000;

struct TableDef {
  // index is the address of a byte table with one entry per animation id, counted from base; jump
  // is the address of the 32-bit code addresses those bytes select. last is the highest valid
  // index, not a count: base 0x090000FD with last 224 covers ids up to 0x090001DD, 225 bytes in
  // all.
  uint32_t index, jump, base, last;
  // Case addresses relative to the start of the handler, in entry order.
  std::vector<uint32_t> offsets;
  // Entry that SetUp writes to the whole byte table. In each definition it picks the last offset,
  // for instance 2 where there are three.
  uint8_t fill;
};

class LaunchComboTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    // Two links lead to the camera: the global holds the owner, and the owner holds the camera.
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    stf32(guest_data::FloatHalf, 0.5f);
    // CaseB5 counts on a factor of 2: 0.25 x 2 = 0.5 is exact in binary, so it can be compared
    // with ==.
    stf32(guest_data::FloatTenth, 2.0f);
    uint32_t h = guest_addr::CharacterF_StateHandler129E60;
    // Every table's bytes start at its "nothing" case.
    tables_ = {
        {guest_data::CharacterF_StateHandler129E60_CaseIndexA, guest_data::CharacterF_StateHandler129E60_JumpTableA,
         0x090000FD, 224, {0x1A4, 0x1A8, 0x1AA}, 2},
        {guest_data::CharacterF_StateHandler129E60_CaseIndexB, guest_data::CharacterF_StateHandler129E60_JumpTableB,
         0x090000F8, 229, {0x1C8, 0x210, 0x3AC, 0x446, 0x4EA, 0x592}, 5},
        {guest_data::CharacterF_StateHandler129E60_CaseIndexC, guest_data::CharacterF_StateHandler129E60_JumpTableC,
         0x090000FD, 12, {0x30D, 0x314, 0x320}, 2},
        {guest_data::CharacterF_StateHandler129E60_CaseIndexD, guest_data::CharacterF_StateHandler129E60_JumpTableD,
         0x09000105, 214, {0x358, 0x35F, 0x36B}, 2},
        {guest_data::CharacterF_StateHandler129E60_CaseIndexE, guest_data::CharacterF_StateHandler129E60_JumpTableE,
         0x090000FB, 11, {0x691, 0x698}, 1},
        {guest_data::CharacterF_StateHandler129E60_CaseIndexF, guest_data::CharacterF_StateHandler129E60_JumpTableF,
         0x090000F8, 14, {0x6D2, 0x6D9, 0x6E5, 0x6FA}, 3},
    };
    // Jump entries are absolute addresses of 4 bytes, index entries single bytes. The byte loop
    // includes last; stopping one short would leave the highest animation id without its fill
    // entry.
    for (const TableDef& t : tables_) {
      for (uint32_t i = 0; i < t.offsets.size(); ++i) st32(t.jump + 4 * i, h + t.offsets[i]);
      for (uint32_t i = 0; i <= t.last; ++i) st8(t.index + i, t.fill);
    }
    state_fake();
    // pops is the number of argument bytes the callee takes off the guest stack, 4 for each
    // argument. It has to agree with the handler's call, or the guest stack pointer would be off
    // after the fake returns.
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    restart_ = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    progress_ = &fake(guest_addr::SetProgressFlag, "Progress").pops(4);
    model_flag_ = &fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    test_fake(guest_addr::Character_ReturnToDefaultState, "Default");
    test_fake(guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, "LaunchQ");
    fake(guest_addr::CharacterF_SteerWithSquaredStick, "Steer").pops(4);
    test_fake(guest_addr::CharacterF_ScanAheadAndTestAction4, "Scan", 4);
    facing_ = &fake(guest_addr::CharacterF_LaunchAtFacingTarget, "Facing").pops(8);
    launch_ = &fake(guest_addr::CharacterF_LaunchObject, "Launch").pops(4);
    // The reply depends on whether the argument is zero, which a single name in yes_ could not
    // express.
    charge_ = &fake(guest_addr::CharacterF_TestLaunchCharge, "Charge").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = charge_answer_[k.args[0] != 0 ? 1 : 0] ? 1u : 0u; });
    overhead_ = &fake(guest_addr::CharacterF_ProbeOverheadSurface, "Overhead").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = overhead_answer_[k.args[0] != 0 ? 1 : 0] ? 1u : 0u; });
    test_fake(guest_addr::Character_IsActionHeld, "Held4", 4);
    test_fake(guest_addr::Character_WasActionPressed, "Press0", 4);
    // Fills the four-float buffer passed as the third argument and reports success. The four
    // values differ, so EventEffects can tell where each one lands in the spawn call.
    point_ = &fake(guest_addr::Character_GetModelPointById, "Point").pops(12).does(
        [](GuestContext& g, const FakeCall& k) {
          stf32(k.args[2], 1.0f);
          stf32(k.args[2] + 4, 2.0f);
          stf32(k.args[2] + 8, 3.0f);
          stf32(k.args[2] + 12, 4.0f);
          g.g_eax = 1;
        });
    spawn_ = &fake(guest_addr::CreateTypedObject, "Spawn");
    test_fake(guest_addr::Character_TestMotionCondition, "Motion", 4);
    test_fake(guest_addr::Character_TakeDelayedStickSample, "Stick");
    test_fake(guest_addr::Character_TakeAction1Press, "Press1");
    accum_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "Accum").pops(12);
    test_fake(guest_addr::Character_TestPoint10000010, "TestPoint", 4);
  }
  // entry counts from 0 while the case names count from 1: table 1 with entry 0 is B1, table 3
  // with entry 1 is D2. anim must lie inside the table's range, because the offset from base is
  // not checked.
  void set_case(int table, uint32_t anim, uint8_t entry) {
    const TableDef& t = tables_[static_cast<size_t>(table)];
    st8(t.index + (anim - t.base), entry);
  }
  // Call this before setting yes_, the answer arrays or the stick, since it clears them all. bits
  // goes to the event word at 1960, seen to the one at 1964. The model and camera get non-zero
  // values so that an overwrite shows.
  void reset(uint32_t anim, uint32_t bits = 0, uint32_t seen = 0) {
    clear_calls();
    yes_.clear();
    charge_answer_[0] = charge_answer_[1] = false;
    overhead_answer_[0] = overhead_answer_[1] = false;
    st32(kScene + 376, anim);
    st32(kChar + 1960, bits);
    st32(kChar + 1964, seen);
    stf32(kChar + 1708, 0.0f);
    st8(kModel + 8, 0x2);
    stf32(kModel + 124, 3.0f);
    put_floats(kCamera + 756, {1, 2, 3, 4});
  }
  // Event 0 is the per-frame call. The result is the number of argument bytes the handler popped,
  // 8 for its two arguments.
  int frame() { return call_this(CharacterF_StateHandler129E60, kChar, 0u, 0u); }
  Log after_steer() const {
    Log log = call_log();
    return log.size() < 5 ? Log{} : Log(log.begin() + 5, log.end());
  }
  // Order matters: set_case takes 0 to 5 for tables A to F.
  std::vector<TableDef> tables_;
  // Slot 0 answers calls with a zero argument, slot 1 those with any other.
  bool charge_answer_[2] = {false, false};
  bool overhead_answer_[2] = {false, false};
  FakeGuestFunction *request_, *restart_, *consume_, *progress_, *model_flag_, *facing_, *launch_, *charge_, *overhead_,
      *point_, *spawn_, *accum_;
};

TEST_F(LaunchComboTest, EnterAndLeave) {
  reset(0);
  st32(kCamera + 904, 1);
  EXPECT_EQ(call_this(CharacterF_StateHandler129E60, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Request", "Consume", "Progress"}));
  EXPECT_EQ(first_args(*request_), Ids{0x090000F8});
  // The word started as 1, so entering adds 0x10000 and keeps the low bit. The leave check further
  // down starts from this same word and expects 1 again.
  EXPECT_EQ(ld32(kCamera + 904), 0x10001u);
  EXPECT_EQ(floats_at(kCamera + 756, 4), (std::vector<float>{10, 10, 0, 0}));
  EXPECT_EQ(progress_->call(0).args[0], 0x44000187u);
  reset(0);
  // With 3 as the second argument no animation is requested, but the action is still consumed and
  // the progress flag set.
  EXPECT_EQ(call_this(CharacterF_StateHandler129E60, kChar, 1u, 3u), 8);
  EXPECT_EQ(call_log(), (Log{"Consume", "Progress"}));
  // Leave restores the camera's values and its flag.
  reset(0);
  // Leaving copies these four floats from 772 over those at 756, where reset has just put 1 to 4.
  put_floats(kCamera + 772, {5, 6, 7, 8});
  EXPECT_EQ(call_this(CharacterF_StateHandler129E60, kChar, 2u, 0u), 8);
  EXPECT_EQ(ld32(kCamera + 904), 0x1u);
  EXPECT_EQ(floats_at(kCamera + 756, 4), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(call_log(), (Log{"ModelFlag"}));
  // No camera owner: the camera steps are skipped.
  st32(guest_data::CameraOwnerPtr, 0);
  reset(0);
  EXPECT_EQ(call_this(CharacterF_StateHandler129E60, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Request", "Consume", "Progress"}));
  EXPECT_EQ(frame(), 8);
}

// 0x09000002 lies below the lowest base, 0x090000F8, so no table covers it and only the steps that
// need no table run. A yes from LaunchQ ends the frame before the model flag and the steering.
TEST_F(LaunchComboTest, UncoveredAnimation) {
  reset(0x09000002);
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(call_log(), (Log{"Default", "LaunchQ", "ModelFlag", "Steer", "TestPoint"}));
  EXPECT_EQ(floats_at(kCamera + 756, 4), (std::vector<float>{10, 10, 0, 0}));
  // From the 2 and 3.0 that reset stored, the frame has set the lowest bit, kept the other, and
  // zeroed the float.
  EXPECT_EQ(ld8(kModel + 8), 3);
  EXPECT_EQ(ldf32(kModel + 124), 0.0f);
  reset(0x09000002);
  yes_ = {"LaunchQ"};
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(call_log(), (Log{"Default", "LaunchQ"}));
}

TEST_F(LaunchComboTest, CaseB1) {
  set_case(1, 0x090000F8, 0);
  reset(0x090000F8, 1, 0x800);
  stf32(kChar + 1708, 0.6f);
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(first_args(*request_), Ids{0x09000103});
  EXPECT_EQ(first_args(*restart_), Ids{0x09000109});
  // With the event bit clear and the stick exactly at FloatHalf, no animation is requested.
  reset(0x090000F8, 0, 0x800);
  stf32(kChar + 1708, 0.5f);
  EXPECT_EQ(frame(), 8);
  EXPECT_TRUE(request_->calls().empty());
}

// Table A's byte for the same animation decides the group: entry 0 is in, entry 2 is out. The
// group changes the animation used, so a charge answered for argument 0 restarts 0x090001DA inside
// it and 0x090001DB outside.
TEST_F(LaunchComboTest, CaseB2Launches) {
  set_case(1, 0x090000FD, 1);
  struct Case { bool group; bool scan; bool charge0, charge1; uint32_t anim; Ids restarts; Ids requests; };
  const std::vector<Case> cases = {
      {false, true, false, false, 0x090000FD, {0x090001D9}, {}},
      {true, true, false, false, 0x090000FD, {0x090001CE}, {}},
      {false, false, true, false, 0x090000FD, {0x090001DB}, {}},
      {true, false, true, false, 0x090000FD, {0x090001DA}, {}},
      {false, false, false, true, 0x090000FD, {}, {0x090001DD}},
      {true, false, false, true, 0x090000FD, {}, {0x090001DC}},
  };
  for (const Case& k : cases) {
    // Written on every pass because a group entry would otherwise stay in the table for the next
    // case.
    set_case(0, 0x090000FD, k.group ? 0 : 2);
    reset(k.anim);
    if (k.scan) yes_.insert("Scan");
    charge_answer_[0] = k.charge0;
    charge_answer_[1] = k.charge1;
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(first_args(*restart_), k.restarts);
    EXPECT_EQ(first_args(*request_), k.requests);
    if (k.scan) {
      EXPECT_EQ(facing_->call(0).args[0], k.group ? 0u : 1u);
      EXPECT_EQ(facing_->call(0).args[1], 0u);
    }
  }
  // Already launching: no new launch animation.
  set_case(1, 0x090001DA, 1);
  // 0x800 is passed as bits here, not as seen. The charge fake would say yes, yet no animation
  // restarts; the object is launched with 0 for 0x090001DA and, below, with 1 for 0x090001DB.
  reset(0x090001DA, 0x800);
  charge_answer_[0] = true;
  EXPECT_EQ(frame(), 8);
  EXPECT_TRUE(restart_->calls().empty());
  EXPECT_EQ(first_args(*launch_), Ids{0});
  set_case(1, 0x090001DB, 1);
  reset(0x090001DB, 0x800);
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(first_args(*launch_), Ids{1});
}

TEST_F(LaunchComboTest, CaseB2OverheadPressAndEnd) {
  set_case(1, 0x090000FE, 1);
  set_case(2, 0x090000FE, 0);   // C1
  set_case(4, 0x090000FE, 0);   // E1
  reset(0x090000FE);
  overhead_answer_[1] = true;
  stf32(kChar + 1708, 0.9f);
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(first_args(*request_), Ids{0x09000104});
  EXPECT_EQ(overhead_->call(0).args[0], 1u);
  // Action 4 held: no overhead probe.
  reset(0x090000FE);
  yes_ = {"Held4"};
  overhead_answer_[1] = true;
  stf32(kChar + 1708, 0.9f);
  EXPECT_EQ(frame(), 8);
  EXPECT_TRUE(overhead_->calls().empty());
  // The press: consumed, and the animation restarted by table E.
  reset(0x090000FE);
  yes_ = {"Press0"};
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(first_args(*consume_), Ids{0});
  EXPECT_EQ(first_args(*restart_), Ids{0x09000100});
  // Its end by table D.
  set_case(1, 0x09000105, 1);
  set_case(3, 0x09000105, 1);   // D2
  // 0x09000105 is the first id in table D. One frame is expected to give both a request and a
  // restart.
  reset(0x09000105, 1);
  yes_ = {"Press0"};
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(first_args(*request_), Ids{0x090000FE});
  EXPECT_EQ(first_args(*restart_), Ids{0x090000FF});
}

TEST_F(LaunchComboTest, CasesB3AndB4) {
  set_case(1, 0x09000100, 2);
  set_case(1, 0x09000101, 3);
  // facing 9 stands for no call, as 0 and 1 are real arguments. cleared tells whether the four
  // floats at 2084 end up zero.
  struct Case { uint32_t anim; uint32_t bits, seen; bool over0, over1; float stick; bool scan; Ids restarts;
                uint32_t facing; bool cleared; };
  // With 0x10 seen, a no from the probe with argument 0 restarts an animation and clears the
  // floats; a yes prevents both. With event bit 1 and the stick at 0.9, 0x09000100 goes to
  // 0x090000FB if the probe with argument 1 says yes and to 0x09000105 if not.
  const std::vector<Case> cases = {
      {0x09000100, 0, 0x10, false, false, 0, false, {0x09000108}, 9, true},
      {0x09000101, 0, 0x10, false, false, 0, false, {0x09000109}, 9, true},
      {0x09000100, 0, 0x10, true, false, 0, false, {}, 9, false},
      {0x09000100, 1, 0, true, true, 0.9f, false, {0x090000FB}, 9, false},
      {0x09000101, 1, 0, true, true, 0.9f, false, {0x090000FA}, 9, false},
      {0x09000100, 1, 0, true, false, 0.9f, false, {0x09000105}, 9, false},
      {0x09000101, 1, 0, true, true, 0.1f, false, {0x09000106}, 9, false},
      {0x09000100, 4, 0, true, false, 0, true, {}, 1, false},
      {0x09000101, 4, 0, true, false, 0, true, {}, 0, false},
  };
  for (const Case& k : cases) {
    reset(k.anim, k.bits, k.seen);
    overhead_answer_[0] = k.over0;
    overhead_answer_[1] = k.over1;
    stf32(kChar + 1708, k.stick);
    if (k.scan) yes_.insert("Scan");
    put_floats(kChar + 2084, {1, 2, 3, 4});
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(first_args(*restart_), k.restarts) << std::hex << k.anim;
    if (k.facing != 9) {
      EXPECT_EQ(facing_->call(0).args[0], k.facing);
    } else {
      EXPECT_TRUE(facing_->calls().empty());
    }
    const std::vector<float> cleared(4, 0.0f), kept = {1, 2, 3, 4};
    EXPECT_EQ(floats_at(kChar + 2084, 4), k.cleared ? cleared : kept);
  }
}

// Motion alone gives state 10, Motion with Stick 16, and Motion with event bit 1 gives 5. When
// every test says no, the character is pushed instead.
TEST_F(LaunchComboTest, CaseB5) {
  set_case(1, 0x09000102, 4);
  struct Case { uint32_t bits; std::set<std::string> yes; States states; bool push; };
  const std::vector<Case> cases = {
      {1, {"Motion"}, {{5, 0, 0}}, false},
      {0, {"Motion", "Stick"}, {{16, 0, 0}}, false},
      {0, {"Motion"}, {{10, 0, 0}}, false},
      {0, {"Press1"}, {{89, 0, 0}}, false},
      {0, {}, {}, true},
  };
  for (const Case& k : cases) {
    reset(0x09000102, k.bits);
    yes_ = k.yes;
    stf32(kChar + 1712, 0.25f);
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(states(), k.states);
    EXPECT_EQ(model_flag_->call(1).args[0], 0u);   // after the head's (1, 1)
    if (k.push) {
      EXPECT_EQ(accum_->call(0).arg_f32(2), -0.5f);   // 0.25 x 2
      EXPECT_EQ(ld8(kModel + 8), 2);
      EXPECT_EQ(ldf32(kModel + 124), 3.0f);
    } else {
      EXPECT_TRUE(accum_->calls().empty());
      EXPECT_EQ(ld8(kModel + 8), 2);   // the pass ended before the model step
    }
  }
}

TEST_F(LaunchComboTest, EventEffects) {
  reset(0x09000002, 0xA);
  uint32_t tail[4] = {};
  // Argument 8 sits at esp + 36: 4 bytes of return address, then eight arguments of 4. They are
  // copied during the call, as that stack space is reused later. The second spawn overwrites the
  // first, so tail belongs to call(1).
  spawn_->does([&tail](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) tail[i] = ld32(k.esp + 4 + 4 * (8 + i));
  });
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(first_args(*point_), (Ids{0x10000036, 0x10000035}));
  ASSERT_EQ(spawn_->count(), 2u);
  const FakeCall& s = spawn_->call(1);
  EXPECT_EQ((Ids{s.args[0], s.args[1], s.args[2], s.args[3], s.args[4], s.args[5], s.args[6], s.args[7]}),
            (Ids{0x01000088, 0x040000F5, bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), 0, 0}));
  EXPECT_EQ((Ids{tail[0], tail[1], tail[2], tail[3]}), (Ids{0, 0, 0, bits(1.0f)}));
}

// TestPoint says yes in each row, and the table F entry decides the rest. Entries 0 and 1 restart
// different animations before state 32, entry 2 changes state without a restart, and entry 3, the
// fill value, ignores the yes.
TEST_F(LaunchComboTest, TestPointByTableF) {
  struct Case { uint8_t entry; Ids restarts; States states; };
  for (const Case& k : std::vector<Case>{{0, {0x090000FE}, {{32, 0, 66}}},
                                         {1, {0x090000FD}, {{32, 0, 66}}},
                                         {2, {}, {{32, 0, 66}}},
                                         {3, {}, {}}}) {
    set_case(5, 0x090000F9, k.entry);
    reset(0x090000F9);
    yes_ = {"TestPoint"};
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(first_args(*restart_), k.restarts);
    EXPECT_EQ(states(), k.states);
  }
}

}  // namespace launch_combo_state_test
