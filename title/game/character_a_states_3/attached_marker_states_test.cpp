/*
 * Runs the marker-state handlers against a small hand-built guest memory: one character with its
 * scene object, motion record and vtable, and fakes in place of the functions the handlers call. A
 * test seeds fields, picks the fakes' answers, runs a handler for one phase and then compares the
 * order of calls, the requested states and the fields left behind. The fakes read their answers at
 * call time, so one test can change them between runs. Guest memory and answers carry over from
 * run to run within a test, so each table row has to set whatever its expectations depend on.
 */
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_progress_flags.h"

namespace attached_marker_states_test {

using Log = std::vector<std::string>;
using Words = std::vector<uint32_t>;
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

// These are arbitrary guest addresses, spaced so that the blocks do not overlap. The tightest gap
// is the 0x8000 bytes between scene and model, so a scene field used here has to lie below that
// offset.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x518000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kSlot133 = 0x521000;
constexpr uint32_t kMarker = 0x530000;
constexpr uint32_t kPads = 0x540000;
// Every ordered comparison with a NaN is false, so rows using it pin down which way round a
// handler writes its test: `!(a > b)` and `a <= b` differ only here.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class AttachedMarkerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kVtable);
    // A virtual call takes the vtable from the object's first word and a 4-byte entry per slot, so
    // slot 133 is read at byte 532 of the table.
    st32(kVtable + 4 * 133, kSlot133);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kModel);
    st32(kChar + CA::kSerialId, 0x777);
    // Four different components, so that a swapped or repeated coordinate in the creation call
    // shows up in expect_marker.
    put_floats(kScene + CharacterScene::kPosition, {1, 2, 3, 4});
    // The handlers load their thresholds from guest memory, so these must be in place before any
    // run: 2.0 for the marker, 0.5 for the probe offset and 1.0 for the probe measure.
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::Float_2F0AF0, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 3);
    struct {
      uint32_t addr;
      const char* name;
      // Bytes of stack arguments the callee removes, 4 for each: the binding takes four arguments
      // and so pops 16. A wrong number here would unbalance the guest stack of the handler under
      // test.
      uint32_t pops;
    } asks[] = {
        {guest_addr::Character_ReturnToDefaultState, "Default", 0},
        {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
        {guest_addr::Character_TestMotionCondition, "Motion", 4},
        {kSlot133, "Slot133", 4},
        {guest_addr::SpawnedObject_BindToObjectById, "Bind", 16},
    };
    for (const auto& e : asks) {
      std::string name = e.name;
      // The name is captured by value because the fake outlives this loop iteration. A name
      // without an entry in answers_ answers 0, which the handlers read as "no".
      fakes_[name] = &fake(e.addr, name).pops(e.pops).does([this, name](GuestContext& g, const FakeCall&) {
        auto it = answers_.find(name);
        g.g_eax = it == answers_.end() ? 0 : it->second;
      });
    }
    fakes_["Anim"] = &fake(guest_addr::Character_RequestAnimation, "Anim").pops(4);
    fakes_["Restart"] = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    fakes_["Rumble"] = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    fakes_["Counter"] = &fake(guest_addr::Character_ResetBoundedCounter, "Counter");
    fakes_["Create"] = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext& g, const FakeCall& k) {
      words_.clear();
      // The return address is at ESP, so argument i is at ESP + 4 + 4 * i. All twelve are kept as
      // raw words, which lets floats be compared by their bits.
      for (uint32_t i = 0; i < 12; ++i) words_.push_back(ld32(k.esp + 4 + 4 * i));
      g.g_eax = created_;
    });
    // Keeps state, flags and param of each request in that order; {49, 0, 4} means state 49 with
    // flags 0 and param 4.
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { states_.push_back({k.args[0], k.args[1], k.args[2]}); });
  }
  void probe(uint8_t hit, float offset, float measure = 5.0f) {
    st8(kChar + S3::kProbeHit, hit);
    stf32(kChar + S3::kProbeOffset, offset);
    stf32(kChar + S3::kProbeMeasure, measure);
  }
  void run(GuestFn fn, uint32_t phase, uint32_t param = 0) {
    clear_calls();
    states_.clear();
    // The handlers remove their own two arguments, phase and param, hence 8 bytes for every phase,
    // including those that do nothing.
    EXPECT_EQ(call_this(fn, kChar, phase, param), 8);
  }
  // Checks the latest creation and the latest binding, so it must follow a run that really made a
  // marker; words_ keeps the previous creation otherwise.
  void expect_marker() {
    ASSERT_EQ(words_.size(), 12u);
    EXPECT_EQ((Words(words_.begin(), words_.begin() + 2)), (Words{0x01000040, 0x040000B4}));
    EXPECT_EQ((Words(words_.begin() + 2, words_.begin() + 6)), (Words{bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f)}));
    EXPECT_EQ((Words(words_.begin() + 6, words_.end())), (Words{0, 0, 0, 0, 0, bits(1.0f)}));
    const FakeCall& b = fakes_["Bind"]->call(fakes_["Bind"]->count() - 1);
    EXPECT_EQ(b.ecx, kMarker);
    EXPECT_EQ((Words(b.args, b.args + 4)), (Words{0x777, 0x10000006, 0, 0}));
  }
  std::map<std::string, uint32_t> answers_;
  std::map<std::string, FakeGuestFunction*> fakes_;
  std::vector<Words> states_;
  Words words_;
  uint32_t created_ = kMarker;
};

TEST_F(AttachedMarkerTest, EntryMarkerNeedsAHighEnoughProbe) {
  struct Case {
    uint8_t hit;
    float offset;
    // The comparison with 2.0 is strict, so 2.0 itself gives no marker. An offset of 9.0 does not
    // help when the hit byte is 0.
    bool marker;
  } cases[] = {{1, 2.5f, true}, {1, 2.0f, false}, {0, 9.0f, false}, {1, kNaN, false}};
  for (GuestFn fn : {CharacterA_StateHandlerFA780, CharacterA_StateHandlerFA920}) {
    for (const Case& k : cases) {
      probe(k.hit, k.offset);
      // Bit 0 is set beforehand to show that the failure bit is merged in and not stored over the
      // word: 0x1 | 0x20 = 0x21.
      st32(kMarker + 552, 0x1);
      uint32_t before = fakes_["Create"]->count();
      run(fn, 1);
      EXPECT_EQ(fakes_["Create"]->count() == before + 1, k.marker) << k.offset;
      if (k.marker) {
        expect_marker();
        EXPECT_EQ(ld32(kMarker + 552), 0x21u);  // unbound: the binding answered 0
      }
    }
  }
}

TEST_F(AttachedMarkerTest, BoundMarkerKeepsItsFlags) {
  probe(1, 3.0f);
  answers_["Bind"] = 1;
  st32(kMarker + 552, 0x1);
  run(CharacterA_StateHandlerFA780, 1);
  EXPECT_EQ(call_log(), (Log{"Anim", "Create", "Bind"}));
  EXPECT_EQ(fakes_["Anim"]->call(0).args[0], 0x09000093u);
  EXPECT_EQ(ld32(kMarker + 552), 0x1u);
}

TEST_F(AttachedMarkerTest, FA780EntryGoesToState36OnTheSurfaceBit) {
  struct Case {
    uint32_t progress, flags;
    // Refusal needs 0x2000 in the input flags and that same bit clear in the progress word. The
    // last row uses the neighbouring bit 0x1000 to show that only the one bit counts.
    bool refused;
  } cases[] = {{0, 0x2000, true}, {0x2000, 0x2000, false}, {0, 0x1000, false}};
  for (const Case& k : cases) {
    probe(0, 0);
    st32(guest_data::ProgressDerivedBits, k.progress);
    st32(kChar + CA::kInputFlags, k.flags);
    run(CharacterA_StateHandlerFA780, 1);
    if (k.refused) {
      EXPECT_EQ(call_log(), (Log{"SetState"}));
      EXPECT_EQ(states_, (std::vector<Words>{{36, 0, 0}}));
    } else {
      EXPECT_EQ(call_log(), (Log{"Anim"}));
    }
  }
}

TEST_F(AttachedMarkerTest, FA780Step) {
  struct Case {
    float offset;
    uint32_t ended;
    uint32_t slot;
    Words state;
  } cases[] = {
      {0.4f, 1, 1, {53, 0, 1}},  // below the threshold: 53 before the end test
      {0.5f, 0, 1, {}},          // equal: stays
      {kNaN, 0, 1, {}},          // a NaN never leads to 53
      {0.5f, 1, 1, {54, 0, 0}},
      {0.5f, 1, 0, {49, 0, 4}},
  };
  for (const Case& k : cases) {
    probe(0, k.offset);  // the flag is not consulted
    st32(kChar + CA::kEventBits, k.ended);
    answers_["Slot133"] = k.slot;
    // The seeds have a foreign bit set to prove that the others survive: 0x10 becomes 0x11 and
    // 0x12, and the input flags go from 0xFF to 0xFA once bits 0 and 2 are cleared. These writes
    // come before the state choice, so every row expects them.
    st8(kModel + MR::kMotionFlags, 0x10);
    st8(kModel + MR::kBlockFlags, 0x10);
    stf32(kModel + MR::kVerticalSpeed, 3.0f);
    st32(kChar + CA::kInputFlags, 0xFF);
    run(CharacterA_StateHandlerFA780, 0);
    EXPECT_EQ(ldf32(kChar + CA::kFlagBitTimer), 60.0f);
    EXPECT_EQ(ld8(kModel + MR::kMotionFlags), 0x11);
    EXPECT_EQ(ld8(kModel + MR::kBlockFlags), 0x12);
    EXPECT_EQ(ld32(kModel + MR::kVerticalSpeed), 0u);
    EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0xFAu);
    EXPECT_EQ(states_.size(), k.state.empty() ? 0u : 1u);
    if (!k.state.empty()) {
      EXPECT_EQ(states_[0], k.state);
    }
    // The virtual slot is asked only at the animation's end and only when the offset has not
    // already led to state 53.
    if (k.ended && k.offset >= 0.5f) {
      EXPECT_EQ(fakes_["Slot133"]->call(fakes_["Slot133"]->count() - 1).args[0], 0u);
    }
  }
}

TEST_F(AttachedMarkerTest, FA920EntryAndStep) {
  probe(0, 0);
  st32(kChar + CA::kBehaviourFlags, 0x100);
  run(CharacterA_StateHandlerFA920, 1);
  EXPECT_EQ(call_log(), (Log{"Restart"}));
  EXPECT_EQ(fakes_["Restart"]->call(0).args[0], 0x09000095u);
  EXPECT_EQ(ld32(kChar + CA::kBehaviourFlags), 0x101u);

  // The queued state is asked first and a "yes" ends the step, so the default-state question never
  // reaches the log. FB100 asks the two in the opposite order.
  answers_["Queued"] = 1;
  run(CharacterA_StateHandlerFA920, 0);
  EXPECT_EQ(call_log(), (Log{"Queued"}));
  answers_["Queued"] = 0;
  answers_["Default"] = 1;
  run(CharacterA_StateHandlerFA920, 0);
  EXPECT_EQ(call_log(), (Log{"Queued", "Default"}));
  answers_["Default"] = 0;
  st32(kChar + CA::kEventBits, 1);
  st32(kChar + CA::kInputFlags, 0x7);
  run(CharacterA_StateHandlerFA920, 0);
  EXPECT_EQ(call_log(), (Log{"Queued", "Default", "Counter"}));
  EXPECT_EQ(ld32(kChar + CA::kBehaviourFlags), 0x103u);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x2u);
  EXPECT_EQ(ld8(kModel + MR::kBlockFlags), 2);
  run(CharacterA_StateHandlerFA920, 2);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(AttachedMarkerTest, FB100Entry) {
  probe(0, 0);
  stf32(kChar + CA::kForwardSpeed, 4.0f);
  st32(kChar + S3::kStateWord, 9);
  // Param 0 equals the routine's zero word, which selects mode 5 and returns before the marker is
  // created.
  run(CharacterA_StateHandlerFB100, 1, 0);
  EXPECT_EQ(call_log(), (Log{"Anim", "Rumble"}));
  EXPECT_EQ(fakes_["Anim"]->call(0).args[0], 0x090000D9u);
  const FakeCall& r = fakes_["Rumble"]->call(0);
  EXPECT_EQ(r.ecx, kPads);
  EXPECT_EQ((Words(r.args, r.args + 3)), (Words{3, 128, 50}));
  EXPECT_EQ(ld32(kChar + S3::kStateMode), 5u);
  EXPECT_EQ(ld32(kChar + S3::kStateWord), 0u);
  EXPECT_EQ(ld32(kChar + CA::kForwardSpeed), 0u);
  // Any other param: mode 0 and the marker, without the probe condition.
  run(CharacterA_StateHandlerFB100, 1, 2);
  EXPECT_EQ(call_log(), (Log{"Anim", "Rumble", "Create", "Bind"}));
  EXPECT_EQ(ld32(kChar + S3::kStateMode), 0u);
  expect_marker();
}

TEST_F(AttachedMarkerTest, FB100LeaveOnlyClearsTheSpeed) {
  stf32(kChar + CA::kForwardSpeed, 4.0f);
  // The speed is cleared before the phase is looked at, so even a phase with no work of its own
  // changes this field.
  run(CharacterA_StateHandlerFB100, 2);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kChar + CA::kForwardSpeed), 0u);
}

TEST_F(AttachedMarkerTest, FB100Steps) {
  struct Case {
    uint32_t mode;
    uint8_t hit;
    float offset, measure;
    uint32_t motion, ended;
    uint32_t second;  // the answer of the motion test at the animation's end
    Log log;
    // In mode 0 the probe and motion answers are ignored and only the animation's end matters. In
    // mode 5 the offset test includes its limit (0.5 passes) while the measure test excludes it
    // (1.0 fails), and a failed probe falls through to the motion test.
    std::vector<Words> states;
  } cases[] = {
      {0, 1, 9, 9, 1, 0, 1, {"Default", "Queued"}, {}},
      {0, 1, 9, 9, 1, 1, 1, {"Default", "Queued", "SetState"}, {{49, 0, 4}}},
      {5, 1, 0.5f, 1.5f, 1, 1, 1, {"Default", "Queued", "SetState"}, {{48, 0, 0}}},
      {5, 1, 0.5f, 1.0f, 1, 1, 1, {"Default", "Queued", "Motion", "SetState"}, {{10, 0, 0}}},
      {5, 1, kNaN, 9, 1, 0, 1, {"Default", "Queued", "Motion", "SetState"}, {{10, 0, 0}}},
      {5, 0, 9, 9, 0, 0, 1, {"Default", "Queued", "Motion"}, {}},
      {5, 0, 9, 9, 0, 1, 1, {"Default", "Queued", "Motion", "Motion", "SetState"}, {{1, 0, 0}}},
      {5, 0, 9, 9, 0, 1, 0, {"Default", "Queued", "Motion", "Motion", "SetState"}, {{5, 0, 0}}},
  };
  for (const Case& k : cases) {
    st32(kChar + S3::kStateMode, k.mode);
    probe(k.hit, k.offset, k.measure);
    int motion_calls = 0;
    uint32_t motion = k.motion, second = k.second;
    // The fake refers to this iteration's locals, so it is valid only until the iteration ends.
    // The run after the loop does not reach it, because "Default" answers 1 and ends the step
    // first.
    fakes_["Motion"]->does(
        [&](GuestContext& g, const FakeCall&) { g.g_eax = motion_calls++ == 0 ? motion : second; });
    st32(kChar + CA::kEventBits, k.ended);
    stf32(kChar + CA::kAccumAZ, 7.0f);
    run(CharacterA_StateHandlerFB100, 0);
    EXPECT_EQ(call_log(), k.log) << k.mode << " " << k.offset;
    EXPECT_EQ(states_, k.states) << k.mode << " " << k.offset;
    EXPECT_EQ(ld32(kChar + CA::kAccumAZ), 0u);
  }
  answers_["Default"] = 1;
  run(CharacterA_StateHandlerFB100, 0);
  EXPECT_EQ(call_log(), (Log{"Default"}));
}

TEST_F(AttachedMarkerTest, SecondEntryUsesEbxAsItsZero) {
  constexpr uint32_t kRet = 0x00ABCDE0;
  auto enter = [&](uint32_t eax, uint32_t ebx, uint32_t phase, uint32_t param) {
    clear_calls();
    states_.clear();
    // Taken before the five pushes. The handler must undo all 20 bytes: two saved registers, the
    // return address and the 8 bytes of arguments.
    uint32_t esp0 = c.g_esp;
    c.push(param);
    c.push(phase);
    c.push(kRet);
    c.push(0xBB);  // saved EBX
    c.push(0x55);  // saved ESI
    // This entry takes its phase from EAX minus EBX, not from the stack; the first call below puts
    // 99 in the stack slot to show that it is ignored.
    c.g_eax = eax;
    c.g_ebx = ebx;
    c.g_ecx = kChar;
    CharacterA_StateHandlerFB108();
    EXPECT_EQ(c.g_esp, esp0);
    EXPECT_EQ(c.g_ebx, 0xBBu);
    EXPECT_EQ(c.g_esi, 0x55u);
  };
  // EBX = 0: the entry of the routine with param 0.
  enter(1, 0, 99, 0);
  EXPECT_EQ(call_log(), (Log{"Anim", "Rumble"}));
  EXPECT_EQ(ld32(kChar + S3::kStateMode), 5u);
  // The return sites are numbered from FB100 even when the routine is entered at FB108, since both
  // share one body.
  EXPECT_EQ(fakes_["Anim"]->call(0).ret, guest_addr::CharacterA_StateHandlerFB100 + 1);
  // EBX = 1, EAX = 1: the per-frame step; mode 1 = EBX counts as mode 0, and the stores write 1.
  st32(kChar + S3::kStateMode, 1);
  st32(kChar + CA::kEventBits, 1);
  enter(1, 1, 0, 0);
  EXPECT_EQ(call_log(), (Log{"Default", "Queued", "SetState"}));
  // The flags argument is the routine's zero word and so becomes 1 here, while the 4 is a literal
  // and stays.
  EXPECT_EQ(states_, (std::vector<Words>{{49, 1, 4}}));
  EXPECT_EQ(ld32(kChar + CA::kForwardSpeed), 1u);
  EXPECT_EQ(ld32(kChar + CA::kAccumAZ), 1u);
  EXPECT_EQ(ld32(kModel + MR::kVerticalSpeed), 1u);
  // EBX = 2, EAX = 3, param 2 (= EBX): entry in mode 5.
  enter(3, 2, 0, 2);
  EXPECT_EQ(call_log(), (Log{"Anim", "Rumble"}));
  EXPECT_EQ(ld32(kChar + S3::kStateMode), 5u);
  EXPECT_EQ(ld32(kChar + S3::kStateWord), 2u);
}

}  // namespace attached_marker_states_test
