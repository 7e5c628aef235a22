# The Debian package of the Linux tools (CPack DEB): kiv-render, kiv-preview, kiv-batch and
# kiv-bench in /usr/bin, the plug-in in /usr/lib/<multiarch>/kiv, the looks in /usr/share/kiv/looks,
# man pages made from the tools' --help. scripts/package runs cpack on this build.
include(${CMAKE_SOURCE_DIR}/cmake/InstallLayout.cmake)

set(kiv_packaged_tools kiv-render kiv-preview kiv-batch kiv-bench)
install(TARGETS ${kiv_packaged_tools} RUNTIME DESTINATION ${KIV_INSTALL_BIN_DIR})
# A plug-in is loaded, never run: no execute bits.
# install(TARGETS), not FILES, so that CPack strips it with the tools.
install(TARGETS Kiv_Sorvaneth LIBRARY DESTINATION ${KIV_INSTALL_PLUGIN_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/looks/ DESTINATION ${KIV_INSTALL_LOOKS_DIR}
        FILES_MATCHING PATTERN "*.json")

# Man pages from each tool's --help and --version.
set(kiv-render_summary "apply the Kiv Sorvaneth video effect to pictures and clips")
set(kiv-preview_summary "play pictures, clips or a webcam live through the Kiv Sorvaneth video effect")
set(kiv-batch_summary "render a bank of clips and looks with kiv-render through GNU parallel")
set(kiv-bench_summary "measure where a frame of the Kiv Sorvaneth video effect goes")
find_program(KIV_HELP2MAN help2man)
if(KIV_HELP2MAN)
  set(man_pages "")
  foreach(tool IN LISTS kiv_packaged_tools)
    set(page ${CMAKE_BINARY_DIR}/man/${tool}.1)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${KIV_HELP2MAN} --no-info --name=${${tool}_summary} --output=${page}
              $<TARGET_FILE:${tool}>
      # -n: no name or time in the gzip header, so the page is the same every build.
      COMMAND gzip -9nf ${page}
      DEPENDS ${tool}
      COMMENT "Writing the man page of ${tool}"
      VERBATIM)
    list(APPEND man_pages ${page}.gz)
  endforeach()
  add_custom_target(kiv_man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${KIV_INSTALL_MAN_DIR})
else()
  message(WARNING "help2man not found: no man pages (scripts/setup installs it)")
endif()

set(KIV_PACKAGE_MAINTAINER "Kiv Sorvaneth maintainers <maintainers@users.noreply.c-seed-d806e806.example>"
    CACHE STRING "Maintainer field of the Debian package")

# The package's changelog carries the project's version; gzip -n keeps it the same
# every build.
set(doc_dir share/doc/kiv-sorvaneth)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in
               ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(kiv_package_changelog ALL DEPENDS ${changelog})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${changelog} DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kiv-sorvaneth)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "torn-paper FFGL video effect: renderer, live preview, clip banks")
set(CPACK_PACKAGE_DESCRIPTION
    "Kiv Sorvaneth is an FFGL 2.1 video effect: torn-paper strips that slide
and flicker over a keyed subject, with subject mask, motion, optical-flow
physics, relief lighting and debris, on the GPU.
.
This package holds the Linux build of the plug-in and its tools: kiv-render
applies the effect to pictures and clips from the command line, kiv-preview
plays them through it in a window with a panel of its parameters, kiv-batch
renders banks of clips and looks through GNU parallel, and kiv-bench measures
where a frame goes. The named looks are in
/usr/share/kiv/looks.")
set(CPACK_PACKAGE_CONTACT ${KIV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KIV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# kiv-batch runs its jobs through GNU parallel, a program shlibdeps cannot see; the
# list is added to what shlibdeps finds.
# parallel runs kiv-batch's jobs; kiv-preview's panel is set in DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "parallel, fonts-dejavu-core")
# libEGL loads the GL drivers (Mesa's, llvmpipe among them) at run time, where shlibdeps
# cannot see them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
