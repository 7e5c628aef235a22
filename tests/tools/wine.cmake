# The Windows build, run the way a Windows host runs it: kiv-winhost.exe loads the DLL under
# Wine on a virtual X server and renders a few frames on a WGL 4.1 core context. Skipped
# until the windows preset has been built. The Wine prefix lives in this build tree and is
# kept between runs; making it takes a while, hence the generous timeout.
add_test(NAME wine_smoke
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_smoke.sh
                 ${KIV_WINDOWS_BUILD_DIR}/kiv-winhost.exe ${KIV_WINDOWS_BUILD_DIR}/Kiv_Sorvaneth.dll
                 ${CMAKE_BINARY_DIR}/wine-prefix)
set_tests_properties(wine_smoke PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)

# The same frames, with fixed settings, from the DLL under Wine and from the Linux plug-in
# through the host library: the two builds must draw the same picture.
add_executable(kiv_frame_dump ${CMAKE_CURRENT_LIST_DIR}/frame_dump.cpp)
target_link_libraries(kiv_frame_dump PRIVATE kiv_ffglhost)
add_dependencies(kiv_frame_dump Kiv_Sorvaneth)
add_test(NAME wine_matches_linux
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_smoke.sh
                 ${KIV_WINDOWS_BUILD_DIR}/kiv-winhost.exe ${KIV_WINDOWS_BUILD_DIR}/Kiv_Sorvaneth.dll
                 ${CMAKE_BINARY_DIR}/wine-prefix
                 $<TARGET_FILE:kiv_frame_dump> $<TARGET_FILE:Kiv_Sorvaneth>
                 ${CMAKE_BINARY_DIR}/tests/wine_matches_linux)
set_tests_properties(wine_matches_linux PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)

# The performance monitor of the DLL: FX_PASS_TIMES prints the pass timer's line, and a
# "perf_on" marker in a candidate folder makes the frame log write perf.log there.
add_test(NAME wine_perf
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_smoke.sh
                 ${KIV_WINDOWS_BUILD_DIR}/kiv-winhost.exe ${KIV_WINDOWS_BUILD_DIR}/Kiv_Sorvaneth.dll
                 ${CMAKE_BINARY_DIR}/wine-prefix --perf ${CMAKE_BINARY_DIR}/tests/wine_perf)
set_tests_properties(wine_perf PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
