# Every program text the plug-in compiles must be valid GLSL 410 core: kiv-shaders dumps them and
# glslangValidator checks each one. Included by tests/CMakeLists.txt this file adds the tests; run
# with cmake -P it runs one of them.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET kiv-shaders)
    find_program(KIV_GLSLANG_VALIDATOR glslangValidator)
    add_test(NAME ShaderDump.EveryTextValidatesAsGlsl410Core
             COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:kiv-shaders>
                     -DVALIDATOR=${KIV_GLSLANG_VALIDATOR}
                     -DOUTDIR=${CMAKE_CURRENT_BINARY_DIR}/shader_dump
                     -P ${CMAKE_CURRENT_LIST_FILE})
    add_test(NAME ShaderDump.RefusesAMissingOrUnusableOutdir
             COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:kiv-shaders> -DMODE=errors
                     -DOUTDIR=${CMAKE_CURRENT_BINARY_DIR}/shader_dump_errors
                     -P ${CMAKE_CURRENT_LIST_FILE})
  endif()
  return()
endif()

if(MODE STREQUAL "errors")
  # No argument, and a path that is a file: a message and a non-zero exit, nothing written.
  file(REMOVE_RECURSE "${OUTDIR}")
  file(MAKE_DIRECTORY "${OUTDIR}")
  file(WRITE "${OUTDIR}/a_file" "")
  foreach(args IN ITEMS "" "${OUTDIR}/a_file" "${OUTDIR}/a_file/below")
    execute_process(COMMAND "${TOOL}" ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(rc EQUAL 0 OR err STREQUAL "")
      message(FATAL_ERROR "kiv-shaders '${args}' answered ${rc} with no error message:\n${out}")
    endif()
  endforeach()
  file(GLOB written "${OUTDIR}/*.frag" "${OUTDIR}/*.vert")
  if(written)
    message(FATAL_ERROR "kiv-shaders wrote ${written} despite failing")
  endif()
  return()
endif()

if(NOT VALIDATOR OR NOT EXISTS "${VALIDATOR}")
  message(FATAL_ERROR "glslangValidator not found (Debian package glslang-tools, see scripts/setup)")
endif()

# A fresh directory each run; it is left behind for inspection.
file(REMOVE_RECURSE "${OUTDIR}")
execute_process(COMMAND "${TOOL}" "${OUTDIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "kiv-shaders ${OUTDIR} failed (${rc}):\n${out}${err}")
endif()

set(failures "")
# The programs every default instance has; later additions only add files.
foreach(name IN ITEMS main.vert pass.vert main.frag pre.frag mask.frag blur.frag motion.frag
                      motion_history.frag physics.frag stab_input.frag stab_input_scaled.frag
                      stab_field.frag
                      inertia.frag copy.frag input_copy.frag debris_simulation.frag
                      debris_atlas.frag debris_reach.frag debris_piece_list.frag
                      debris_render_shape0.frag debris_render_shape8.frag)
  if(NOT EXISTS "${OUTDIR}/${name}")
    string(APPEND failures "${name}: not written\n")
  endif()
endforeach()

file(GLOB files "${OUTDIR}/*")
list(SORT files)
set(count 0)
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME)
  get_filename_component(ext "${file}" LAST_EXT)
  if(ext STREQUAL ".frag")
    set(stage frag)
  elseif(ext STREQUAL ".vert")
    set(stage vert)
  else()
    string(APPEND failures "${name}: neither .frag nor .vert\n")
    continue()
  endif()
  # glslangValidator compiles whatever version a text declares, so the version is checked here.
  file(READ "${file}" text)
  string(REGEX MATCH "^[ \t\r\n]*#version[ \t]+410[ \t]+core[ \t]*\r?\n" version "${text}")
  if(NOT version)
    string(APPEND failures "${name}: does not start with #version 410 core\n")
  endif()
  execute_process(COMMAND "${VALIDATOR}" -S ${stage} "${file}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(STRIP "${out}${err}" message)
    string(APPEND failures "${name}: glslangValidator answered ${rc}\n${message}\n")
  endif()
  math(EXPR count "${count} + 1")
endforeach()

if(failures)
  message(FATAL_ERROR "shader texts in ${OUTDIR} that are not valid GLSL 410 core:\n${failures}")
endif()
message(STATUS "${count} shader texts validate as GLSL 410 core")
