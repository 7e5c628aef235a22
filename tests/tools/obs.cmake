# The OBS filter inside libobs under Xvfb: OBS's OpenGL module on Mesa, our module,
# the frames against kiv-render's.
if(TARGET kiv-sorvaneth-obs AND TARGET kiv-render)
  # libobs started headless with a picture source and a GL state probe; the benchmark
  # uses it too.
  add_library(kiv_obs_runtime STATIC ${CMAKE_SOURCE_DIR}/tests/obs/obs_runtime.cpp)
  target_include_directories(kiv_obs_runtime PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(kiv_obs_runtime PUBLIC kiv_ffglhost kiv_render_lib OBS::libobs X11
                                               GTest::gtest)
  add_executable(kiv_obs_filter_test ${CMAKE_SOURCE_DIR}/tests/obs/obs_filter_test.cpp)
  target_link_libraries(kiv_obs_filter_test PRIVATE kiv_obs_runtime)
  target_compile_definitions(kiv_obs_filter_test PRIVATE
    KIV_OBS_MODULE_PATH="$<TARGET_FILE:kiv-sorvaneth-obs>"
    KIV_RENDER_PATH="$<TARGET_FILE:kiv-render>"
    KIV_OBS_TEST_DIR="${CMAKE_BINARY_DIR}/tests/obs_filter")
  add_dependencies(kiv_obs_filter_test kiv-sorvaneth-obs kiv-render Kiv_Sorvaneth)
  add_test(NAME obs_filter
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/own_display.sh "-screen 0 640x480x24"
                   $<TARGET_FILE:kiv_obs_filter_test> --gtest_filter=ObsFilter.*)
  set_tests_properties(obs_filter PROPERTIES TIMEOUT 600 LABELS obs)
  add_test(NAME obs_filter_no_plugin
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/obs_no_plugin_test.sh
                   ${CMAKE_CURRENT_LIST_DIR}/own_display.sh $<TARGET_FILE:kiv_obs_filter_test>
                   $<TARGET_FILE:kiv-sorvaneth-obs> ${CMAKE_BINARY_DIR}/tests/obs_no_plugin)
  set_tests_properties(obs_filter_no_plugin PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS obs)

  # The real OBS Studio under Xvfb recording a clip through the filter.
  add_test(NAME obs_studio
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/obs_studio_test.sh
                   $<TARGET_FILE:kiv-sorvaneth-obs> ${CMAKE_BINARY_DIR}/tests/obs_studio)
  set_tests_properties(obs_studio PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS obs)
endif()
