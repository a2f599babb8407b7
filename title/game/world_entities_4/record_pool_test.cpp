// Tests of the record pool and of the split of a group's value into piece kinds.
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"

namespace record_pool_test {

// Checks the pool's construction, reset and adding, and then the routines that turn a group's
// value into piece kinds, on guest memory with neighbouring functions replaced by fakes. PoolTest
// supplies the constants of the distance maths, and AddTest builds on it with fakes for the calls
// of an ordinary add, so that a test changes just the reply it is about. KindsTest runs the split
// code itself on tables it writes. Offsets are plain numbers here and not the header's names, so a
// changed layout constant shows up as a failure.
constexpr uint32_t kEntity = 0x500000;
constexpr uint32_t kDesc = 0x510000;
constexpr uint32_t kCounts = 0x520000;
const uint32_t kPool = guest_data::RecordPool;

// 96 is the record size, so rec(7) is kPool + 672.
uint32_t rec(int i) { return kPool + 96 * i; }

class PoolTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::DefaultOrientation, {0, 0, 0, 1});
    stf32(guest_data::FloatZero, 0.0f);
    // With these values an add uses camera distance + 10 or character distance + 20, replaces the
    // defaults above 3000, and puts far 100 beyond near.
    stf32(guest_data::PanLeftSectorStart, 10.0f);
    stf32(guest_data::Float_31BA1C, 20.0f);
    stf32(guest_data::Float_32ABE0, 3000.0f);
    stf32(guest_data::FloatHundred, 100.0f);
  }
  // Offset 95 is the state byte, where 1 is free, 2 live and 4 parked; offset 76 is the stamp.
  void all_records(uint8_t state, uint32_t stamp) {
    for (int i = 0; i < 100; ++i) {
      st8(rec(i) + 95, state);
      st32(rec(i) + 76, stamp);
    }
  }
  void desc(uint16_t value, uint16_t flags) {
    put_floats(kDesc, {1, 2, 3, 1});
    put_floats(kDesc + 16, {7, 8, 9, 1});
    // In order from offset 32: height, start scatter, ring base, ring scatter, start angle and
    // angle range. The values all differ, so a field copied to the wrong place is noticed.
    put_floats(kDesc + 32, {1.0f, 0.5f, 1.25f, 0.25f, 0.75f, 6.0f});
    st32(kDesc + 56, 3);
    st32(kDesc + 60, 0);
    st16(kDesc + 64, value);
    st16(kDesc + 66, flags);
  }
};

TEST_F(PoolTest, RecordConstructAndDestruct) {
  // The entity word is filled beforehand, so the zero expected below must come from the
  // constructor.
  put_words(rec(0), {kEntity});
  call_this(PoolRecord_Construct, rec(0));
  EXPECT_EQ(ld32(rec(0)), 0u);
  EXPECT_EQ(ld32(rec(0) + 72), 2389u);
  EXPECT_EQ(ld32(rec(0) + 76), 0x7FFFFFFFu);
  EXPECT_EQ(ld8(rec(0) + 95), 1u);
  auto& release = fake(guest_addr::PoolEntity_ReleasePieces, "Release");
  // The entity is still 0 from the constructor, so this destruct frees the record without a
  // release call.
  st8(rec(0) + 95, 2);
  call_this(PoolRecord_Destruct, rec(0));
  EXPECT_TRUE(release.calls().empty());
  EXPECT_EQ(ld8(rec(0) + 95), 1u);
  st32(rec(0), kEntity);
  call_this(PoolRecord_Destruct, rec(0));
  EXPECT_EQ(release.call(0).ecx, kEntity);
  EXPECT_EQ(ld32(rec(0)), kEntity);  // not cleared
}

TEST_F(PoolTest, ConstructBuildsTheArrayThenResets) {
  // Five arguments of four bytes are removed by the callee, hence 20; the destruct helper further
  // down takes four, hence 16.
  auto& array = fake(guest_addr::Crt_ArrayConstructDestructible, "Array").pops(20);
  auto& reset = fake(guest_addr::RecordPool_Reset, "Reset");
  call_this(RecordPool_Construct, kPool);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Array", "Reset"}));
  const FakeCall& k = array.call(0);
  EXPECT_EQ(k.args[0], kPool);
  EXPECT_EQ(k.args[1], 96u);
  EXPECT_EQ(k.args[2], 100u);
  EXPECT_EQ(k.args[3], guest_addr::PoolRecord_Construct);
  EXPECT_EQ(k.args[4], guest_addr::PoolRecord_Destruct);
  EXPECT_EQ(reset.call(0).ecx, kPool);
  auto& destroy = fake(guest_addr::Crt_ArrayDestruct, "Destroy").pops(16);
  clear_calls();
  // The value compared is the number of argument bytes popped: 0, as the pool arrives in ecx.
  EXPECT_EQ(call_this(RecordPool_Destruct, kPool), 0);
  EXPECT_EQ(destroy.call(0).args[3], guest_addr::PoolRecord_Destruct);
  // The array of 100 records of 96 bytes at the pool itself, in one call.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Destroy"}));
  EXPECT_EQ(destroy.call(0).args[0], kPool);
  EXPECT_EQ(destroy.call(0).args[1], 96u);
  EXPECT_EQ(destroy.call(0).args[2], 100u);
  // The call is made at site(1), so the recorded return address is the function's address plus 1.
  EXPECT_EQ(destroy.call(0).ret, guest_addr::RecordPool_Destruct + 1);
}

TEST_F(PoolTest, ResetFreesEveryRecord) {
  auto& release = fake(guest_addr::PoolEntity_ReleasePieces, "Release");
  fake(guest_addr::Random_Int, "Random_Int").returns(0x12345677);
  all_records(4, 9);
  // Record 7 alone holds an entity, so exactly one release is expected although all 100 records
  // are parked.
  st32(rec(7), kEntity);
  st32(guest_data::CharacterTrail + 320, 5);
  st32(guest_data::LinkedObjectTrail + 320, 6);
  st32(guest_data::PieceStepStamp, 77);
  st32(kPool + 9600, 40);
  call_this(RecordPool_Reset, kPool);
  EXPECT_EQ(ld32(guest_data::CharacterTrail + 320), 0u);
  EXPECT_EQ(ld32(guest_data::LinkedObjectTrail + 320), 0u);
  EXPECT_EQ(ld32(guest_data::PieceStepStamp), 0u);
  EXPECT_EQ(ld32(kPool + 9600), 0u);
  // 0x12345677 & 31 is 0x17, or 23.
  EXPECT_EQ(ld32(kPool + 9608), 0x17u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ld8(rec(i) + 95), 1u);
  ASSERT_EQ(release.calls().size(), 1u);
  EXPECT_EQ(release.call(0).ecx, kEntity);
  EXPECT_EQ(ld32(rec(7)), kEntity);
  EXPECT_EQ(ld32(rec(7) + 76), 9u);
}

// Prepares an add that succeeds: the factory hands out kEntity, six pieces are assigned, no small
// object is found, and the build answers 1. Tests replace single replies to reach the other paths.
class AddTest : public PoolTest {
 protected:
  FakeGuestFunction* factory_ = nullptr;
  FakeGuestFunction* build_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
  void SetUp() override {
    PoolTest::SetUp();
    factory_ = &fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(kEntity);
    fake(guest_addr::RecordPool_AssignPieceKinds, "Kinds").pops(8).returns(6);
    // Writes a marker through the address it receives, which shows that the add passes the seed
    // word of the right record.
    fake(guest_addr::Random_SaveState, "SaveSeed").pops(4).does([](GuestContext&, const FakeCall& k) {
      st32(k.args[0], 0xABCD);
    });
    fake(guest_addr::FindSmallObjectAtCharacter, "Small").returns(0);
    build_ = &fake(guest_addr::PoolEntity_BuildPieces, "Build").pops(4).returns(1);
    sound_ = &fake(guest_addr::Sound_StartAtPoint, "Sound").returns(1);
    st32(guest_data::GameStateFrameCounter, 321);
    // All records start free, so an add without further set-up takes record 0.
    all_records(1, 0x7FFFFFFF);
  }
};

TEST_F(AddTest, FillsTheFirstFreeRecord) {
  // Record 0 is live, so the first free record is number 1.
  st8(rec(0) + 95, 2);
  desc(15, 0x0008);
  // The description is the one stack argument, so 4 bytes are popped.
  EXPECT_EQ(call_this(RecordPool_Add, kPool, kDesc), 4);
  EXPECT_EQ(c.al(), 1u);
  const FakeCall& f = factory_->call(0);
  EXPECT_EQ(f.ecx, guest_data::ObjectFactory);
  EXPECT_EQ(f.args[0], 0x41000097u);
  EXPECT_EQ(f.args[1], 0x4200000Fu);
  EXPECT_EQ(f.args[2], kDesc);
  uint32_t r = rec(1);
  EXPECT_EQ(ld32(r), kEntity);
  EXPECT_EQ(ld8(r + 95), 2u);
  EXPECT_EQ(ld32(r + 76), 321u);
  EXPECT_EQ(floats_at(r + 4, 4), (std::vector<float>{1, 2, 3, 1}));
  // Flag 0x40 is not set in 0x0008, so the second point is the default orientation and not the {7,
  // 8, 9, 1} of the description.
  EXPECT_EQ(floats_at(r + 20, 4), (std::vector<float>{0, 0, 0, 1}));
  // The record's order from offset 44 is ring base, ring scatter, start scatter, height, start
  // angle and angle range, so the description's values appear rearranged.
  EXPECT_EQ(floats_at(r + 44, 6), (std::vector<float>{1.25f, 0.25f, 0.5f, 1.0f, 0.75f, 6.0f}));
  EXPECT_EQ(ld32(r + 68), 3u);
  EXPECT_EQ(ld32(r + 72), 0xABCDu);
  EXPECT_EQ(ld8(r + 94), 6u);
  EXPECT_EQ(ld16(r + 92), 0x0008u);
  // The entity keeps the address of its record at offset 1020.
  EXPECT_EQ(ld32(kEntity + 1020), r);
  // No camera, no character: v = 0 + 20, not above 3000: the defaults.
  EXPECT_EQ(ldf32(r + 36), 2500.0f);
  EXPECT_EQ(ldf32(r + 40), 2025.0f);
  EXPECT_EQ(build_->call(0).ecx, kEntity);
  EXPECT_EQ(build_->call(0).args[0], r);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00024u);
  EXPECT_EQ(sound_->call(0).args[1], kDesc);
}

TEST_F(AddTest, SecondPointFlagsAndDoubledDistances) {
  constexpr uint32_t kSmall = 0x530000, kSmallVt = 0x531000;
  fake(guest_addr::FindSmallObjectAtCharacter, "Small").returns(kSmall);
  put_object(kSmall, kSmallVt);
  // Entry 52 of a table of 4-byte pointers lies at byte 208; the address put there is where the
  // next fake answers.
  st32(kSmallVt + 4 * 52, 0x532000);
  fake(0x532000, "SmallFlags").returns(0x0100);
  // 0x00C0 combines 0x40, the second point, with 0x80, the doubled distances. The object's 0x0100
  // is then merged in, which gives the 0x01C0 expected below.
  desc(15, 0x00C0);
  call_this(RecordPool_Add, kPool, kDesc);
  EXPECT_EQ(floats_at(rec(0) + 20, 4), (std::vector<float>{7, 8, 9, 1}));
  EXPECT_EQ(ld16(rec(0) + 92), 0x01C0u);
  EXPECT_EQ(ldf32(rec(0) + 36), 5000.0f);
  EXPECT_EQ(ldf32(rec(0) + 40), 4050.0f);
}

TEST_F(AddTest, FarCameraWidensTheDistances) {
  constexpr uint32_t kOwner = 0x540000, kCamera = 0x541000;
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  put_floats(kCamera + 644, {1, 2, 63});  // 60 away: 3600
  st32(guest_data::ActiveCharacter, 0x550000);
  // The character's 100 loses to the camera's 3600, so v is 3600 + 10 = 3610. That is above 3000,
  // so near becomes 3610 and far 3710.
  fake(guest_addr::DistanceSquaredFromActiveCharacter, "CharDist").returns_st0(100.0);
  desc(15, 0);
  call_this(RecordPool_Add, kPool, kDesc);
  EXPECT_EQ(ldf32(rec(0) + 40), 3610.0f);
  EXPECT_EQ(ldf32(rec(0) + 36), 3710.0f);
  // The character farther than the camera: its distance + 20.
  fake(guest_addr::DistanceSquaredFromActiveCharacter, "CharDist").returns_st0(4000.0);
  // Record 0 is live after the first add, so this one fills record 1.
  call_this(RecordPool_Add, kPool, kDesc);
  EXPECT_EQ(ldf32(rec(1) + 40), 4020.0f);
}

// The camera distance and v = distance + the constant stay on the x87 stack; near = v and far =
// v + the hundred are stored. Expected bits from a model with exact fractions, each x87 step
// rounded to 53 or 24 bits as the control word says and each store rounded to f32.
TEST_F(AddTest, CameraDistancesFromTheKeptSum) {
  constexpr uint32_t kOwner = 0x540000, kCamera = 0x541000;
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  put_floats(kCamera + 644, {0x1.678fbep+4f, -0x1.367558p+5f, -0x1.df7b0ap+4f});
  stf32(guest_data::PanLeftSectorStart, 0x1.3adb7ep+3f);
  // This is about 104.25 and not 100: the code adds whatever the global holds, so the far value
  // expected below depends on it.
  stf32(guest_data::FloatHundred, 0x1.a0fee0p+6f);
  desc(15, 0);
  struct Case {
    uint16_t cw;
    float near_sq, far_sq;
  };
  // Each case adds one group and so takes the next free record; i follows along.
  uint32_t i = 0;
  // The control words differ in their precision bits, and 0x007F selects 24 bits. Near and far
  // each come out one unit in the last place lower there, which is why the checks compare bits and
  // not rounded values.
  for (const Case& k : {Case{0x037F, 0x1.92e02ep+11f, 0x1.9fe826p+11f}, Case{0x007F, 0x1.92e02cp+11f, 0x1.9fe824p+11f}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    call_this(RecordPool_Add, kPool, kDesc);
    EXPECT_EQ(bits(ldf32(rec(i) + 40)), bits(k.near_sq));
    EXPECT_EQ(bits(ldf32(rec(i) + 36)), bits(k.far_sq));
    ++i;
  }
}

// Goes through three refusals that come before a record is taken: a value of 0, no entity from the
// factory, and a pool without a free or parked record.
TEST_F(AddTest, RefusalsChangeNoRecord) {
  desc(0, 0);
  call_this(RecordPool_Add, kPool, kDesc);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld8(rec(0) + 95), 1u);
  desc(15, 0);
  factory_->returns(0);
  call_this(RecordPool_Add, kPool, kDesc);
  EXPECT_EQ(c.al(), 0u);
  factory_->returns(kEntity);
  all_records(2, 5);
  call_this(RecordPool_Add, kPool, kDesc);
  EXPECT_EQ(c.al(), 0u);
  // Entity words that are still 0 show that none of the three calls wrote a record.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ld32(rec(i)), 0u);
}

TEST_F(AddTest, EvictsTheOldestParkedRecord) {
  desc(15, 0);
  all_records(2, 5);
  st8(rec(7) + 95, 4);
  // Records 7 and 30 tie at 50. The strict comparison keeps the first one found, so the first add
  // takes 7 and leaves 30 for the second.
  st32(rec(7) + 76, 50);
  st8(rec(30) + 95, 4);
  st32(rec(30) + 76, 50);
  st8(rec(40) + 95, 4);
  st32(rec(40) + 76, 0x80000000u);  // never below the start value
  st32(rec(7), 0x5F0000);
  call_this(RecordPool_Add, kPool, kDesc);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(rec(7)), kEntity);
  EXPECT_EQ(ld8(rec(7) + 95), 2u);
  EXPECT_EQ(ld8(rec(30) + 95), 4u);
  // A failed build leaves the record live with its entity.
  build_->returns(0);
  call_this(RecordPool_Add, kPool, kDesc);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(rec(30)), kEntity);
  EXPECT_EQ(ld8(rec(30) + 95), 2u);
  // The sound belongs to the first add; the failed build returns before it.
  EXPECT_EQ(sound_->calls().size(), 1u);
  // Only record 40 is still parked. Read as a signed number its stamp would be negative and would
  // win; the unsigned comparison passes over it, so the add is refused.
  call_this(RecordPool_Add, kPool, kDesc);
  EXPECT_EQ(c.al(), 0u);  // record 40 is never taken
}

// --- piece kinds ---

class KindsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Rows 0..8: a few distinct rows.
    for (uint32_t r = 0; r < 9; ++r) {
      // Row r holds r + 1 ones and a single five, and its second word is the total 5 + r + 1. The
      // ones sit in the lowest byte, so row 5 reads {6, 1, 0, 0} and is worth 11.
      put_words(guest_data::PieceCountTable + 8 * r, {0x00000000u | (r + 1) | (1u << 8), 5 + r + 1});
    }
  }
  // Reads ones, fives, twenty-fives and hundreds, followed by the number of pieces.
  std::vector<uint32_t> counts() {
    std::vector<uint32_t> v;
    for (int i = 0; i < 5; ++i) v.push_back(ld8(kCounts + i));
    return v;
  }
  // The split reaches its steps through a table of guest addresses, written here as offsets from
  // the function's start. In these tests 0x8C takes ones, 0x99 fives, 0xA6 twenty-fives, 0xB3
  // hundreds, and 0x2B adds a row of the count table.
  void mixed_table(std::initializer_list<uint32_t> offsets) {
    uint32_t i = 0;
    for (uint32_t o : offsets) st32(guest_data::RecordPool_SplitValueMixed_JumpTable + 4 * i++, guest_addr::RecordPool_SplitValueMixed + o);
  }
  void deal_table() {
    const uint32_t base = guest_addr::RecordPool_AssignPieceKinds;
    put_words(guest_data::RecordPool_AssignPieceKinds_JumpTable, {base + 0xD6, base + 0xF3, base + 0x110, base + 0x125});
  }
};

TEST_F(KindsTest, RowsAndTotals) {
  struct Case {
    // The ids do not follow the row order: 0x51000014 is row 1 and 0x51000010 is row 2. An id
    // without a row gives 0xFFFF and a total of 0.
    uint32_t id, row;
  } cases[] = {{0x51000011, 0}, {0x51000014, 1}, {0x51000010, 2}, {0x5100000F, 3}, {0x51000017, 4},
               {0x51000018, 5}, {0x5100001B, 6}, {0x5100001C, 7}, {0x5100001D, 8}, {0x51000012, 0xFFFF}, {0, 0xFFFF}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_std(PieceKindRowFromId, k.id), 4);
    EXPECT_EQ(c.g_eax, k.row);
    call_std(PieceRowTotalFromId, k.id);
    EXPECT_EQ(c.g_eax, k.row == 0xFFFF ? 0u : 6 + k.row);
  }
}

TEST_F(KindsTest, GreedySplit) {
  guest_fill(kCounts, 0, 5);
  EXPECT_EQ(call_this(RecordPool_SplitValueGreedy, kPool, kCounts, 99u), 8);
  // 99 is 3 x 25 + 4 x 5 + 4 x 1, which makes 11 pieces.
  EXPECT_EQ(counts(), (std::vector<uint32_t>{4, 4, 3, 0, 11}));
  guest_fill(kCounts, 0, 5);
  call_this(RecordPool_SplitValueGreedy, kPool, kCounts, 250u);
  // 250 is 2 x 100 + 2 x 25, so no fives or ones are needed.
  EXPECT_EQ(counts(), (std::vector<uint32_t>{0, 0, 2, 2, 4}));
}

TEST_F(KindsTest, MixedSplitFollowsTheTableAndMerges) {
  // Hundreds, twenty-fives, fives, ones: 131 = 100 + 25 + 5 + 1.
  mixed_table({0xB3, 0xA6, 0x99, 0x8C});
  guest_fill(kCounts, 0, 5);
  EXPECT_EQ(call_this(RecordPool_SplitValueMixed, kPool, kCounts, 131u), 8);
  EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1, 1, 1, 4}));
  // Ones only: 90 ones, then merged until no more than 16 pieces remain, the value kept.
  guest_fill(kCounts, 0, 5);
  mixed_table({0x8C, 0x8C, 0x8C, 0x8C});
  call_this(RecordPool_SplitValueMixed, kPool, kCounts, 90u);
  std::vector<uint32_t> v = counts();
  // The exact split is left open; what must hold is the limit of 16 pieces and the value of 90.
  EXPECT_LE(v[4], 16u);
  EXPECT_EQ(v[0] + 5 * v[1] + 25 * v[2] + 100 * v[3], 90u);
  // The row step: the cursor advances and the row's counts are added.
  guest_fill(kCounts, 0, 5);
  mixed_table({0x2B, 0x8C, 0x8C, 0x8C});
  st32(kPool + 9608, 6);
  call_this(RecordPool_SplitValueMixed, kPool, kCounts, 30u);
  EXPECT_EQ(ld32(kPool + 9608), 3u);  // (6 + 1) & 3
  // Row 3: {4, 1, 0, 0} worth 9; the rest 21 in ones steps 5, 5, 5, 5, 1: {25, 1, 0, 0}, 26 pieces.
  // Merging five ones into a five on every third step: 22, 18, 14 pieces.
  EXPECT_EQ(counts(), (std::vector<uint32_t>{10, 4, 0, 0, 14}));
}

TEST_F(KindsTest, MixedSplitWithoutATakingStepEnds) {
  // Every entry is the hundreds step. After two of them 50 is left, which that step cannot take,
  // so the split has to stop by itself instead of looping; the expected counts hold the two
  // hundreds.
  mixed_table({0xB3, 0xB3, 0xB3, 0xB3});
  guest_fill(kCounts, 0, 5);
  call_this(RecordPool_SplitValueMixed, kPool, kCounts, 250u);
  EXPECT_EQ(counts(), (std::vector<uint32_t>{0, 0, 0, 2, 2}));
}

TEST_F(KindsTest, AssignDealsIndicesInTableOrder) {
  deal_table();
  constexpr uint32_t kRec = 0x560000, kD = 0x570000;
  // Row 5 {6, 1, 0, 0} worth 11 matches the value: its counts are used.
  st32(kD + 60, 0x51000018);
  st16(kD + 64, 11);
  EXPECT_EQ(call_this(RecordPool_AssignPieceKinds, kPool, kRec, kD), 8);
  EXPECT_EQ(c.g_eax, 7u);
  // Passes: kind 0 -> 0, kind 1 -> 1, kinds 2, 3 nothing, then kind 0 for the other five.
  EXPECT_EQ(ld16(kRec + 84), 0x7Du);
  EXPECT_EQ(ld16(kRec + 86), 0x02u);
  EXPECT_EQ(ld16(kRec + 88), 0u);
  // Without a matching row, more than 64 live pieces: the greedy split.
  guest_fill(kRec + 84, 0, 8);
  st32(kPool + 9600, 65);
  // The id still names row 5, but 31 differs from that row's total of 11, so the row's counts are
  // not used.
  st16(kD + 64, 31);
  call_this(RecordPool_AssignPieceKinds, kPool, kRec, kD);
  EXPECT_EQ(c.g_eax, 3u);  // 25 + 5 + 1
  EXPECT_EQ(ld16(kRec + 84), 0x01u);
  EXPECT_EQ(ld16(kRec + 86), 0x02u);
  EXPECT_EQ(ld16(kRec + 88), 0x04u);
}

}  // namespace record_pool_test
