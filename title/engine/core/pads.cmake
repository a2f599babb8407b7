# Sources and tests of this group: the pad manager and the renderer's base class.
list(APPEND ENGINE_CORE_SOURCES pad_manager.cpp renderer_base.cpp)
list(APPEND ENGINE_CORE_TESTS pad_manager_test.cpp renderer_base_test.cpp)
