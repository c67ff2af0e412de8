# Loading libraries of the program on first use, against a small fixture module.
add_library(tst_fixture_module MODULE fixtures/fixture_module.cpp)
target_link_libraries(tst_fixture_module PRIVATE Qt6::Core)
set_source_files_properties(tst_module_loader.cpp PROPERTIES
  COMPILE_DEFINITIONS "FIXTURE_MODULE_PATH=\"$<TARGET_FILE:tst_fixture_module>\"")
qv_add_test(tst_module_loader SOURCES tst_module_loader.cpp LIBS qv_core DEPENDS tst_fixture_module)
