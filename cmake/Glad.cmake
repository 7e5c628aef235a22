# The OpenGL 4.1 core loader is generated at build time by Debian's glad; nothing
# generated is kept in the source tree.
find_program(GLAD_EXECUTABLE glad PATHS /usr/bin NO_DEFAULT_PATH)
find_program(GLAD_EXECUTABLE glad REQUIRED)

set(KIV_GLAD_DIR ${CMAKE_BINARY_DIR}/glad)
add_custom_command(
  OUTPUT ${KIV_GLAD_DIR}/src/gl.c ${KIV_GLAD_DIR}/include/glad/gl.h
  COMMAND ${GLAD_EXECUTABLE} --quiet --api gl:core=4.1 --extensions= --reproducible
          --out-path ${KIV_GLAD_DIR} c
  COMMENT "Generating the OpenGL 4.1 core loader with glad"
  VERBATIM)
add_library(kiv_glad STATIC ${KIV_GLAD_DIR}/src/gl.c)
target_include_directories(kiv_glad PUBLIC ${KIV_GLAD_DIR}/include)
set_target_properties(kiv_glad PROPERTIES POSITION_INDEPENDENT_CODE ON
                                          C_VISIBILITY_PRESET hidden)
