# The shell's text helpers: the quoted script literal and the boot language.
add_library(tamzo_shell_text STATIC
  "${CMAKE_CURRENT_LIST_DIR}/boot_language.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/quoted_literal.cpp"
)
tamzo_warnings(tamzo_shell_text)
get_filename_component(TAMZO_SHELL_TEXT_ROOT "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
target_include_directories(tamzo_shell_text PUBLIC "${TAMZO_SHELL_TEXT_ROOT}")
target_link_libraries(tamzo_shell_text PUBLIC tamzo_base tamzo_platform PRIVATE ICU::uc)
