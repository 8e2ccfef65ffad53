add_library(tamzo_tirvan_programs STATIC
  "${CMAKE_CURRENT_LIST_DIR}/download_folder_check.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/installed_programs.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/program_commands.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/windows_path.cpp")
tamzo_warnings(tamzo_tirvan_programs)
target_include_directories(tamzo_tirvan_programs PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(tamzo_tirvan_programs
  PUBLIC tamzo_base tamzo_command tamzo_update tamzo_platform nlohmann_json::nlohmann_json)
