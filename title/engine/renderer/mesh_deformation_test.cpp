#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/engine_classes/buffer_headers.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/engine/renderer/pose_state.h"
#include "title/engine/renderer/skin_asset.h"
#include "title/engine/renderer/skin_parts.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace mesh_deformation_test {

using Log = std::vector<std::string>;

constexpr uint32_t kMesh = 0x600000;
constexpr uint32_t kInstance = 0x601000;
constexpr uint32_t kPose = 0x602000;
constexpr uint32_t kList = 0x602100;      // the part's list record: its morph set
constexpr uint32_t kBindings = 0x602200;  // the self-relative binding offsets
constexpr uint32_t kBinding = 0x602300;   // {bone count, self-relative bone bytes}
constexpr uint32_t kBoneBytes = 0x602340;
constexpr uint32_t kModel = 0x603000;
constexpr uint32_t kHolder = 0x604000;  // the state of variant 2
constexpr uint32_t kEntryA = 0x605000;  // the skin asset's package entry
constexpr uint32_t kEntryB = 0x605100;  // the skin data's
constexpr uint32_t kAsset = 0x606000;
constexpr uint32_t kPivots = 0x606400;
constexpr uint32_t kSets = 0x606800;
constexpr uint32_t kSkinData = 0x607000;
constexpr uint32_t kSkinBuffer = 0x607800;
constexpr uint32_t kMatrices = 0x608000;
constexpr uint32_t kWeights = 0x609000;  // the model's morph weights
constexpr uint32_t kSecond = 0x60A000;   // the model's second bone-index table
constexpr uint32_t kWeightsField = 68;   // where the test's model keeps its morph weights

void put_selfrel(uint32_t at, uint32_t target) { st32(at, target - at); }

class MeshDeformationTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::PartDrawRecord, kPose);
    st16(kMesh + MeshBlock::kPoseBindingIndex, 1);
    put_words(kPose, {kList, kModel, kBindings, 5, 2});
    st32(kList + MorphState::kMorphSetIndex, 0xFFFFFFFFu);  // no morph set
    put_selfrel(kBindings + 4, kBinding);
    st32(kBinding + BoneGroup::kBoneCount, 2);
    put_selfrel(kBinding + BoneGroup::kBones, kBoneBytes);
    st8(kBoneBytes, 3);
    st8(kBoneBytes + 1, 1);
    st32(kModel + SkinModel::kBoneMatrices, kMatrices);
    st32(kModel + SkinModel::kVariantStates + 4 * 2, kHolder);
    st32(unplaced_datum(guest_unplaced_data::MorphWeightSource_WeightsField), kWeightsField);
    st32(kModel + kWeightsField, kWeights);
    st32(kEntryA + SkinEntry::kObject, kAsset);
    st32(kEntryB + SkinEntry::kObject, kSkinData);
    put_selfrel(kAsset + SkinAsset::kBindOffsets, kPivots);
    put_selfrel(kAsset + SkinAsset::kMorphSets, kSets);
    // Bone 3: the identity moved by (10, 20, 30), pivot (1, 2, 3); bone 1: twice the size moved
    // by (1, 2, 3), pivot (1, 1, 1).
    put_floats(kMatrices + 3 * 64, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
    put_floats(kMatrices + 1 * 64, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});
    put_floats(kPivots + 3 * 16, {1, 2, 3, 1});
    put_floats(kPivots + 1 * 16, {1, 1, 1, 1});
    st32(guest_data::BoneRegisterTable, 20);
    st32(guest_data::BoneRegisterTable + 4, 30);
    get_ = &fake(guest_addr::PackageRef_Lookup116, "PackageRef_Lookup116")
                .does([](GuestContext& g, const FakeCall& k) {
                  g.g_eax = k.ecx == kModel + SkinModel::kBaseRef    ? kEntryA
                            : k.ecx == kHolder + SkinVariant::kMeshRef ? kEntryB
                                                                       : 0;
                });
    remap_ = &fake(guest_addr::ModelRig_GetCurrentNodeMap, "GetCurrentNodeMap").returns(0);
    if (fakes_skin_stream()) {
      weight_buffer_ = &fake(guest_addr::BufferHeaders_InitEntry, "BufferHeaders_InitEntry")
                            .returns(kSkinBuffer);
      stream_ = &fake_unplaced(guest_unplaced::VertexProgramSet_SetStream);
    }
    morph_buffer_ = &fake_unplaced(guest_unplaced::MeshBlock_GetMorphTargetBuffer)
                         .does([](GuestContext& g, const FakeCall& k) {
                           g.g_eax = 0x6B0000 + 0x100 * k.args[0];
                         });
    disable_ = &fake_unplaced(guest_unplaced::VertexProgramSet_DisableAttribute);
    attribute_ = &fake_unplaced(guest_unplaced::VertexProgramSet_SetAttribute);
    fake(guest_addr::Gfx_SetVertexShaderConstants, "Constants")
        .does([this](GuestContext& g, const FakeCall& k) {
          loads_.push_back({g.g_ecx, floats_at(g.g_edx, static_cast<int>(k.args[0]))});
        });
  }
  virtual bool fakes_skin_stream() const { return true; }
  void set_up() { EXPECT_EQ(call_this(MeshBlock_SetupDeformation, kMesh, 0x5555u, kInstance), 8); }
  uint32_t feature_mask() const {
    return ld32(guest_data::VertexProgramSet + VertexProgramSet::kFeatureMask);
  }
  struct Load {
    uint32_t reg;
    std::vector<float> words;
  };
  std::vector<Load> loads_;
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* remap_ = nullptr;
  FakeGuestFunction* weight_buffer_ = nullptr;
  FakeGuestFunction* morph_buffer_ = nullptr;
  FakeGuestFunction* disable_ = nullptr;
  FakeGuestFunction* attribute_ = nullptr;
  FakeGuestFunction* stream_ = nullptr;
};

// Each bone of the mesh's binding goes to the registers of its slot: its matrix with the bind
// offset, carried through that matrix, taken off the translation, transposed, three rows.
TEST_F(MeshDeformationTest, ThePosesBoneMatricesGoToTheSlotsRegisters) {
  set_up();
  EXPECT_EQ(call_log(), (Log{"PackageRef_Lookup116", "PackageRef_Lookup116",
                             "BufferHeaders_InitEntry", "VertexProgramSet_SetStream",
                             "GetCurrentNodeMap", "Constants", "Constants"}));
  EXPECT_EQ(weight_buffer_->call(0).ecx, kSkinData);
  EXPECT_EQ(weight_buffer_->call(0).args[0], 5u);  // the part's number in the model's walk
  EXPECT_EQ(std::vector<uint32_t>(stream_->call(0).args, stream_->call(0).args + 3),
            (std::vector<uint32_t>{2, kSkinBuffer, 20}));
  EXPECT_EQ(remap_->call(0).ecx, kModel);
  ASSERT_EQ(loads_.size(), 2u);
  EXPECT_EQ(loads_[0].reg, 20u);
  EXPECT_EQ(loads_[0].words, (std::vector<float>{1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3}));
  EXPECT_EQ(loads_[1].reg, 30u);
  EXPECT_EQ(loads_[1].words, (std::vector<float>{2, 0, 0, -2, 0, 2, 0, -2, 0, 0, 2, -2}));
  EXPECT_EQ(feature_mask(), VertexProgramSet::kSkinning);
  EXPECT_EQ(ld32(kInstance + MeshInstance::kInstanceFlags), MeshInstance::kPosed);
  // The model's second table renumbers the bones once more.
  st8(kSecond + 3, 1);
  st8(kSecond + 1, 3);
  remap_->returns(kSecond);
  loads_.clear();
  set_up();
  ASSERT_EQ(loads_.size(), 2u);
  EXPECT_EQ(loads_[0].words, (std::vector<float>{2, 0, 0, -2, 0, 2, 0, -2, 0, 0, 2, -2}));
  EXPECT_EQ(loads_[1].words, (std::vector<float>{1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3}));
}

// With a morph set, its targets above the threshold are bound as streams 3 on, at most eight,
// their weights in registers 140 and 141; a target without data or whose weight is not above the
// threshold leaves its stream to the next one.
TEST_F(MeshDeformationTest, TheMorphSetsTargetsAboveTheThresholdAreBound) {
  st32(kList + MorphState::kMorphSetIndex, 1);
  st16(kSets + MorphSet::kSize + MorphSet::kTargetCount, 12);
  st16(kSets + MorphSet::kSize + MorphSet::kFirstWeight, 4);
  stf32(unplaced_datum(guest_unplaced_data::MorphWeightThreshold), 0.5f);
  for (uint32_t d = 0; d < 12; ++d) stf32(kWeights + 4 * (4 + d), 0.51f + 0.01f * d);
  stf32(kWeights + 4 * (4 + 2), 0.5f);  // target 2 at the threshold
  morph_buffer_->does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 1 ? 0 : 0x6B0000 + 0x100 * k.args[0];  // target 1 without data
  });
  st32(guest_data::VertexProgramSet + VertexProgramSet::kExtraStreamCount, 77);
  set_up();
  ASSERT_EQ(disable_->count(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(std::vector<uint32_t>(disable_->call(i).args, disable_->call(i).args + 3),
              (std::vector<uint32_t>{2, 6 + i, 6 + i}));
  }
  // Targets 0 and 3 to 9 are bound: streams 3 to 10, attributes 6 to 13.
  const std::vector<uint32_t> bound = {0, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(attribute_->count(), 8u);
  ASSERT_EQ(stream_->count(), 9u);  // the eight targets, then the weight stream
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(std::vector<uint32_t>(attribute_->call(i).args, attribute_->call(i).args + 7),
              (std::vector<uint32_t>{0x42, 2, 6 + i, 3 + i, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint32_t>(stream_->call(i).args, stream_->call(i).args + 3),
              (std::vector<uint32_t>{3 + i, 0x6B0000 + 0x100 * bound[i], 16}));
  }
  EXPECT_EQ(stream_->call(8).args[0], 2u);
  // Every target is asked for its data, a bound one a second time.
  EXPECT_EQ(morph_buffer_->count(), 12u + 8u);
  EXPECT_EQ(ld32(guest_data::VertexProgramSet + VertexProgramSet::kExtraStreamCount), 8u);
  ASSERT_GE(loads_.size(), 1u);
  EXPECT_EQ(loads_[0].reg, 140u);
  std::vector<float> want;
  for (uint32_t d : bound) want.push_back(0.51f + 0.01f * d);
  EXPECT_EQ(loads_[0].words, want);
  EXPECT_EQ(feature_mask(), VertexProgramSet::kSkinning | VertexProgramSet::kBlending);
}

// What is missing ends the set-up where it is found: before the flags for an instance whose
// vertices were changed, a rigid mesh, no pose or no bindings; after them for an asset, a variant
// state or a weight buffer that is not there. A pose without a morph state binds no morph set.
TEST_F(MeshDeformationTest, EachMissingPartEndsTheSetUp) {
  const struct {
    const char* what;
    bool flags_set;
    size_t calls;
  } cases[] = {
      {"changed", false, 0}, {"rigid", false, 0},  {"no pose", false, 0},
      {"no bindings", false, 0}, {"no asset", true, 1}, {"no variant", true, 1},
      {"no skin data", true, 2}, {"no weights", true, 3}, {"no morph state", true, 7},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string what = k.what;
    st32(kInstance + MeshInstance::kInstanceFlags,
         what == "changed" ? MeshInstance::kVerticesChanged : 0);
    st32(kMesh + MeshBlock::kMeshFlags, what == "rigid" ? MeshBlock::kRigidOnly : 0);
    st32(guest_data::PartDrawRecord, what == "no pose" ? 0 : kPose);
    st32(kPose + PoseState::kMeshBindings, what == "no bindings" ? 0 : kBindings);
    st32(kEntryA + SkinEntry::kObject, what == "no asset" ? 0 : kAsset);
    st32(kModel + SkinModel::kVariantStates + 4 * 2, what == "no variant" ? 0 : kHolder);
    st32(kEntryB + SkinEntry::kObject, what == "no skin data" ? 0 : kSkinData);
    weight_buffer_->returns(what == "no weights" ? 0 : kSkinBuffer);
    st32(kPose + PoseState::kMorphState, what == "no morph state" ? 0 : kList);
    st32(guest_data::VertexProgramSet + VertexProgramSet::kFeatureMask, 0);
    clear_calls();
    set_up();
    EXPECT_EQ(call_log().size(), k.calls);
    EXPECT_EQ(feature_mask() != 0, k.flags_set);
    EXPECT_EQ((ld32(kInstance + MeshInstance::kInstanceFlags) & MeshInstance::kPosed) != 0,
              k.flags_set);
  }
}

// The weight stream through the skin data's own header routine and the program set's stream
// set-up: the skin data is the variant's mesh data, and the pose's part number names the entry
// whose record and element lead to the part's skin influences.
class WeightStreamTest : public MeshDeformationTest {
 protected:
  bool fakes_skin_stream() const override { return false; }
};

TEST_F(WeightStreamTest, TheEntryOfThePosesPartIsBoundAsStreamTwo) {
  constexpr uint32_t kRecords = kSkinData + 0x200, kTable = kSkinData + 0x300;
  constexpr uint32_t kGroup = kSkinData + 0x380, kEntries = kSkinData + 0x400;
  constexpr uint32_t kInfluences = 0x80650000;  // in the contiguous window
  // Two part lists of 3 and 4 parts; the pose's part 5 is part 2 of the second list.
  put_words(kSkinData + GeometrySet::kFirstCount, {1, kRecords - (kSkinData + GeometrySet::kRecords), 1});
  st32(kRecords + GeometryRecord::kElementCount, 3);
  const uint32_t second = kRecords + GeometryRecord::kSize;
  put_selfrel(second + GeometryRecord::kElements, kTable);
  st32(second + GeometryRecord::kElementCount, 4);
  put_selfrel(kTable + 4 * 2, kGroup);
  put_selfrel(kGroup + GeometryElement::kData, kInfluences);
  st32(kSkinData + GeometrySet::kHeaders, kEntries);
  const uint32_t entry = kEntries + 5 * BufferHeaderEntry::kSize;
  put_words(entry, {2, 1, 0});
  set_up();
  const uint32_t header = entry + BufferHeaderEntry::kHeader;
  EXPECT_EQ(std::vector<uint32_t>({ld32(header), ld32(header + 4), ld32(header + 8)}),
            (std::vector<uint32_t>{1, 0x00650000, 0}));
  EXPECT_EQ(ld32(entry + BufferHeaderEntry::kHeaderPtr), header);
  const uint32_t slot =
      guest_data::VertexProgramSet + VertexProgramSet::kStreams + 2 * StreamSlot::kSize;
  EXPECT_EQ(ld32(slot + StreamSlot::kBuffer), header);
  EXPECT_EQ(ld32(slot + StreamSlot::kStride), 20u);
  EXPECT_EQ(ld8(slot + StreamSlot::kActive), 1);
  // And the bones of the binding went on to their registers.
  ASSERT_EQ(loads_.size(), 2u);
  EXPECT_EQ(loads_[0].reg, 20u);
  EXPECT_EQ(loads_[0].words, (std::vector<float>{1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3}));
  EXPECT_EQ(loads_[1].reg, 30u);
}

}  // namespace mesh_deformation_test
