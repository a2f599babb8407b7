# Sources and tests of this group: the class registry, typed IDs and ID tables, package fix-ups.
list(APPEND ENGINE_CORE_SOURCES class_registry.cpp typed_id.cpp package_fixup.cpp)
list(APPEND ENGINE_CORE_TESTS class_registry_test.cpp typed_id_test.cpp package_fixup_test.cpp)
