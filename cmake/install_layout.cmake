# What `cmake --install` puts in the install folder, the layout the updater replaces whole:
# bin/Pellara_Explorer, bin/pellara_explorer_engine, lib/libApp.so, the desktop entry and
# icon, and share/pellara-explorer/VERSION (the marker that makes a folder an install).
# bin/ and lib/ are literal: the executables find libApp.so through $ORIGIN/../lib.
install(TARGETS App LIBRARY DESTINATION lib)
install(TARGETS pellara_explorer_engine RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/assets/brand/app_icon.png
  DESTINATION share/icons/hicolor/512x512/apps RENAME tech.pellara.explorer.png)
file(WRITE ${CMAKE_BINARY_DIR}/install/VERSION "${PELLARA_APP_VERSION}\n")
install(FILES ${CMAKE_BINARY_DIR}/install/VERSION DESTINATION share/pellara-explorer)
