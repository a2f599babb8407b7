/*
 * Runs the trial's entry routine with its five guest calls faked and checks what it writes to the
 * object, the progress record and two globals. SetUp fills the object with 0x5555 and gives the
 * record distinct numbers, so each saved, kept or cleared word can be recognised by its value. The
 * first test takes the path with a negative saved word, and the second takes the restoring path,
 * then the object as its own registered object, then the alternative mode.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"

namespace trial_entry_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kOther = 0x510000;

class TrialEntryTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    rec_ = guest_data::GameProgressRecord;
    // The real routine removes its one stack argument, so the fake must pop the same 4 bytes to
    // keep the guest stack level.
    clamp_ = &fake(guest_addr::GameProgress_SetClampedInt4, "ClampInt").pops(4);
    // Leaves a result on the x87 stack, which the entry routine has to pop; the depth comparison
    // in the first test checks this.
    clampf_ = &fake(guest_addr::GameProgress_SetClampedFloat72, "ClampFloat").pops(4).returns_st0(0.0);
    current_ = &fake(guest_addr::SmallObject_GetRegistered, "Current").returns(kOther);
    keys_ = &fake(guest_addr::TrialObject_SetKeyProgressFlags, "KeyFlags").pops(4);
    clear_ = &fake(guest_addr::ClearField112, "Clear112").returns(1);
    for (uint32_t off = 296; off < 428; off += 4) st32(kObj + off, 0x5555);
    put_words(rec_ + 4, {77, 88, 99});
    st32(rec_ + 280, 4);
    st32(kObj + 220, 0x010000D3);
    st32(guest_data::GameStateFlags, 0);
    st32(guest_data::TargetCountdown, 0x40400000);
  }
  uint32_t rec_;
  FakeGuestFunction *clamp_, *clampf_, *current_, *keys_, *clear_;
};

TEST_F(TrialEntryTest, InstallsDefaultsAndSavesTheRecord) {
  st32(kObj + 320, 0xFFFFFFFF);
  uint32_t depth = c.g_fpu_top;
  EXPECT_EQ(call_this(SmallObject_ResetTextIds, kObj), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(c.g_fpu_top, depth);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ClampInt", "ClampFloat", "Current", "KeyFlags", "Clear112"}));
  EXPECT_EQ(clamp_->call(0).ecx, rec_);
  EXPECT_EQ(clamp_->call(0).args[0], 160u);
  EXPECT_EQ(clampf_->call(0).arg_f32(0), 0.0f);
  EXPECT_EQ(keys_->call(0).args[0], 0x010000D3u);
  EXPECT_EQ(clear_->call(0).ecx, kObj);
  std::vector<uint32_t> ids;
  // Nine words: four texts, four spawns and the result flag at +384.
  for (uint32_t off = 352; off <= 384; off += 4) ids.push_back(ld32(kObj + off));
  EXPECT_EQ(ids, (std::vector<uint32_t>{0x280000AD, 0x280000AE, 0x280000AF, 0xFFFFFFFF, 0x0400012C, 0x0400012E,
                                        0x0400012D, 0xFFFFFFFF, 0xFFFFFFFF}));
  for (uint32_t off : {388u, 392u, 332u}) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  for (uint32_t off : {344u, 308u, 309u, 400u, 310u, 401u}) EXPECT_EQ(ld8(kObj + off), 0u) << off;
  EXPECT_EQ(ld32(kObj + 396), 1u);
  EXPECT_EQ(ld32(guest_data::CreatureSearchArgument), 0u);
  EXPECT_EQ(ld32(kObj + 312), 77u);
  EXPECT_EQ(ld32(kObj + 316), 88u);
  EXPECT_EQ(ld32(rec_ + 8), 88u);  // a negative saved word restores nothing
  EXPECT_EQ(ld32(rec_ + 12), 99u);
  EXPECT_EQ(ld16(rec_ + 84), 0u);
  EXPECT_EQ(ld16(rec_ + 80), 3u);
  EXPECT_EQ(ld16(rec_ + 82), 9u);
  EXPECT_EQ(ld32(kObj + 300), 4u);
  EXPECT_EQ(ld32(kObj + 304), kOther);
  EXPECT_EQ(ld32(guest_data::TargetCountdown), 0u);
  EXPECT_EQ(ld32(kObj + 172), 2u);
  // The entry routine leaves the state word alone, so the filler is still there.
  EXPECT_EQ(ld32(kObj + 296), 0x5555u);
}

TEST_F(TrialEntryTest, SavedWordPreviousObjectAndAltMode) {
  st32(kObj + 320, 42);
  current_->returns(kObj);
  EXPECT_EQ(call_this(SmallObject_ResetTextIds, kObj), 0);
  EXPECT_EQ(ld32(rec_ + 8), 42u);
  EXPECT_EQ(ld32(rec_ + 12), 42u);
  EXPECT_EQ(ld32(kObj + 316), 88u);  // saved before the restore
  EXPECT_EQ(ld32(kObj + 304), 0x5555u);  // the object itself is not its own previous object

  current_->returns(kOther);
  // An object other than this one is registered again, so the zero below can come only from the
  // mode bit and not from a skipped store.
  st32(guest_data::GameStateFlags, 0x8);
  EXPECT_EQ(call_this(SmallObject_ResetTextIds, kObj), 0);
  EXPECT_EQ(ld32(kObj + 304), 0u);
}

}  // namespace trial_entry_test
