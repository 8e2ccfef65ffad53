# Tests of the quoted script literal and the boot language.
tamzo_unit_test(test_main_text
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/boot_language_test.cpp"
          "${CMAKE_CURRENT_LIST_DIR}/quoted_literal_test.cpp"
  LIBS tamzo_shell_text tamzo_test_support)

# Every generated literal is evaluated in node.
add_executable(quoted_literal_cases "${CMAKE_CURRENT_LIST_DIR}/quoted_literal_cases.cpp")
tamzo_warnings(quoted_literal_cases)
target_link_libraries(quoted_literal_cases PRIVATE tamzo_shell_text nlohmann_json::nlohmann_json)
find_program(TAMZO_NODE_EXECUTABLE node REQUIRED)
add_test(NAME quoted_literal_in_node
         COMMAND "${TAMZO_NODE_EXECUTABLE}" "${CMAKE_CURRENT_LIST_DIR}/check_quoted_literal.js"
                 "$<TARGET_FILE:quoted_literal_cases>")
set_tests_properties(quoted_literal_in_node PROPERTIES TIMEOUT 120)
