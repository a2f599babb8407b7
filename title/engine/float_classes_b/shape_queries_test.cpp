/*
 * Runs the plain and the filtered shape query over one small model built in guest memory, with
 * fake virtual functions in place of the shape objects. Three elements point to three objects with
 * 2, 0 and 1 states, and the 0 is filled in as 3 on first use. The tests mainly check which
 * objects are asked and which state address each receives, as that address depends on all elements
 * before it. Recorded calls add up within a test.
 */
#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

namespace shape_queries_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kItem = 0x501000;
constexpr uint32_t kSlot = 0x502000;
constexpr uint32_t kPackage = 0x503000;
constexpr uint32_t kRoot = 0x504000;
constexpr uint32_t kEntry = 0x505000;
constexpr uint32_t kData = 0x506000;
constexpr uint32_t kTable = 0x506400;
constexpr uint32_t kSecond = 0x506800;
constexpr uint32_t kBase = 0x507000;  // the root table's entry for ID 0
constexpr uint32_t kStates = 0x508000;
constexpr uint32_t kElements = 0x509000;
constexpr uint32_t kElementMatrix = 0x50A000;
constexpr uint32_t kModel = 0x50B000;
constexpr uint32_t kQuery = 0x50C000;
constexpr uint32_t kVtable = 0x50D000;
constexpr uint32_t kObjects = 0x50E000;  // object k at kObjects + 0x100 k
constexpr uint32_t kQueryFn = 0x120000;
constexpr uint32_t kFilteredFn = 0x120010;

uint32_t object(uint32_t k) { return kObjects + 0x100 * k; }

// Both slot pointers of the instance lead to the same record, so one set of data serves the query
// of the active slot and the filtered one.
class ShapeQueriesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kItem);
    st32(kSelf + 40, kElements);
    st32(kSelf + 80, kSlot);
    st32(kSelf + 160, kSlot);  // slot 3's record
    st32(kSelf + 84, kPackage);
    st32(kSlot + 60, kPackage);
    st32(kPackage + 36, kRoot);
    st32(kRoot + 104, kBase - (kRoot + 104));
    st32(kEntry + 12, kData);
    st32(kSlot + 32, kStates);
    // The number of states the slot holds. The fixture uses 2 + 3 + 1 = 6, which leaves room.
    st32(kSlot + 40, 10);
    // Two first-group elements (A = 1, B = 1) and one second-group element.
    put_words(kData + 104, {1, 0, 1, 0, 1});
    // The offset is relative to its own field and points 8 bytes before the entries, because the
    // code adds that header size.
    st32(kData + 108, (kTable - 8) - (kData + 108));
    st32(kData + 124, (kSecond - 8) - (kData + 124));
    // An entry is five words long: the element number comes first, then the ID whose index bits
    // choose the object.
    put_words(kTable, {0, 0x0F000000u, 0, 0, 0, 1, 0x0F000001u});
    put_words(kTable + 40, {2, 0x0F000002u});  // the unfiltered walk reads every group here
    put_words(kSecond, {2, 0x0F000002u});
    // Element records are 72 bytes with the matrix pointer at +12. Only element 2 needs one, since
    // the first group uses the model matrix.
    st32(kElements + 72 * 2 + 12, kElementMatrix);
    // Entries 11 and 13 are the plain and the filtered query.
    put_vtable(kVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kQueryFn, 0, kFilteredFn});
    const uint16_t counts[] = {2, 0, 1};
    for (uint32_t k = 0; k < 3; ++k) {
      st32(object(k), kVtable);
      // This flag lets an object take part in the plain query.
      st32(object(k) + 4, 0x100);
      st16(object(k) + 80, counts[k]);
      put_words(kBase + 20 * k, {0x0A000010u + k});
      st32(kBase + 20 * k + 12, object(k));
    }
    for (uint32_t i = 0; i < 16; ++i) stf32(kModel + 4 * i, static_cast<float>(i + 1));
    fake(guest_addr::ModelInstance_ActivateLodSlot, "ActivateLodSlot").pops(4).returns(1);
    fake(guest_addr::PackageRef_Get116, "PackageRef_Get116").returns(kEntry);
    fake(guest_addr::DataTable20_FindEntry, "DataTable20_FindEntry").pops(4).returns(kBase);
    fake(guest_addr::IdTable_Find, "IdTable_Find").returns(0);
    // Object 1 starts with a count of 0, so it is the one that needs filling. The 3 written here
    // moves object 2 to state 5.
    fill_ = &fake(guest_addr::Object_QuerySlot14Short, "QuerySlot14").does([](GuestContext&, const FakeCall& k) {
      st16(k.ecx + 80, 3);
    });
    multiply_ = &fake(guest_addr::Xgx_MatrixMultiply, "MatrixMultiply").pops(12);
    // The word is taken during the call because the next element reuses the same query block.
    query_ = &fake(kQueryFn, "slot 11").pops(16).does([this](GuestContext&, const FakeCall&) {
      first_matrix_word_.push_back(ld32(kQuery + 52));
    });
    filtered_ = &fake(kFilteredFn, "slot 13").pops(8);
  }
  std::vector<uint32_t> first_matrix_word_;
  FakeGuestFunction *fill_, *multiply_, *query_, *filtered_;
};

// States are 104 bytes each, so the three objects start at entries 0, 2 and 5. Only the
// second-group element needs a matrix product, and it gets flag 0.
TEST_F(ShapeQueriesTest, EveryEligibleElementWithItsStates) {
  EXPECT_EQ(call_this(ModelInstance_QueryShapes, kSelf, kModel, kQuery, 0x77u), 12);
  ASSERT_EQ(query_->count(), 3u);
  const uint32_t objs[] = {object(0), object(1), object(2)};
  const uint32_t states[] = {kStates, kStates + 104 * 2, kStates + 104 * 5};  // 2, then 3 filled in
  const uint32_t flags[] = {1, 1, 0};
  for (uint32_t i = 0; i < 3; ++i) {
    const FakeCall& k = query_->call(i);
    EXPECT_EQ(k.ecx, objs[i]);
    EXPECT_EQ(k.args[0], kQuery);
    EXPECT_EQ(k.args[1], states[i]);
    EXPECT_EQ(k.args[2], flags[i]);
    EXPECT_EQ(k.args[3], 0x77u);
  }
  EXPECT_EQ(first_matrix_word_[0], ld32(kModel));  // the model matrix, copied
  EXPECT_EQ(fill_->count(), 1u);
  EXPECT_EQ(fill_->call(0).ecx, object(1));
  ASSERT_EQ(multiply_->count(), 1u);
  EXPECT_EQ(multiply_->call(0).args[0], kQuery + 52);
  EXPECT_EQ(multiply_->call(0).args[1], kElementMatrix);
  EXPECT_EQ(multiply_->call(0).args[2], kModel);
  EXPECT_EQ(ld32(kQuery + 44), kItem);
  EXPECT_EQ(ld32(kQuery + 48), 0u);
}

// Object 0 lacks the 0x100 flag and element 1 has its exclusion bit set, yet object 2 still gets
// entry 2 + 3 = 5.
TEST_F(ShapeQueriesTest, ExcludedAndUnflaggedElementsStillAdvanceTheStates) {
  st32(kSlot, 0x2);           // element 1 excluded
  st32(object(0) + 4, 0x80);  // object 0 takes no part
  call_this(ModelInstance_QueryShapes, kSelf, kModel, kQuery, 0u);
  ASSERT_EQ(query_->count(), 1u);
  EXPECT_EQ(query_->call(0).ecx, object(2));
  EXPECT_EQ(query_->call(0).args[1], kStates + 104 * 5);
  // The remap table translates the element number.
  st32(kSlot + 76, 0x50F000);
  // Element 2 now maps to record 0, whose matrix pointer is set next. The product is the second
  // recorded one because the calls were not cleared.
  st8(0x50F000 + 2, 0);
  st32(kElements + 12, 0x50F100);
  call_this(ModelInstance_QueryShapes, kSelf, kModel, kQuery, 0u);
  EXPECT_EQ(multiply_->call(1).args[1], 0x50F100u);
}

// Checks two early exits in turn: a failed slot activation, then a working one with no state
// array.
TEST_F(ShapeQueriesTest, NothingWithoutSlotDataOrStates) {
  fake(guest_addr::ModelInstance_ActivateLodSlot, "ActivateLodSlot").pops(4).returns(0);
  call_this(ModelInstance_QueryShapes, kSelf, kModel, kQuery, 0u);
  fake(guest_addr::ModelInstance_ActivateLodSlot, "ActivateLodSlot").pops(4).returns(1);
  st32(kSlot + 32, 0);
  call_this(ModelInstance_QueryShapes, kSelf, kModel, kQuery, 0u);
  EXPECT_EQ(query_->count(), 0u);
}

// The filtered query writes its matrix at +16 of the query block, where the plain one uses +52.
TEST_F(ShapeQueriesTest, FilteredQueriesOnSlotThree) {
  EXPECT_EQ(call_this(ModelInstance_QueryShapesFiltered, kSelf, kModel, kQuery), 8);
  ASSERT_EQ(filtered_->count(), 3u);
  EXPECT_EQ(filtered_->call(0).args[1], kStates);
  EXPECT_EQ(filtered_->call(1).args[1], kStates + 104 * 2);
  EXPECT_EQ(filtered_->call(2).args[1], kStates + 104 * 5);
  EXPECT_EQ(ld32(kQuery + 16), ld32(kModel));
  EXPECT_EQ(multiply_->call(0).args[0], kQuery + 16);
  // A filter: only the element whose root entry carries that ID.
  st32(kQuery + 84, 0x0A000011u);
  call_this(ModelInstance_QueryShapesFiltered, kSelf, kModel, kQuery);
  // Three calls from the unfiltered run and one new one. Object 0 fails the filter but still
  // counts its 2 states, so object 1 is given entry 2.
  ASSERT_EQ(filtered_->count(), 4u);
  EXPECT_EQ(filtered_->call(3).ecx, object(1));
  EXPECT_EQ(filtered_->call(3).args[1], kStates + 104 * 2);
}

using ShapeQueriesDeathTest = ShapeQueriesTest;

// The first table alone reaches 5 states against a limit of 4, so the stop comes before the second
// table is walked. The expected text is the routine's name in the stop message.
TEST_F(ShapeQueriesDeathTest, MoreStatesThanTheSlotHolds) {
  st32(kSlot + 40, 4);  // 2 + 3 entries in the first group
  EXPECT_DEATH(call_this(ModelInstance_QueryShapesFiltered, kSelf, kModel, kQuery), "ModelInstance_QueryShapesFiltered");
}

}  // namespace shape_queries_test
