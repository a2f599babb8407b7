#include "program/testing/title_image_choices.h"

#include <cstring>
#include <numbers>

#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"

namespace {

struct SlotWord {
  uint32_t slot;
  uint32_t function;
  const char* why;
};

void put_slots(std::vector<TitleImageWord>& out, uint32_t table,
               std::initializer_list<SlotWord> slots) {
  for (const SlotWord& s : slots) out.push_back({table + 4 * s.slot, s.function, s.why});
}

uint32_t float_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

std::vector<TitleImageWord> title_image_known_values() {
  std::vector<TitleImageWord> words;
  // The title's float constants whose value the documents give with their address (the names
  // say it: FloatHalf is the 0.5 of "a x 0.5 (float 0x2EE91C)").
  const struct {
    uint32_t address;
    float value;
  } floats[] = {
      {guest_data::FloatOne, 1.0f},          {guest_data::FloatHalf, 0.5f},
      {guest_data::FloatQuarter, 0.25f},     {guest_data::FloatEighth, 0.125f},
      {guest_data::FloatThreeQuarters, 0.75f}, {guest_data::FloatOneAndHalf, 1.5f},
      {guest_data::FloatTwo, 2.0f},          {guest_data::FloatThree, 3.0f},
      {guest_data::FloatFour, 4.0f},         {guest_data::FloatFive, 5.0f},
      {guest_data::FloatTen, 10.0f},         {guest_data::FloatTwenty, 20.0f},
      {guest_data::FloatFifty, 50.0f},       {guest_data::FloatHundred, 100.0f},
      {guest_data::FloatTenth, 0.1f},        {guest_data::FloatHundredth, 0.01f},
      {guest_data::FloatThousandth, 0.001f}, {guest_data::FloatTenThousandth, 0.0001f},
      {guest_data::FloatThreeTenths, 0.3f},  {guest_data::FloatSixTenths, 0.6f},
      {guest_data::FloatMinusOne, -1.0f},    {guest_data::FloatColourMax, 255.0f},
      {guest_data::FloatTwoPow32, 4294967296.0f},
      {guest_data::FloatPi, std::numbers::pi_v<float>},
      {guest_data::FloatTwoPi, 2 * std::numbers::pi_v<float>},
      {guest_data::FloatHalfPi, std::numbers::pi_v<float> / 2},
      {guest_data::FloatMinusHalfPi, -std::numbers::pi_v<float> / 2},
      {guest_data::FloatMinusPi, -std::numbers::pi_v<float>},
      {guest_data::FloatQuarterPi, std::numbers::pi_v<float> / 4},
      {guest_data::FloatMinusQuarterPi, -std::numbers::pi_v<float> / 4},
      {guest_data::FloatThreeQuarterPi, 3 * std::numbers::pi_v<float> / 4},
      {guest_data::FloatSixthPi, std::numbers::pi_v<float> / 6},
      {guest_data::FloatTwelfthPi, std::numbers::pi_v<float> / 12},
      {guest_data::FloatDegreesToRadians, std::numbers::pi_v<float> / 180},
  };
  for (const auto& f : floats) words.push_back({f.address, float_bits(f.value), "a named constant"});
  const double two_pi = 2 * std::numbers::pi;
  uint64_t bits;
  std::memcpy(&bits, &two_pi, 8);
  words.push_back({guest_data::DoubleTwoPi, static_cast<uint32_t>(bits), "a named constant"});
  words.push_back({guest_data::DoubleTwoPi + 4, static_cast<uint32_t>(bits >> 32), "a named constant"});
  return words;
}

std::vector<TitleImageWord> title_image_chosen_words() {
  std::vector<TitleImageWord> words;
  // The rates the game's per-frame constants were tuned at and its time scale: the display's 60
  // frames a second, time at its own pace.
  words.push_back({guest_data::BaseRate, 60, "the rate the game's constants were tuned at"});
  words.push_back({guest_data::TickRate, 60, "the tick rate of tick-based quantities"});
  words.push_back({guest_data::TimeScale, float_bits(1.0f), "time at its own pace"});
  // Values of the title's data that the code reads from the image: the two heaps' region sizes
  // (heap 0, the default heap, gets most of the console's 64 MB beside the frame buffers) and the
  // alignment of each alignment class (class c aligns to 16 << (c - 1)).
  words.push_back({guest_data::HeapRegionSize0, 24u << 20, "the default heap's region"});
  words.push_back({guest_data::HeapRegionSize1, 4u << 20, "the second heap's region"});
  for (uint32_t cls = 1; cls < 7; ++cls) {
    words.push_back({guest_data::HeapAlignTable + 4 * cls, 16u << (cls - 1), "a class's alignment"});
  }
  // The game's application. Slots 2-7 are the start-up and shut-down stages, 8-16 the create
  // hooks (called 15, 13, 8, ..., 16), 17-25 the destroy hooks, 27 and 28 the two frame stages
  // and 29-36 the frame hooks (called 32, 33, 30, 35, 34, 29, 36, 31).
  put_slots(words, guest_data::GameApplication_vtable,
            {
                {0, guest_addr::GameApplication_DeletingDtor, "the deleting destructor"},
                {1, guest_addr::GameApplication_GetConstantPointer, "an operation not called"},
                // 2: the platform start-up (its binding's chosen slot)
                {3, guest_addr::GameApplication_SetGlobalText,
                 "the stage the game overrides: its text, then the engine's subsystems"},
                {4, guest_addr::GameApplication_StartUp,
                 "the game's start-up once every subsystem exists"},
                {5, guest_addr::GameApplication_Shutdown, "the game's shut-down"},
                {6, guest_addr::Application_DestroySubsystems, "the engine's shut-down"},
                // 7: the graphics release (its binding's chosen slot)
                {8, guest_addr::GameApplication_CreateRenderer,
                 "the renderer, once the package manager exists"},
                {9, guest_addr::GameApplication_CreatePadManager, "the pad manager"},
                {10, guest_addr::GameApplication_CreateSoundSystem, "the sound system"},
                {11, guest_addr::Application_CreateBuffer256, "the 256-byte block"},
                {12, guest_addr::Application_CreateWordPair, "the word pair"},
                {13, guest_addr::Application_CreateNamedTable, "the debug settings, second"},
                {14, guest_addr::Application_CreateDebugItemList, "the debug item list"},
                {15, guest_addr::Application_CreatePackageManager, "the package manager, first"},
                {16, guest_addr::Application_CreateStub, "the last hook, whose answer is the stage's"},
                {17, guest_addr::Application_DestroyPackageManager, "destroyed after its users"},
                {18, guest_addr::Application_DestroyNamedTable, "destroy hook"},
                {19, guest_addr::Application_DestroyAssets, "destroy hook"},
                {20, guest_addr::Application_DestroyRenderer, "destroy hook"},
                {21, guest_addr::Application_DestroyPadManager, "destroy hook"},
                {22, guest_addr::Application_DestroySoundQueue, "destroy hook"},
                {23, guest_addr::Application_DestroyDebugItemList, "destroyed first"},
                {24, guest_addr::Application_CreateStub, "a destroy hook with nothing to do"},
                {25, guest_addr::Application_CreateStub, "a destroy hook with nothing to do"},
                // 26: the frame (its binding)
                {27, guest_addr::GameApplication_ForwardA, "the engine's frame step"},
                {28, guest_addr::GameApplication_FrameUpdate, "the game's frame update"},
                {29, guest_addr::Application_CreateStub, "a frame hook with nothing to do"},
                {30, guest_addr::Application_FrameHeap, "the heap's upkeep, throttled"},
                {31, guest_addr::GameApplication_ForwardB, "the renderer's frame, last"},
                {32, guest_addr::Application_FramePads, "the pads, first"},
                {33, guest_addr::Application_FramePackages, "the packages"},
                {34, guest_addr::Application_FrameAssets, "the assets"},
                {35, guest_addr::Application_FrameSound, "the sound"},
                {36, guest_addr::Application_CreateStub, "a throttled hook with nothing to do"},
            });
  // The engine's application class: the base's deleting destructor and stages.
  put_slots(words, guest_data::EngineApplication_vtable,
            {
                {3, guest_addr::Application_CreateSubsystems, "the engine's start-up"},
                {6, guest_addr::Application_DestroySubsystems, "the engine's shut-down"},
                {27, guest_addr::Application_FrameStep, "the engine's frame step"},
            });
  put_slots(words, guest_data::Application_vtable,
            {
                {0, guest_addr::Application_DeletingDtor, "the deleting destructor"},
                {3, guest_addr::Application_CreateSubsystems, "the engine's start-up"},
                {6, guest_addr::Application_DestroySubsystems, "the engine's shut-down"},
                {8, guest_addr::Application_CreateRenderer, "create hook"},
                {9, guest_addr::PadManager_Create, "create hook"},
                {10, guest_addr::SoundQueue_Create, "create hook"},
                {11, guest_addr::Application_CreateBuffer256, "create hook"},
                {12, guest_addr::Application_CreateWordPair, "create hook"},
                {13, guest_addr::Application_CreateNamedTable, "create hook"},
                {14, guest_addr::Application_CreateDebugItemList, "create hook"},
                {15, guest_addr::Application_CreatePackageManager, "create hook"},
                {16, guest_addr::Application_CreateStub, "create hook"},
                {27, guest_addr::Application_FrameStep, "the engine's frame step"},
                {29, guest_addr::Application_FrameAssets, "frame hook"},
                {31, guest_addr::Application_FrameRenderer, "frame hook"},
                {32, guest_addr::Application_FramePads, "frame hook"},
                {33, guest_addr::Application_FramePackages, "frame hook"},
                {35, guest_addr::Application_FrameSound, "frame hook"},
                {30, guest_addr::Application_FrameHeap, "frame hook"},
            });
  // The game's renderer: its deleting destructor, and the display start-up that slot 1 runs
  // through slot 2 with the game's display record.
  put_slots(words, guest_data::TitleRenderer_vtable,
            {
                {0, guest_addr::TitleRenderer_DeletingDtor, "the deleting destructor"},
                {1, guest_addr::SubmitDisplayRecord, "the renderer's start, with the display record"},
            });
  put_slots(words, guest_data::Renderer_vtable,
            {{2, guest_addr::Renderer_StartDisplay, "the display start-up (configuration)"}});
  put_slots(words, guest_data::TitlePadManager_vtable,
            {{0, guest_addr::TitlePadManager_DeletingDtor, "the deleting destructor"}});
  return words;
}

std::vector<TitleImageChoice> title_image_chosen_slots() {
  return {{"EngineApplication_StartPlatform", 2}, {"EngineApplication_ReleaseGraphics", 7}};
}

std::vector<TitleImageTableChoice> title_image_chosen_tables() {
  // The mesh class's table is the one of the class registry's tables whose slot 0 holds the mesh
  // class's type-descriptor accessor; the image makes it the table of the creator at 0x1CDFC0.
  return {{"MeshBlock_vtable", guest_data::RegisteredClass_338874_vtable}};
}

std::vector<TitleImageInherit> title_image_inherits() {
  // Each derived table keeps as many of its base's words as it has room for before the next
  // known datum of the image; a base that inherits comes first.
  return {
      {guest_data::EngineApplication_vtable, guest_data::Application_vtable, 37},
      {guest_data::TitleRenderer_vtable, guest_data::Renderer_vtable, 18},
      {guest_data::TitlePadManager_vtable, guest_data::PadManager_vtable, 2},
      {guest_data::Object2f0400_vtable, guest_data::ArrayHost_vtable, 80},
      {guest_data::CameraOwner_vtable, guest_data::Object2f0400_vtable, 80},
  };
}
