# The title's memory manager: heaps and blocks, the memory entry points, tracked blocks with
# maintenance and recovery, block relocation.
list(APPEND ENGINE_CORE_SOURCES heap.cpp memory.cpp heap_tracking.cpp heap_relocation.cpp)
list(APPEND ENGINE_CORE_TESTS heap_test_support.cpp heap_test.cpp memory_test.cpp
  heap_tracking_test.cpp heap_relocation_test.cpp heap_random_test.cpp)
