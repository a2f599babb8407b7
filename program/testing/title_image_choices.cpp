#include "program/testing/title_image_choices.h"

#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_global_setup.h"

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

}  // namespace

std::vector<TitleImageWord> title_image_chosen_words() {
  std::vector<TitleImageWord> words;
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
  // A package entry's unload (slot 4, its answer ignored): the base's release of its buffers.
  put_slots(words, guest_data::Node339abc_vtable,
            {{4, guest_addr::Node339abc_FreeBuffersOk, "the entry's unload"}});
  put_slots(words, guest_data::TitlePadManager_vtable,
            {{0, guest_addr::TitlePadManager_DeletingDtor, "the deleting destructor"}});
  return words;
}

std::vector<TitleImageChoice> title_image_chosen_slots() {
  return {{"EngineApplication_StartPlatform", 2}, {"EngineApplication_ReleaseGraphics", 7}};
}

std::vector<TitleImageInherit> title_image_inherits() {
  return {
      {guest_data::EngineApplication_vtable, guest_data::Application_vtable, 37},
      {guest_data::TitleRenderer_vtable, guest_data::Renderer_vtable, 64},
      {guest_data::TitlePadManager_vtable, guest_data::PadManager_vtable, 16},
  };
}
