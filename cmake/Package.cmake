# The Debian package of the Linux tools (CPack DEB): kiv-render, kiv-preview, kiv-batch and
# kiv-bench in /usr/bin, the plug-in in /usr/lib/<multiarch>/kiv, the OBS Studio filter in
# /usr/lib/<multiarch>/obs-plugins, the frei0r filter in /usr/lib/frei0r-1, the looks in
# /usr/share/kiv/looks, their man pages and the manual's documents in
# /usr/share/doc/kiv-sorvaneth. scripts/package runs cpack on this build.
include(${CMAKE_SOURCE_DIR}/cmake/InstallLayout.cmake)

set(kiv_packaged_tools kiv-render kiv-preview kiv-batch kiv-bench)
install(TARGETS ${kiv_packaged_tools} RUNTIME DESTINATION ${KIV_INSTALL_BIN_DIR})
# A plug-in is loaded, never run: no execute bits.
# install(TARGETS), not FILES, so that CPack strips it with the tools.
install(TARGETS Kiv_Sorvaneth LIBRARY DESTINATION ${KIV_INSTALL_PLUGIN_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The OBS Studio filter where Debian's OBS looks for plug-ins; it finds the plug-in above
# by the relative path between the two folders.
if(TARGET kiv-sorvaneth-obs)
  install(TARGETS kiv-sorvaneth-obs LIBRARY DESTINATION ${KIV_OBS_MODULE_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/looks/ DESTINATION ${KIV_INSTALL_LOOKS_DIR}
        FILES_MATCHING PATTERN "*.json")
if(TARGET kiv_sorvaneth_frei0r)
  # The frei0r filter, where ffmpeg, MLT and GStreamer on Debian all look (GStreamer alone
  # also looks in the multiarch folder: one copy serves the three), and Kdenlive's
  # description of it among Kdenlive's effects.
  install(TARGETS kiv_sorvaneth_frei0r LIBRARY DESTINATION ${KIV_INSTALL_FREI0R_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  install(FILES ${KIV_KDENLIVE_EFFECT} DESTINATION ${KIV_INSTALL_KDENLIVE_EFFECTS_DIR})
endif()

# The man pages of the tools (section 1) and of the files they read (section 5).
foreach(page IN LISTS KIV_MAN_PAGES)
  get_filename_component(folder ${page} DIRECTORY)
  get_filename_component(folder ${folder} NAME)  # man1, man5
  install(FILES ${page} DESTINATION ${KIV_INSTALL_MAN_DIR}/${folder})
endforeach()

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
# The README and the parameter guide with its pictures, for whoever has only the package.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/parameters.md
        DESTINATION ${doc_dir})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/parameters/ DESTINATION ${doc_dir}/parameters
        FILES_MATCHING PATTERN "*.png")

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
/usr/share/kiv/looks.
.
OBS Studio finds the effect as the video filter \"Kiv Sorvaneth\", drawn
in OBS's own OpenGL context. A frei0r filter, kiv_sorvaneth, brings the effect to
ffmpeg, Kdenlive, Shotcut, melt and GStreamer.")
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
# The hosts of the frei0r filter.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg, kdenlive, melt, gstreamer1.0-plugins-bad")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
