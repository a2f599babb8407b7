#include "program/testing/title_image_choices.h"

#include <cstring>
#include <numbers>
#include <string>

#include "program/testing/title_files.h"

#include "title/engine/core/ref_string.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_manager.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/engine/vertex_programs/vertex_programs.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_2.h"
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

// Bytes of the image from a word's address on, in whole words (the last one padded with zeros).
void put_bytes(std::vector<TitleImageWord>& out, uint32_t address, const std::string& bytes,
               const char* why) {
  for (size_t at = 0; at < bytes.size(); at += 4) {
    uint32_t word = 0;
    for (size_t b = 0; b < 4 && at + b < bytes.size(); ++b) {
      word |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + b])) << (8 * b);
    }
    out.push_back({address + static_cast<uint32_t>(at), word, why});
  }
}
// A zero-terminated text of the image.
void put_text(std::vector<TitleImageWord>& out, uint32_t address, const std::string& text,
              const char* why) {
  put_bytes(out, address, text + std::string(1, '\0'), why);
}

// The byte table of a switch over the characters first..last: each character's case, `other`
// for those the cases do not name.
std::string case_bytes(char first, char last, uint8_t other,
                       std::initializer_list<std::pair<const char*, uint8_t>> cases) {
  std::string bytes(static_cast<size_t>(last - first + 1), static_cast<char>(other));
  for (const auto& [characters, index] : cases) {
    for (const char* ch = characters; *ch != 0; ++ch) {
      bytes[static_cast<size_t>(*ch - first)] = static_cast<char>(index);
    }
  }
  return bytes;
}

// The string formatter's length estimate classifies a conversion's characters through the
// switch tables of its code; the tables' targets are the documents', which character reaches
// which is the runtime library's printf: the size prefixes F, I, L, N, h and l, the character
// conversions c and C, the strings s and S, the integers d, i, o, u, x and X, the floating-point
// conversions e, f, g and G (E lies below the group's range), the pointer p and the count n.
void format_tables(std::vector<TitleImageWord>& words) {
  const uint32_t format = guest_addr::RefString_Format;
  const auto jump = [&](uint32_t table, std::initializer_list<uint32_t> cases) {
    uint32_t at = table;
    for (uint32_t offset : cases) {
      words.push_back({at, format + offset, "a case of the formatter's estimate"});
      at += 4;
    }
  };
  jump(guest_data::RefString_Format_SizeJumpTable,
       {RefStringFormat::kSizeSkip, RefStringFormat::kSizeKeep});
  put_bytes(words, guest_data::RefString_Format_SizeIndexTable,
            case_bytes(RefStringFormat::kSizeFirst, RefStringFormat::kSizeLast, 1, {{"FILNhl", 0}}),
            "the size prefixes' cases");
  jump(guest_data::RefString_Format_TextJumpTable,
       {RefStringFormat::kCharConversion, RefStringFormat::kStringConversion,
        RefStringFormat::kTextOther});
  put_bytes(words, guest_data::RefString_Format_TextIndexTable,
            case_bytes(RefStringFormat::kTextFirst, RefStringFormat::kTextLast, 2,
                       {{"cC", 0}, {"sS", 1}}),
            "the text conversions' cases");
  jump(guest_data::RefString_Format_NumberJumpTable,
       {RefStringFormat::kIntConversion, RefStringFormat::kFloatConversion,
        RefStringFormat::kPointerConversion, RefStringFormat::kCountConversion,
        RefStringFormat::kNumberOther});
  put_bytes(words, guest_data::RefString_Format_NumberIndexTable,
            case_bytes(RefStringFormat::kNumberFirst, RefStringFormat::kNumberLast, 4,
                       {{"dioxXu", 0}, {"efgG", 1}, {"p", 2}, {"n", 3}}),
            "the number conversions' cases");
}

// The microcode block of creation n of the title's vertex programs.
uint32_t vertex_program_block(uint32_t n) {
  return guest_data::VertexProgramMicrocode +
         vertex_program_creation(n).microcode_steps * VertexProgramCreation::kMicrocodeStep;
}
// The creations of the main program without features (main program 0) and of special program 6
// (creation 4 fills the fourth special slot, which is special program 6's).
constexpr uint32_t kCreationPlainMesh = VertexProgramCreation::kSpecialCount + 1;
constexpr uint32_t kCreationScreenSpace = 4;

// One instruction of the graphics processor's vertex programs (four words): the operation of the
// multiply-add unit, its operands (A, B, C: a constant, a temporary or an input, with a swizzle),
// where its result goes (a temporary and or an output) and whether it ends the program.
struct VertexStep {
  uint32_t mac;
  uint32_t a_source, a_index, a_swizzle;
  uint32_t b_source, b_index;
  uint32_t c_source, c_index;
  uint32_t temp, temp_mask;
  uint32_t output, output_mask;
  bool final;
};
constexpr uint32_t kSourceTemp = 1, kSourceInput = 2, kSourceConstant = 3;
constexpr uint32_t kSwizzleXyzw = 0x1B, kSwizzleX = 0x00, kSwizzleY = 0x55, kSwizzleZ = 0xAA;
constexpr uint32_t kMacMov = 1, kMacMul = 2, kMacAdd = 3, kMacMad = 4;
constexpr uint32_t kOutPosition = 0, kOutDiffuse = 3, kOutTexture0 = 9;

void put_vertex_program(std::vector<TitleImageWord>& out, uint32_t block,
                        std::initializer_list<VertexStep> steps, const char* why) {
  // The block: a 16-bit kind (not read) and the 16-bit instruction count, then the instructions.
  out.push_back({block, static_cast<uint32_t>(steps.size()) << 16, why});
  uint32_t at = block + 4;
  for (const VertexStep& s : steps) {
    const uint32_t constant = s.a_source == kSourceConstant   ? s.a_index
                              : s.b_source == kSourceConstant ? s.b_index
                                                              : s.c_index;
    const uint32_t input = s.a_source == kSourceInput ? s.a_index : 0;
    const uint32_t w1 = s.a_swizzle | (input << 9) | (constant << 13) | (s.mac << 21);
    const uint32_t b_temp = s.b_source == kSourceTemp ? s.b_index : 0;
    const uint32_t a_temp = s.a_source == kSourceTemp ? s.a_index : 0;
    const uint32_t c_temp = s.c_source == kSourceTemp ? s.c_index : 0;
    const uint32_t w2 = ((c_temp >> 2) & 3) | (kSwizzleXyzw << 2) | ((s.b_source & 3) << 11) |
                        (b_temp << 13) | (kSwizzleXyzw << 17) | ((s.a_source & 3) << 26) |
                        (a_temp << 28);
    const uint32_t w3 = (s.final ? 1u : 0u) | (s.output << 3) |
                        ((s.output_mask != 0 ? 1u : 0u) << 11) | (s.output_mask << 12) |
                        (s.temp << 20) | (s.temp_mask << 24) | ((s.c_source & 3) << 28) |
                        ((c_temp & 3) << 30);
    for (uint32_t w : {0u, w1, w2, w3}) {
      out.push_back({at, w, why});
      at += 4;
    }
  }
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
  // The sound dispatcher's jump table (a word per command type): the case block of every type
  // that the documents name alone beside its block.
  const char* named = "a sound command's case block";
  put_slots(words, guest_data::SoundCommandJumpTable,
            {
                {1, guest_addr::SoundDispatcher_Dispatch_Entry25FE90, named},
                {2, guest_addr::SoundDispatcher_Dispatch_Entry25FEAA, named},
                {3, guest_addr::SoundDispatcher_Dispatch_Entry25FEEB, named},
                {4, guest_addr::SoundDispatcher_Dispatch_Entry25FF26, named},
                {5, guest_addr::SoundDispatcher_Dispatch_Entry25FF48, named},
                {6, guest_addr::SoundDispatcher_Dispatch_Entry25FFBF, named},
                {7, guest_addr::SoundDispatcher_Dispatch_Entry25FFF6, named},
                {8, guest_addr::SoundDispatcher_Dispatch_Entry26001C, named},
                {9, guest_addr::SoundDispatcher_Dispatch_Entry26003E, named},
                {10, guest_addr::SoundDispatcher_Dispatch_Entry260060, named},
                {11, guest_addr::SoundDispatcher_Dispatch_Entry260082, named},
                {12, guest_addr::SoundDispatcher_Dispatch_Entry2600A8, named},
                {13, guest_addr::SoundDispatcher_Dispatch_Entry2600CA, named},
                {14, guest_addr::SoundDispatcher_Dispatch_Entry2600F0, named},
                {15, guest_addr::SoundDispatcher_Dispatch_Entry260126, named},
                {17, guest_addr::SoundDispatcher_Dispatch_Entry26024F, named},
                {18, guest_addr::SoundDispatcher_Dispatch_Entry260148, named},
                {24, guest_addr::SoundDispatcher_Dispatch_Entry2601FC, named},
                {25, guest_addr::SoundDispatcher_Dispatch_Entry260230, named},
                {30, guest_addr::SoundDispatcher_Dispatch_Entry260303, named},
                {31, guest_addr::SoundDispatcher_Dispatch_Entry260331, named},
                {32, guest_addr::SoundDispatcher_Dispatch_Entry260353, named},
            });
  return words;
}

namespace {

// What a model needs of the image to be made and drawn.
void scene_words(std::vector<TitleImageWord>& words) {
  // The class registry's pair table: the fifteen creators in the order of their addresses, each
  // with a class key of the image's own (1 to 15), as the registrars hand them to the registry.
  const uint32_t creators[] = {
      guest_addr::RegisteredClass_Create_1CDE80, guest_addr::RegisteredClass_Create_1CDF00,
      guest_addr::RegisteredClass_Create_1CDF80, guest_addr::RegisteredClass_Create_1CDF90,
      guest_addr::RegisteredClass_Create_1CDFA0, guest_addr::RegisteredClass_Create_1CDFC0,
      guest_addr::RegisteredClass_Create_1CDFD0, guest_addr::RegisteredClass_Create_1CDFE0,
      guest_addr::RegisteredClass_Create_1CDFF0, guest_addr::RegisteredClass_Create_1CE010,
      guest_addr::RegisteredClass_Create_1CE020, guest_addr::RegisteredClass_Create_1CE200,
      guest_addr::RegisteredClass_Create_1CE210, guest_addr::RegisteredClass_Create_1CE220,
      guest_addr::RegisteredClass_Create_1CE230};
  uint32_t key = 0;
  for (uint32_t creator : creators) {
    const uint32_t pair = guest_data::ClassPairTable + 8 * key;
    words.push_back({pair, creator, "a creator of the class pair table"});
    words.push_back({pair + 4, ++key, "its class key"});
  }
  // The model's composite node: the table the creator at 0x1CDFD0 writes (of fifteen slots, as the
  // composite's operations reach slot 14) answers the composite's descriptor in slot 0 and holds
  // the composite's operations in their slots. The mesh class's table is the slot list's
  // (title_image_chosen_tables).
  put_slots(words, guest_data::RegisteredClass_3388B0_vtable,
            {
                {0, guest_addr::RegisteredClass_GetTypeDescriptor_1CDEE0, "the composite's descriptor"},
                {1, guest_addr::ModelNode_Instantiate, "the composite's instantiation"},
                {2, guest_addr::ModelNode_BroadcastSlot2, "its second broadcast"},
                {3, guest_addr::ModelNode_Draw, "its draw"},
                {7, guest_addr::ModelNode_DrawChildren, "its draw without the own-box test"},
                {8, guest_addr::ModelNode_Visit, "its visit"},
                {9, guest_addr::ModelNode_QueryBox, "its box query"},
                {10, guest_addr::ModelNode_QueryColumn, "its column query"},
                {11, guest_addr::ModelNode_CollectAtPoint, "its point collection"},
                {12, guest_addr::ModelNode_CountUnits, "its unit count"},
                {13, guest_addr::ModelNode_ExpandEmit, "its emission expansion"},
                {14, guest_addr::ModelNode_NumberLeaves, "its leaf numbering"},
            });
  // A view's own drawing (between its frame set-up and its frame render, which the slot list
  // binds) adds nothing and lets the draw walk go on.
  put_slots(words, guest_data::ArrayHost_vtable,
            {{16, guest_addr::ReturnTrue, "the view's own drawing: nothing more, go on"}});
  // A package texture's source: its fourth operation applies it (binds its image).
  put_slots(words, guest_data::PackageTexture_TextureSource_vtable,
            {{3, guest_addr::TextureSource_Bind, "a material's apply: its texture source's bind"}});
  // A screen layout's scales: its virtual screen is 1280 x 960 units, so a unit times the target's
  // pixels is 1/1280 (1/960) of a pixel, and the inverse scales are the units' span.
  words.push_back({guest_data::ScreenLayout_ScaleFactorX, float_bits(1.0f / 1280.0f),
                   "the virtual screen's horizontal scale"});
  words.push_back({guest_data::ScreenLayout_ScaleFactorY, float_bits(1.0f / 960.0f),
                   "its vertical scale"});
  words.push_back({guest_data::ScreenLayout_InverseScaleX, float_bits(1280.0f),
                   "its width in units"});
  words.push_back({guest_data::ScreenLayout_InverseScaleY, float_bits(960.0f), "its height in units"});
  // Vertex programs (the graphics processor's instructions) for what the scene draws, as the
  // image's own microcode is not known; both put their input position on the screen as it comes
  // (the record's matrix in constants 96 to 99, rows for row vectors: x c96 + y c97 + z c98 + c99)
  // and pass the vertex colour on.
  put_vertex_program(
      words, vertex_program_block(kCreationPlainMesh),
      {
          {kMacMul, kSourceInput, 0, kSwizzleX, kSourceConstant, 96, 0, 0, 1, 0xF, 0, 0, false},
          {kMacMad, kSourceInput, 0, kSwizzleY, kSourceConstant, 97, kSourceTemp, 1, 1, 0xF, 0, 0,
           false},
          {kMacMad, kSourceInput, 0, kSwizzleZ, kSourceConstant, 98, kSourceTemp, 1, 1, 0xF, 0, 0,
           false},
          {kMacAdd, kSourceTemp, 1, kSwizzleXyzw, 0, 0, kSourceConstant, 99, 0, 0, kOutPosition,
           0xF, false},
          {kMacMov, kSourceInput, 2, kSwizzleXyzw, 0, 0, 0, 0, 0, 0, kOutDiffuse, 0xF, true},
      },
      "the mesh program without features: the record's matrix, the colour set's colour");
  put_vertex_program(
      words, vertex_program_block(kCreationScreenSpace),
      {
          {kMacMov, kSourceInput, 0, kSwizzleXyzw, 0, 0, 0, 0, 0, 0, kOutPosition, 0xE, false},
          {kMacMov, kSourceConstant, 170, kSwizzleXyzw, 0, 0, 0, 0, 0, 0, kOutPosition, 0x1,
           false},
          {kMacMov, kSourceInput, 2, kSwizzleXyzw, 0, 0, 0, 0, 0, 0, kOutDiffuse, 0xF, false},
          {kMacMov, kSourceInput, 3, kSwizzleXyzw, 0, 0, 0, 0, 0, 0, kOutTexture0, 0xF, true},
      },
      "special program 6, the overlay's and the text's: position, colour and texture coordinates "
      "as they come (w from constant 170's 1)");
}

// What the start-up package's read needs of the image: the descriptor that the game's start-up
// hands the package manager, and the texts and table words on the read's way.
void package_words(std::vector<TitleImageWord>& words) {
  // The descriptor: the index's name, size 0 (asked of the file system) and offset 0.
  words.push_back({guest_data::StartUpPackageTable + PackageDescriptor::kName,
                   TitleFiles::kStartUpIndexNameAt, "the start-up package's index name"});
  words.push_back({guest_data::StartUpPackageTable + PackageDescriptor::kSize, 0,
                   "its size: the file system's"});
  words.push_back({guest_data::StartUpPackageTable + PackageDescriptor::kOffset, 0,
                   "its offset in its file"});
  put_text(words, TitleFiles::kStartUpIndexNameAt, TitleFiles::kStartUpIndexName,
           "the start-up package's index name");
  // A path is the name as it comes; a data file's name is the index name's stem and the file's
  // number in three digits, the stem ending at the first dot.
  put_text(words, guest_data::TextStringFormat, "%s", "the path of a read: the name itself");
  put_text(words, guest_data::PackageDirectory_FileNameFormat, "%s.%03d",
           "a data file's name: stem and number");
  put_text(words, guest_data::HeapMapDotFormat, ".", "the dot (the stem's delimiter)");
  // The sound system registers the data files of the first package as the parts of one set: a
  // part's name is the first file's name up to its dot and the part's number.
  put_text(words, guest_data::TextPartFileName, "%s%03d", "a part file's name");
  // Package objects made on a lookup miss come from blocks of sixteen.
  words.push_back({guest_data::PackageFilePool + PackageFilePool::kStep, 4,
                   "the package pool's growth step"});
  words.push_back({guest_data::PackageFilePool + PackageFilePool::kPerBlock, 16,
                   "package objects per block"});
  // The disc read scheduler's start-up hook (the last step of its initialisation) is the disc
  // scan, which takes nothing and gives nothing, as the hook: it lists the game's drive through a
  // search pattern of every name in a folder, a file's path of folder and name, the folders' own
  // separator, and a file's number read from the front of its name.
  put_slots(words, guest_data::DiscReadScheduler_vtable,
            {{ReadScheduler::kSlotStartUp, guest_addr::DiscReadScheduler_ScanDisc,
              "the scheduler's start-up hook: the disc scan"}});
  put_text(words, guest_data::TextDiscScanPattern, "%s*", "the disc scan's search pattern");
  put_text(words, guest_data::TextDiscScanFilePath, "%s%s", "a scanned file's path");
  put_text(words, guest_data::TextDiscScanNumber, "%d", "a scanned file's number");
  put_text(words, guest_data::TextPathDelimiters, "\\", "the folders' separator");
  // The bank-file reads' request pool (pool 2): its consumer takes every chunk read straight into
  // the caller's memory, and the pool answers its kind.
  put_slots(words, guest_data::ReadRequestPool2_vtable,
            {{0, guest_addr::DiscReadScheduler_AlwaysOne, "the consumer takes the chunk"},
             {2, guest_addr::Object_ReturnTwo, "the pool's kind: 2"}});
}

}  // namespace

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
  // The sound dispatcher's jump table where the documents leave a pair or a group of command
  // types to the image: the two batch ends, the two per-instance values, and the payload-less
  // and unsent types over the remaining blocks.
  const char* grouped = "a sound command's case block of its group";
  put_slots(words, guest_data::SoundCommandJumpTable,
            {
                {0, guest_addr::SoundDispatcher_Dispatch_Entry25FE7F, grouped},
                {27, guest_addr::SoundDispatcher_Dispatch_Entry25FE84, grouped},
                {28, guest_addr::SoundDispatcher_Dispatch_Entry2602AF, grouped},
                {29, guest_addr::SoundDispatcher_Dispatch_Entry2602D9, grouped},
                {22, guest_addr::SoundDispatcher_Dispatch_Entry260172, grouped},
                {23, guest_addr::SoundDispatcher_Dispatch_Entry26018C, grouped},
                {16, guest_addr::SoundDispatcher_Dispatch_Entry2601A6, grouped},
                {19, guest_addr::SoundDispatcher_Dispatch_Entry2601C0, grouped},
                {20, guest_addr::SoundDispatcher_Dispatch_Entry2601DA, grouped},
                {21, guest_addr::SoundDispatcher_Dispatch_Entry260275, grouped},
                {26, guest_addr::SoundDispatcher_Dispatch_Entry260367, grouped},
            });
  format_tables(words);
  package_words(words);
  scene_words(words);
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
