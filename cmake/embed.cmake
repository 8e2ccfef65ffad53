# tamzo_embed(OUTPUT <file.cpp> NAMESPACE <ns> SYMBOL <name> INPUT <file>)
# Generates a .cpp that defines `extern const std::string_view <ns>::<name>` holding
# the bytes of <file>, regenerated whenever the file changes.
set(TAMZO_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake")

function(tamzo_embed)
  cmake_parse_arguments(ARG "" "OUTPUT;NAMESPACE;SYMBOL;INPUT" "" ${ARGN})
  add_custom_command(
    OUTPUT "${ARG_OUTPUT}"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${ARG_INPUT} -DOUTPUT=${ARG_OUTPUT}
            -DNAMESPACE=${ARG_NAMESPACE} -DSYMBOL=${ARG_SYMBOL} -P "${TAMZO_EMBED_SCRIPT}"
    DEPENDS "${ARG_INPUT}" "${TAMZO_EMBED_SCRIPT}"
    COMMENT "Embedding ${ARG_INPUT}"
    VERBATIM)
endfunction()
