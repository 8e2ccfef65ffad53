# The async runtime: task workers and the blocking pool. Included from CMakeLists.txt here.
tamzo_unit_test(test_runtime
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/runtime_test.cpp"
  LIBS tamzo_framework_runtime)
