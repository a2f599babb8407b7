// The table of the 529 vertex-program creations: the declaration, the microcode block and the
// handle slot of each, and the return address of its call.
#include "title/engine/renderer/vertex_program_set.h"
#include "title/engine/vertex_programs/vertex_programs.h"

namespace {

// One row for a creation outside the main run. These are spelled out in full because neither the
// declaration nor the microcode position follows a formula in n, and the slot order has one
// exchange. Rows are positional: creation n is read from row n - 1, so inserting, dropping or
// sorting a row gives every later creation another one's data.
struct SpecialCreation {
  // Zero-based, while the D labels in the table count from one: 8 stands for D9 and 0 for D1.
  uint32_t declaration;
  // Counted in the same 8-byte steps as the main table, so 73332 means 586656 bytes. Values need
  // not rise from row to row (creation 14 has 73718 after 73757 for creation 13) and may repeat
  // where two creations share a block.
  uint32_t microcode_steps;
  // A byte offset, not a slot number: neighbouring slots lie 4 apart. It is written out per row
  // because it can't be derived from n, as creation 15 goes to +60 and creation 16 to +56.
  uint32_t slot;
};

// Creations 1 to 17. Creations 15 and 16 fill their slots in exchanged order; creations 4 and 10,
// and 6 and 7, share a microcode block.
constexpr SpecialCreation kSpecialCreations[VertexProgramCreation::kSpecialCount] = {
    {8, 73332, VertexProgramSet::kSpecialSlots + 0},  // creation 1: D9
    {3, 73369, VertexProgramSet::kSpecialSlots + 4},  // creation 2: D4
    {3, 73383, VertexProgramSet::kSpecialSlots + 8},  // creation 3: D4
    {5, 73390, VertexProgramSet::kSpecialSlots + 12},  // creation 4: D6
    {7, 73403, VertexProgramSet::kSpecialSlots + 16},  // creation 5: D8
    {4, 73420, VertexProgramSet::kSpecialSlots + 20},  // creation 6: D5
    {2, 73420, VertexProgramSet::kSpecialSlots + 24},  // creation 7: D3
    {1, 73528, VertexProgramSet::kSpecialSlots + 28},  // creation 8: D2
    {1, 73551, VertexProgramSet::kSpecialSlots + 32},  // creation 9: D2
    {9, 73390, VertexProgramSet::kSpecialSlots + 36},  // creation 10: D10
    {6, 73622, VertexProgramSet::kSpecialSlots + 40},  // creation 11: D7
    {1, 73631, VertexProgramSet::kSpecialSlots + 44},  // creation 12: D2
    {2, 73757, VertexProgramSet::kSpecialSlots + 48},  // creation 13: D3
    {0, 73718, VertexProgramSet::kSpecialSlots + 52},  // creation 14: D1
    {0, 73852, VertexProgramSet::kSpecialSlots + 60},  // creation 15: D1
    {2, 73879, VertexProgramSet::kSpecialSlots + 56},  // creation 16: D3
    {0, 73960, VertexProgramSet::kSpecialSlots + 64},  // creation 17: D1
};

// Main program p (creation 18 + p): its microcode block, in 8-byte steps from the first.
constexpr uint32_t kMainMicrocodeSteps[VertexProgramCreation::kMainCount] = {
         0,     45,    106,    193,    296,    365,    450,    569,  // 0-7
       704,    773,    858,    977,   1112,   1205,   1314,   1457,  // 8-15
      1616,   1685,   1770,   1889,   2024,   2117,   2226,   2369,  // 16-23
      2528,   2621,   2730,   2873,   3032,   3149,   3282,   3449,  // 24-31
      3632,   3725,   3834,   3977,   4136,   4251,   4382,   4549,  // 32-39
      4728,   4845,   4978,   5145,   5328,   5469,   5626,   5817,  // 40-47
      6020,   6137,   6270,   6437,   6620,   6761,   6918,   7109,  // 48-55
      7312,   7453,   7610,   7801,   8008,   8173,   8354,   8569,  // 56-63
      8796,   8841,   8902,   8989,   9092,   9161,   9246,   9365,  // 64-71
      9500,   9569,   9654,   9773,   9908,  10001,  10110,  10253,  // 72-79
     10412,  10481,  10566,  10685,  10820,  10913,  11022,  11165,  // 80-87
     11324,  11417,  11526,  11669,  11828,  11945,  12078,  12245,  // 88-95
     12428,  12521,  12630,  12773,  12932,  13047,  13178,  13345,  // 96-103
     13524,  13641,  13774,  13941,  14124,  14265,  14422,  14613,  // 104-111
     14816,  14933,  15066,  15233,  15416,  15557,  15714,  15905,  // 112-119
     16108,  16249,  16406,  16597,  16804,  16969,  17150,  17365,  // 120-127
     17592,  17645,  17714,  17811,  17924,  18001,  18094,  18223,  // 128-135
     18368,  18445,  18538,  18667,  18812,  18913,  19030,  19183,  // 136-143
     19352,  19429,  19522,  19651,  19796,  19897,  20014,  20167,  // 144-151
     20336,  20437,  20554,  20707,  20876,  21001,  21142,  21317,  // 152-159
     21510,  21611,  21728,  21877,  22042,  22165,  22302,  22469,  // 160-167
     22654,  22779,  22920,  23091,  23284,  23429,  23590,  23783,  // 168-175
     24000,  24125,  24266,  24437,  24630,  24775,  24936,  25129,  // 176-183
     25346,  25495,  25660,  25861,  26078,  26251,  26440,  26657,  // 184-191
     26898,  26951,  27020,  27117,  27230,  27307,  27400,  27529,  // 192-199
     27674,  27751,  27844,  27973,  28118,  28219,  28336,  28489,  // 200-207
     28658,  28735,  28828,  28957,  29102,  29203,  29320,  29473,  // 208-215
     29642,  29743,  29860,  30013,  30182,  30307,  30448,  30623,  // 216-223
     30816,  30917,  31034,  31183,  31348,  31471,  31608,  31775,  // 224-231
     31960,  32085,  32226,  32397,  32590,  32735,  32896,  33089,  // 232-239
     33306,  33431,  33572,  33743,  33936,  34081,  34242,  34435,  // 240-247
     34652,  34801,  34966,  35167,  35384,  35557,  35746,  35963,  // 248-255
     36204,  36253,  36318,  36417,  36532,  36605,  36694,  36817,  // 256-263
     36956,  37029,  37118,  37241,  37380,  37477,  37590,  37737,  // 264-271
     37900,  37973,  38062,  38185,  38324,  38421,  38534,  38681,  // 272-279
     38844,  38941,  39054,  39201,  39364,  39485,  39622,  39793,  // 280-287
     39980,  40075,  40186,  40333,  40496,  40613,  40746,  40913,  // 288-295
     41100,  41221,  41358,  41529,  41716,  41861,  42022,  42217,  // 296-303
     42428,  42549,  42686,  42857,  43044,  43189,  43350,  43545,  // 304-311
     43756,  43901,  44062,  44257,  44468,  44637,  44822,  45041,  // 312-319
     45276,  45325,  45390,  45489,  45604,  45677,  45766,  45889,  // 320-327
     46028,  46101,  46190,  46313,  46452,  46549,  46662,  46809,  // 328-335
     46972,  47045,  47134,  47257,  47396,  47493,  47606,  47753,  // 336-343
     47916,  48013,  48126,  48273,  48436,  48557,  48694,  48865,  // 344-351
     49052,  49147,  49258,  49405,  49568,  49685,  49818,  49985,  // 352-359
     50172,  50293,  50430,  50601,  50788,  50933,  51094,  51289,  // 360-367
     51500,  51621,  51758,  51929,  52116,  52261,  52422,  52617,  // 368-375
     52828,  52973,  53134,  53329,  53540,  53709,  53894,  54113,  // 376-383
     54348,  54403,  54474,  54581,  54704,  54783,  54878,  55009,  // 384-391
     55156,  55235,  55330,  55461,  55608,  55711,  55830,  55985,  // 392-399
     56156,  56235,  56330,  56461,  56608,  56711,  56830,  56985,  // 400-407
     57156,  57259,  57378,  57533,  57704,  57831,  57974,  58153,  // 408-415
     58348,  58451,  58570,  58721,  58892,  59019,  59160,  59331,  // 416-423
     59520,  59647,  59790,  59965,  60160,  60311,  60476,  60673,  // 424-431
     60892,  61019,  61162,  61337,  61532,  61683,  61848,  62045,  // 432-439
     62264,  62415,  62582,  62785,  63004,  63179,  63370,  63597,  // 440-447
     63840,  63895,  63966,  64073,  64196,  64275,  64370,  64501,  // 448-455
     64648,  64727,  64822,  64953,  65100,  65203,  65322,  65477,  // 456-463
     65648,  65727,  65822,  65953,  66100,  66203,  66322,  66477,  // 464-471
     66648,  66751,  66870,  67025,  67196,  67323,  67466,  67645,  // 472-479
     67840,  67943,  68062,  68213,  68384,  68511,  68652,  68823,  // 480-487
     69012,  69139,  69282,  69457,  69652,  69803,  69968,  70165,  // 488-495
     70384,  70511,  70654,  70829,  71024,  71175,  71340,  71537,  // 496-503
     71756,  71907,  72074,  72277,  72496,  72671,  72862,  73089,  // 504-511
};

// Main program p takes D1, D3, D2, D3 by p mod 4.
constexpr uint32_t kMainDeclarations[4] = {0, 2, 1, 2};

// The first call returns 0x771 bytes into the routine; each further call lies 17, 20, 23 or 26
// bytes after the one before.
constexpr uint32_t kFirstReturnOffset = 0x771;

// Gives the distance in bytes from the return point of creation n - 1 to that of creation n. It is
// meaningful from n = 2 on, since creation 1 has no predecessor and its offset is the starting
// constant. The tested ranges don't overlap, so the order of the tests doesn't matter, but a
// change to one value shifts the return offset of that creation and of all later ones.
uint32_t creation_call_length(uint32_t n) {
  if ((n >= 2 && n <= 6) || n == 10 || n == 11) return 26;
  // Creation 18 is the first main program, p = 0, and the only one with this length.
  if (n == 18) return 17;
  // Main programs p = 1 to 31.
  if (n >= 19 && n <= 49) return 20;
  // What remains: creations 7 to 9, 12 to 17, and from 50 on.
  return 23;
}

}  // namespace

// Builds the row for creation n, counted from 1. The caller must keep n within 1 to 529, as
// nothing is checked here: 0 would take the first branch and wrap the index n - 1, and 530 would
// read past the main microcode table. The last field is an offset from the start of the routine,
// not an absolute address.
VertexProgramCreationRow vertex_program_creation(uint32_t n) {
  uint32_t ret = kFirstReturnOffset;
  // Sums the distances from creation 2 up to n, so n = 1 skips the loop and keeps 0x771. For n = 2
  // the result is 0x771 + 26 = 0x78B, and for n = 18 it is 0x907. The sum is redone on each call,
  // so the cost grows with n.
  for (uint32_t k = 2; k <= n; ++k) ret += creation_call_length(k);
  if (n <= VertexProgramCreation::kSpecialCount) {
    const SpecialCreation& s = kSpecialCreations[n - 1];
    return {s.declaration, s.microcode_steps, s.slot, ret};
  }
  // The branch above has returned for n up to 17, so this unsigned subtraction can't wrap: n = 18
  // gives p = 0 and n = 529 gives p = 511.
  uint32_t p = n - VertexProgramCreation::kSpecialCount - 1;
  // Main slots follow p directly, 4 bytes each, with no exchanged pairs. Creation 23, for example,
  // has p = 5: 5 mod 4 is 1, which selects declaration 2 (D3), the microcode starts at step 365,
  // and the slot is kPrograms + 20.
  return {kMainDeclarations[p % 4], kMainMicrocodeSteps[p], VertexProgramSet::kPrograms + 4 * p, ret};
}
