/*
 * Runs the game object's constructor, the release of its listener entry and some small virtual
 * routines on guest memory, with the routines they call replaced by fakes. A test prepares words
 * at a fixed object address, calls the routine, then checks memory, EAX and the recorded calls.
 * The number call_this returns is the count of argument bytes the routine removes from the stack,
 * so 0 means no stack arguments and 8 means two.
 */
#include "title/game/object_core/game_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace game_object_test {

constexpr uint32_t kObj = 0x500000;

class GameObjectTest : public GuestTest {};

TEST_F(GameObjectTest, ConstructStoresTheDefaults) {
  // The pattern makes each store visible: a field that must be 0 passes only if the constructor
  // wrote it, and an untouched field still reads 0xA5A5A5A5.
  for (uint32_t off = 0; off < 1024; off += 4) st32(kObj + off, 0xA5A5A5A5u);
  // A clock value other than zero tells a copied time apart from a cleared field.
  stf32(guest_data::GameClock, 12.5f);
  auto& base = fake(guest_addr::RegisteredObject_Construct, "BaseCtor");
  auto& keyed = fake(guest_addr::KeyedArray16_ctor, "KeyedCtor");
  EXPECT_EQ(call_this(GameObject_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  // The log fixes the order: the base constructor runs before the member at +864 is built.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseCtor", "KeyedCtor"}));
  EXPECT_EQ(base.calls()[0].ecx, kObj);
  EXPECT_EQ(keyed.calls()[0].ecx, kObj + 864);
  EXPECT_EQ(ld32(kObj), guest_data::GameObject_vtable);
  // Both timers run out, with the clock of construction.
  EXPECT_EQ(ld32(kObj + 640), 0u);
  EXPECT_EQ(ld32(kObj + 648), 0u);
  EXPECT_EQ(ldf32(kObj + 644), 12.5f);
  EXPECT_EQ(ldf32(kObj + 652), 12.5f);
  EXPECT_EQ(ldf32(kObj + 940), 12.5f);
  EXPECT_EQ(lds32(kObj + 852), -1);
  EXPECT_EQ(lds32(kObj + 856), -1);
  // Links: the group link is owned by the object, the other three by themselves.
  EXPECT_EQ(ld32(kObj + 892), kObj);
  // A link is three words: two zeros, then its own address. For 896, the words at 896 and 900 are
  // 0 and the one at 904 holds kObj + 896.
  for (uint32_t link : {896u, 908u, 920u}) {
    EXPECT_EQ(ld32(kObj + link), 0u);
    EXPECT_EQ(ld32(kObj + link + 4), 0u);
    EXPECT_EQ(ld32(kObj + link + 8), kObj + link);
  }
  struct Float {
    uint32_t off;
    float value;
  } floats[] = {{572, 0.8f}, {576, 0.8f}, {580, 0.8f}, {620, 0.0f}, {624, 0.1f},  {628, 1.0f},
                {632, 0.05f}, {656, 0.4f}, {660, 0.8f}, {664, 0.8f}, {772, 1.0f}, {776, 1.0f},
                {780, 1.0f}};
  // Exact comparison works because the expected literals are floats too; the offset is printed
  // when a check fails.
  for (const Float& f : floats) EXPECT_EQ(ldf32(kObj + f.off), f.value) << f.off;
  struct Word {
    uint32_t off, value;
  } words[] = {{552, 0}, {556, 0}, {564, 0}, {568, 0}, {584, 0}, {596, 0}, {600, 0}, {636, 0},
               {668, 0}, {736, 0}, {740, 0}, {744, 0}, {748, 0}, {752, 0}, {756, 0}, {768, 0},
               {860, 0}, {884, 0}, {888, 0}, {932, 0}, {936, 0}, {944, 2}, {952, 0}, {956, 0},
               {960, 0}, {964, 0}, {968, 0}, {972, 3}, {976, 6}, {980, 0}, {1000, 0}, {1004, 0},
               {1008, 0}, {1012, 0}, {1016, 0}};
  for (const Word& w : words) EXPECT_EQ(ld32(kObj + w.off), w.value) << w.off;
  // These are 16-bit fields, so a 32-bit read would drag in the neighbouring bytes: 606 and 608
  // are separate values.
  for (uint32_t off : {560u, 606u, 608u, 948u}) EXPECT_EQ(ld16(kObj + off), 0u) << off;
  EXPECT_EQ(ld8(kObj + 848), 0u);
  EXPECT_EQ(ld8(kObj + 849), 0u);
  EXPECT_EQ(ld8(kObj + 850), 20u);
  EXPECT_EQ(ld8(kObj + 851), 20u);
  EXPECT_EQ(ld8(kObj + 604), 0u);
  EXPECT_EQ(ld8(kObj + 605), 0u);
  // Fields the constructor leaves alone.
  for (uint32_t off : {588u, 592u, 672u, 704u, 984u}) EXPECT_EQ(ld32(kObj + off), 0xA5A5A5A5u) << off;
  EXPECT_EQ(ld32(kObj + 1020), 0xA5A5A5A5u);
}

// The first call clears the pointer at +568, so the second finds 0 and neither unlinks nor frees
// again.
TEST_F(GameObjectTest, ReleaseListenerEntryOnce) {
  constexpr uint32_t kEntry = 0x560000;
  st32(kObj + 568, kEntry);
  auto& remove = fake(guest_addr::List_Remove, "Remove").pops(4);
  auto& mf = fake(guest_addr::MemFree, "MemFree");
  EXPECT_EQ(call_this(GameObject_ReleaseListenerEntry, kObj), 0);
  EXPECT_EQ(call_this(GameObject_ReleaseListenerEntry, kObj), 0);
  // Unlinking comes before freeing, so the registry does not keep a pointer to released memory.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Remove", "MemFree"}));
  EXPECT_EQ(remove.calls()[0].ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(remove.calls()[0].args[0], kEntry);
  EXPECT_EQ(mf.calls()[0].args[0], kEntry);
  EXPECT_EQ(ld32(kObj + 568), 0u);
}

TEST_F(GameObjectTest, SmallVirtualRoutines) {
  EXPECT_EQ(call_this(GameObject_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::GameObject_TypeDescriptor);
  EXPECT_EQ(call_this(GameObject_ReturnTwo, kObj, 1u, 2u), 8);
  EXPECT_EQ(c.g_eax, 2u);
  constexpr uint32_t kVtable = 0x530000, kDesc = 0x540000, kFn = 0x700000;
  st32(kObj, kVtable);
  st32(kVtable, kFn);
  // The routine calls vtable slot 0 for the descriptor and answers the word at +4 of it, here
  // 0xABCD.
  put_words(kDesc, {0, 0xABCD});
  fake(kFn, "Desc").returns(kDesc);
  EXPECT_EQ(call_this(GameObject_GetTypeDescriptorWord4, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xABCDu);
  auto& dtor = fake(guest_addr::GameObject_Destruct, "Dtor");
  fake(guest_addr::MemFree, "MemFree");
  // The lambda confirms that the destructor ran on the same object that the deleting destructor
  // received.
  expect_deleting_dtor(GameObject_DeletingDestructor, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(dtor.calls().back().ecx, self); });
}

}  // namespace game_object_test
