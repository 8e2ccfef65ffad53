# The core plugin commands (app, window, webview, path). Included from CMakeLists.txt here.
tamzo_unit_test(test_core_commands
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/core_commands_test.cpp"
  LIBS tamzo_framework_gtk)

# The same commands on a real window: needs a display, given by the wrapper.
add_test(NAME framework.core_commands_window
         COMMAND "${PROJECT_SOURCE_DIR}/tools/with-display.sh" $<TARGET_FILE:test_core_commands>
                 --gtest_filter=CoreCommandsOnAWindow.*)
set_tests_properties(framework.core_commands_window
                     PROPERTIES TIMEOUT 120 ENVIRONMENT TAMZO_TEST_DISPLAY=1)
