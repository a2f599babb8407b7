#include "runtime/gpu/gpu_test_fixture.h"
