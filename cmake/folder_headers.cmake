# tamzo_folder_headers(target folder [EXCEPT subfolder...]): code includes the headers of
# `folder` (below the project root, e.g. src/update) as "folder/…", through the targets of that
# folder alone: each target sees the folders it links and no others, so a file that includes a
# folder its target does not link fails to build. Subfolders named after EXCEPT have targets of
# their own and are left out.
function(tamzo_folder_headers target folder)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  set(root "${CMAKE_BINARY_DIR}/folder-headers/${target}")
  set(source "${PROJECT_SOURCE_DIR}/${folder}")
  if(ARG_EXCEPT)
    # The folder's own entries, linked one by one; a new entry reconfigures the build.
    file(MAKE_DIRECTORY "${root}/${folder}")
    file(GLOB entries CONFIGURE_DEPENDS RELATIVE "${source}" "${source}/*")
    list(REMOVE_ITEM entries ${ARG_EXCEPT})
    foreach(entry ${entries})
      tamzo_folder_headers_link("${source}/${entry}" "${root}/${folder}/${entry}")
    endforeach()
  else()
    cmake_path(GET folder PARENT_PATH parent)
    file(MAKE_DIRECTORY "${root}/${parent}")
    tamzo_folder_headers_link("${source}" "${root}/${folder}")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()

function(tamzo_folder_headers_link source link)
  if(NOT IS_SYMLINK "${link}")
    file(CREATE_LINK "${source}" "${link}" SYMBOLIC)
  endif()
endfunction()
