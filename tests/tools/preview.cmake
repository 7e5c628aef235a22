# End-to-end tests of kiv-preview: the real window under Xvfb, the real plug-in,
# small pictures and a few frames (GL is software-rendered here).
if(TARGET kiv-preview)
  add_executable(kiv_preview_check ${CMAKE_CURRENT_LIST_DIR}/preview_check.cpp)
  target_link_libraries(kiv_preview_check PRIVATE kiv_render_lib)

  set(preview_broken_plugin "")
  if(TARGET kiv_test_broken_shader)
    set(preview_broken_plugin $<TARGET_FILE:kiv_test_broken_shader>)
  endif()
  set(preview_probe_plugin "")
  if(TARGET kiv_test_uniform_probe)
    set(preview_probe_plugin $<TARGET_FILE:kiv_test_uniform_probe>)
  endif()
  set(preview_slow_plugin "")
  if(TARGET kiv_test_slow)
    set(preview_slow_plugin $<TARGET_FILE:kiv_test_slow>)
  endif()
  set(preview_gl_heavy_plugin "")
  if(TARGET kiv_test_gl_heavy)
    set(preview_gl_heavy_plugin $<TARGET_FILE:kiv_test_gl_heavy>)
  endif()
  foreach(name IN ITEMS screenshot loop host_values errors slow record steps fit broken_clip refit scale)
    add_test(NAME preview_${name}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/preview_${name}_test.sh
                     $<TARGET_FILE:kiv-preview> $<TARGET_FILE:kiv-render>
                     $<TARGET_FILE:kiv_preview_check> ${CMAKE_BINARY_DIR}/tests/preview_${name}
                     "${preview_broken_plugin}" "${preview_probe_plugin}"
                     "${preview_slow_plugin}" "${preview_gl_heavy_plugin}")
    set_tests_properties(preview_${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS preview)
  endforeach()
endif()
