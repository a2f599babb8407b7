# Application stages, subsystem hooks and singletons, named objects, the debug item list.
list(APPEND ENGINE_CORE_SOURCES app_stages.cpp subsystem_hooks.cpp named_object.cpp
     debug_item_list.cpp)
list(APPEND ENGINE_CORE_TESTS app_stages_test.cpp subsystem_hooks_test.cpp named_object_test.cpp
     debug_item_list_test.cpp)
