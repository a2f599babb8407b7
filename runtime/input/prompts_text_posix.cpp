// Key-cap labels on hosts without Windows: no host fonts, so key caps carry no label there.
#include "runtime/input/prompts.h"

void canvas_text(Canvas*, const char*, int, int, int, int, uint32_t) {}
