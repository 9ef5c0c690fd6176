# What `cmake --install` puts in the install folder, the files the updater replaces (those
# the manifest lists, cmake/install_manifest.cmake): bin/Pellara_Explorer,
# bin/pellara_explorer_engine, lib/libApp.so, the desktop entry and icon,
# share/pellara-explorer/VERSION (the marker that makes a folder an install, and the
# version the app reports) and the update settings beside it: release-site (the release
# site's base URL), update-key.pem (the key that signs releases, when one is set) and
# release-site-ca.pem (the only roots trusted for the release site, when set).
# bin/ and lib/ are literal: the executables find libApp.so through $ORIGIN/../lib.
install(TARGETS App LIBRARY DESTINATION lib)
install(TARGETS pellara_explorer_engine RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/assets/brand/app_icon.png
  DESTINATION share/icons/hicolor/512x512/apps RENAME tech.pellara.explorer.png)

set(pellara_share ${CMAKE_BINARY_DIR}/install)
file(WRITE ${pellara_share}/VERSION "${PELLARA_APP_VERSION}\n")
file(WRITE ${pellara_share}/release-site "${PELLARA_RELEASES_URL}\n")
install(FILES ${pellara_share}/VERSION ${pellara_share}/release-site DESTINATION share/pellara-explorer)
if(PELLARA_UPDATE_PUBLIC_KEY)
  set(pellara_key "${PELLARA_UPDATE_PUBLIC_KEY}")
  if(NOT pellara_key MATCHES "^-----BEGIN")
    set(pellara_key "-----BEGIN PUBLIC KEY-----\n${pellara_key}\n-----END PUBLIC KEY-----\n")
  endif()
  file(WRITE ${pellara_share}/update-key.pem "${pellara_key}")
  install(FILES ${pellara_share}/update-key.pem DESTINATION share/pellara-explorer)
endif()
if(PELLARA_RELEASES_CA)
  install(FILES ${PELLARA_RELEASES_CA} DESTINATION share/pellara-explorer RENAME release-site-ca.pem)
endif()
