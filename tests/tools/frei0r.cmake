# The frei0r filter in the real clients of Debian (ffmpeg, melt, gst-launch-1.0) against
# kiv-render's frames, and in a small host of our own for threads, sizes up to 8K, bad
# values and the parameters' names against the plug-in's.
if(TARGET kiv_sorvaneth_frei0r AND TARGET kiv-render)
  add_executable(kiv_frei0r_host_check ${CMAKE_CURRENT_LIST_DIR}/frei0r_host_check.cpp)
  target_include_directories(kiv_frei0r_host_check PRIVATE ${KIV_FREI0R_INCLUDE_DIR})
  target_link_libraries(kiv_frei0r_host_check PRIVATE kiv_ffglhost ${CMAKE_DL_LIBS} Threads::Threads)
  foreach(name IN ITEMS clients host 8k)
    add_test(NAME frei0r_${name}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/frei0r_${name}_test.sh
                     $<TARGET_FILE:kiv_sorvaneth_frei0r> $<TARGET_FILE:kiv-render>
                     $<TARGET_FILE:kiv_render_check> $<TARGET_FILE:kiv_frei0r_host_check>
                     ${CMAKE_BINARY_DIR}/tests/frei0r_${name} ${KIV_KDENLIVE_EFFECT}
                     $<TARGET_FILE:Kiv_Sorvaneth>)
    # The longest, 8K's one frame, takes 10 to 45 s on llvmpipe (set-up included).
    set_tests_properties(frei0r_${name} PROPERTIES TIMEOUT 600 LABELS frei0r)
  endforeach()
endif()
