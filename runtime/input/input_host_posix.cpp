// Host side of the input library on hosts without Windows: no program path (the bindings come
// from RECOMP_MKB_INI only).
#include "runtime/input/mkb_bindings.h"

const char* mkb_program_path() { return ""; }
