# End-to-end tests of kiv-render: the real binary and the real plug-in, on small
# pictures (160x90, a few frames) because GL is software-rendered here.
if(TARGET kiv-render)
  add_executable(kiv_render_check ${CMAKE_CURRENT_LIST_DIR}/render_check.cpp)
  target_link_libraries(kiv_render_check PRIVATE kiv_render_lib)
  # Clips with sound to render, and what a rendered file holds, through libav.
  add_executable(kiv_media_tool ${CMAKE_CURRENT_LIST_DIR}/media_tool.cpp)
  target_link_libraries(kiv_media_tool PRIVATE kiv_render_app)

  # A plug-in whose main shader does not compile, for the instantiation error.
  set(broken_plugin "")
  if(TARGET kiv_test_broken_shader)
    set(broken_plugin $<TARGET_FILE:kiv_test_broken_shader>)
  endif()

  # The test plug-in that writes what reaches its shader into its picture.
  set(probe_plugin "")
  if(TARGET kiv_test_uniform_probe)
    set(probe_plugin $<TARGET_FILE:kiv_test_uniform_probe>)
  endif()

  foreach(name IN ITEMS demo roundtrip alpha_video repeat errors options presets loop audio
                        preview sequence gpu keys codecs names serial)
    add_test(NAME render_${name}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/render_${name}_test.sh
                     $<TARGET_FILE:kiv-render> $<TARGET_FILE:kiv_render_check>
                     ${CMAKE_BINARY_DIR}/tests/render_${name}
                     "${broken_plugin}" $<TARGET_FILE:kiv_media_tool> "${probe_plugin}")
    set_tests_properties(render_${name} PROPERTIES TIMEOUT 600 LABELS render)
  endforeach()
  if(TARGET kiv-batch AND TARGET kiv_test_slow)
    # Clip banks: kiv-batch through GNU parallel, here and through a stand-in ssh,
    # and the Slurm script's task; banks of slow jobs for stopping.
    add_test(NAME render_batch
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/render_batch_test.sh
                     $<TARGET_FILE:kiv-render> $<TARGET_FILE:kiv_render_check>
                     ${CMAKE_BINARY_DIR}/tests/render_batch "${broken_plugin}"
                     $<TARGET_FILE:kiv_media_tool> "${probe_plugin}" $<TARGET_FILE:kiv-batch>
                     ${CMAKE_SOURCE_DIR}/scripts/slurm-bank.sh $<TARGET_FILE:kiv_test_slow>)
    set_tests_properties(render_batch PROPERTIES TIMEOUT 600 LABELS render)
  endif()
endif()
