#include "runtime/core/testing/guest_test.h"
