# Tests of the window commands' rules, the start of a further copy and the offline page.
find_program(TAMZO_NODE_EXECUTABLE node REQUIRED)
tamzo_unit_test(test_window_offline
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/window_offline_test.cpp"
  LIBS tamzo_shell_core tamzo_test_support)
target_compile_definitions(test_window_offline
  PRIVATE TAMZO_NODE_EXECUTABLE="${TAMZO_NODE_EXECUTABLE}")
