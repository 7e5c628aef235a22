# Where the Linux build installs, relative to the prefix (/usr in the Debian package).
# The tools find the plug-in and the looks from their own folder by these paths, so an
# installed copy works under any prefix.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(KIV_INSTALL_PLUGIN_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/kiv)
else()
  set(KIV_INSTALL_PLUGIN_DIR lib/kiv)
endif()
set(KIV_INSTALL_BIN_DIR bin)
set(KIV_INSTALL_LOOKS_DIR share/kiv/looks)
set(KIV_INSTALL_MAN_DIR share/man)
# frei0r filters: the folder ffmpeg, MLT and GStreamer all search on Debian.
set(KIV_INSTALL_FREI0R_DIR lib/frei0r-1)
set(KIV_INSTALL_KDENLIVE_EFFECTS_DIR share/kdenlive/effects)
