# The two packages, made from the builds the other tests use (nothing is built twice):
# the Windows zip, twice, and the DLL in it under Wine; the Debian package installed and
# removed with apt (as root).
if(TARGET kiv-render AND NOT KIV_SANITIZE)
  set(windows_dll ${KIV_WINDOWS_BUILD_DIR}/Kiv_Sorvaneth.dll)
  set(zip_work ${CMAKE_BINARY_DIR}/tests/package_zip)
  add_test(NAME package_zip
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_zip_test.sh
                   ${CMAKE_SOURCE_DIR}/packaging/windows/make_zip.sh ${windows_dll}
                   ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR}/scripts/check-dll ${zip_work})
  set_tests_properties(package_zip PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                       FIXTURES_SETUP kiv_zip_unpacked LABELS package)

  # The DLL as unpacked from the zip draws the frames the Linux plug-in draws.
  add_test(NAME package_zip_wine
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_smoke.sh
                   ${KIV_WINDOWS_BUILD_DIR}/kiv-winhost.exe ${zip_work}/unzipped/Kiv_Sorvaneth.dll
                   ${CMAKE_BINARY_DIR}/wine-prefix
                   $<TARGET_FILE:kiv_frame_dump> $<TARGET_FILE:Kiv_Sorvaneth>
                   ${CMAKE_BINARY_DIR}/tests/package_zip_wine)
  set_tests_properties(package_zip_wine PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
                       FIXTURES_REQUIRED kiv_zip_unpacked LABELS package)

  add_test(NAME package_deb
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_deb_test.sh ${CMAKE_BINARY_DIR}
                   ${PROJECT_VERSION} $<TARGET_FILE:kiv-render> $<TARGET_FILE:kiv_render_check>
                   ${CMAKE_BINARY_DIR}/tests/package_deb ${CMAKE_SOURCE_DIR}/looks
                   "$<$<TARGET_EXISTS:kiv_obs_filter_test>:$<TARGET_FILE:kiv_obs_filter_test>>"
                   ${CMAKE_CURRENT_LIST_DIR}/own_display.sh)
  # It installs into the system: nothing else may install or remove packages meanwhile.
  set_tests_properties(package_deb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
                       RESOURCE_LOCK system_packages LABELS package)
endif()
