/*
 * Runs CreateModelForObject over a small chain of guest objects, with its callees faked. The Fill
 * fake copies key_ and id_ into the query, so a test picks the path by setting them before run().
 * The call log then shows which steps ran and that the query is destroyed on each path.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"

namespace model_creation_test {

constexpr uint32_t kScene = 0x500000;
constexpr uint32_t kNode = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kTableOwner = 0x530000;
constexpr uint32_t kPackage = 0x540000;

class ModelCreationTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kNode + 168, kOwner);
    // Member240 answers kOwner + 240, and the table owner is read 20 bytes into that. From there
    // offset 120 leads to kPackage, the object asked for the data.
    st32(kOwner + 240 + 20, kTableOwner);
    st32(kTableOwner + 120, kPackage);
    fake(guest_addr::ResourceNode_GetIndexedRecord, "Record").returns(0x550000);
    fake(guest_addr::SmallObject_GetMember240, "Member240").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx + 240;
    });
    data_ = &fake(guest_addr::ResourceObj_GetObject132, "Data").returns(0x560000);
    fake(guest_addr::ModelQuery_Construct, "QueryCtor");
    // Stands in for the real fill: it removes three arguments and writes the two query words the
    // routine branches on, key at 12 and ID at 16.
    fill_ = &fake(guest_addr::ModelQuery_Fill, "Fill").pops(12).does([this](GuestContext& g, const FakeCall&) {
      st32(g.g_ecx + 12, key_);
      st32(g.g_ecx + 16, id_);
    });
    fake(guest_addr::ModelQuery_Destruct, "QueryDtor");
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x570000);
    fake(guest_addr::ResourceNode_FindTypeRecord, "NodeType").returns(0x580000);
    make_ = &fake(guest_addr::CreateItemForTypedRecord, "Make").returns(0x590000);
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  }
  uint32_t run() {
    // The 4 is the node argument, which the routine removes itself.
    EXPECT_EQ(call_this(CreateModelForObject, kScene, kNode), 4);
    return c.g_eax;
  }
  uint32_t key_ = 0, id_ = 0;
  FakeGuestFunction *data_, *fill_, *make_, *attach_;
};

// With ID 0 the type lookup, creation and attachment are all skipped.
TEST_F(ModelCreationTest, NoModelNamedCreatesNothing) {
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Record", "Member240", "Data", "QueryCtor", "Fill", "QueryDtor"}));
  EXPECT_EQ(data_->call(0).ecx, kPackage);
  EXPECT_EQ(std::vector<uint32_t>(fill_->call(0).args, fill_->call(0).args + 3),
            (std::vector<uint32_t>{0x550000, 0x560000, kNode}));
}

TEST_F(ModelCreationTest, TypeRecordFromTheKeyOrTheNode) {
  key_ = 0x01000044;
  id_ = 0x02000055;
  EXPECT_EQ(run(), 0x590000u);
  // A nonzero key takes the record from Find (0x570000); with key 0 below, it comes from the node
  // (0x580000).
  EXPECT_EQ(make_->call(0).args[0], 0x570000u);
  EXPECT_EQ(make_->call(0).args[1], 0x02000055u);
  EXPECT_EQ(attach_->call(0).ecx, kScene);
  EXPECT_EQ(attach_->call(0).args[0], 0x590000u);
  EXPECT_EQ(call_log().back(), "QueryDtor");
  // Drops the first run's calls so that call(0) and the log describe the next run alone.
  clear_calls();
  key_ = 0;
  run();
  EXPECT_EQ(make_->call(0).args[0], 0x580000u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Record", "Member240", "Data", "QueryCtor", "Fill", "NodeType",
                                                  "Make", "Attach", "QueryDtor"}));
  // When creation fails, the routine answers 0 and must not attach a null item.
  make_->returns(0);
  clear_calls();
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(attach_->count(), 0u);
}

}  // namespace model_creation_test
