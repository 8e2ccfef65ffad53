# Warnings for our own targets only: call tamzo_warnings(target).
function(tamzo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion)
  if(TAMZO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TAMZO_SANITIZE)
    # Every finding stops the program, so a test that triggers one fails.
    target_compile_options(${target} PRIVATE -fsanitize=${TAMZO_SANITIZE} -fno-sanitize-recover=all
                                             -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=${TAMZO_SANITIZE})
  endif()
endfunction()
