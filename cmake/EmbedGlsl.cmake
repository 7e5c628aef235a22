# Embeds every .glsl file of a subsystem folder, byte for byte, into a generated
# C++ source. Header: "glsl/<subsystem>.h"; symbols: kiv::glsl::<subsystem>_<stem>.
set(KIV_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_glsl_run.cmake)

function(kiv_embed_glsl out_sources subsystem)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${subsystem}/*.glsl)
  list(SORT files)
  set(gen_dir ${CMAKE_BINARY_DIR}/generated/glsl)
  set(header ${gen_dir}/${subsystem}.h)
  set(source ${gen_dir}/${subsystem}.cpp)
  add_custom_command(
    OUTPUT ${header} ${source}
    COMMAND ${CMAKE_COMMAND} -DSUBSYSTEM=${subsystem} -DHEADER=${header} -DSOURCE=${source}
            "-DFILES=${files}" -P ${KIV_EMBED_SCRIPT}
    DEPENDS ${files} ${KIV_EMBED_SCRIPT} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/file_bytes.cmake
    COMMENT "Embedding ${subsystem} GLSL"
    VERBATIM)
  set(${out_sources} ${header} ${source} PARENT_SCOPE)
endfunction()
