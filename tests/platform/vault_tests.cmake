# The Secret Service vault: against a real gnome-keyring in a private session
# (tools/with-keyring.sh), and where no vault can be reached (a bus without a Secret Service,
# no bus at all). Included from CMakeLists.txt here.
add_executable(test_vault "${CMAKE_CURRENT_LIST_DIR}/vault_test.cpp")
tamzo_warnings(test_vault)
target_link_libraries(test_vault PRIVATE tamzo_platform GTest::gtest GTest::gtest_main)
get_filename_component(tamzo_with_keyring "${CMAKE_CURRENT_LIST_DIR}/../../tools/with-keyring.sh"
                       ABSOLUTE)
target_compile_definitions(test_vault PRIVATE TAMZO_WITH_KEYRING="${tamzo_with_keyring}")

add_test(NAME platform.vault
         COMMAND "${tamzo_with_keyring}" $<TARGET_FILE:test_vault> --gtest_filter=-VaultUnreachable.*)
add_test(NAME platform.vault_without_secret_service
         COMMAND "${tamzo_with_keyring}" --no-daemon $<TARGET_FILE:test_vault>
                 --gtest_filter=VaultUnreachable.*)
add_test(NAME platform.vault_without_session_bus
         COMMAND $<TARGET_FILE:test_vault> --gtest_filter=VaultUnreachable.*)
set_tests_properties(platform.vault PROPERTIES TIMEOUT 300 LABELS vault)
set_tests_properties(platform.vault_without_secret_service PROPERTIES
  TIMEOUT 60 LABELS vault ENVIRONMENT "TAMZO_TEST_VAULT_UNREACHABLE=1")
set_tests_properties(platform.vault_without_session_bus PROPERTIES
  TIMEOUT 60 LABELS vault
  ENVIRONMENT "TAMZO_TEST_VAULT_UNREACHABLE=1;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent")
