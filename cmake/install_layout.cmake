# What `cmake --install` puts in the install folder, the files the updater replaces (those
# the manifest lists, cmake/install_manifest.cmake): bin/Pellara_Explorer,
# bin/pellara_explorer_engine, lib/libApp.so, the desktop entry's template, icons, metainfo
# and man page (packaging/), share/pellara-explorer/VERSION (the marker that makes a folder
# an install, and the version the app reports) and the update settings beside it:
# release-site (the release site's base URL), update-key.pem (the key that signs releases,
# when one is set) and release-site-ca.pem (the only roots trusted for the release site,
# when set). The Debian package (scripts/make_deb) takes the default component and `deb`
# instead of `folder`: no update settings, and libApp.so in lib/pellara-explorer/, a folder
# of its own beside the system's libraries.
# bin/ and lib/ are literal: the executables find libApp.so through $ORIGIN/../lib.
install(TARGETS App LIBRARY DESTINATION lib COMPONENT folder)
install(TARGETS App LIBRARY DESTINATION lib/pellara-explorer COMPONENT deb EXCLUDE_FROM_ALL)
install(TARGETS pellara_explorer_engine RUNTIME DESTINATION bin)

set(pellara_share ${CMAKE_BINARY_DIR}/install)
file(WRITE ${pellara_share}/VERSION "${PELLARA_APP_VERSION}\n")
file(WRITE ${pellara_share}/release-site "${PELLARA_RELEASES_URL}\n")
install(FILES ${pellara_share}/VERSION DESTINATION share/pellara-explorer)
install(FILES ${pellara_share}/release-site DESTINATION share/pellara-explorer COMPONENT folder)
if(PELLARA_UPDATE_PUBLIC_KEY)
  set(pellara_key "${PELLARA_UPDATE_PUBLIC_KEY}")
  if(NOT pellara_key MATCHES "^-----BEGIN")
    set(pellara_key "-----BEGIN PUBLIC KEY-----\n${pellara_key}\n-----END PUBLIC KEY-----\n")
  endif()
  file(WRITE ${pellara_share}/update-key.pem "${pellara_key}")
  install(FILES ${pellara_share}/update-key.pem DESTINATION share/pellara-explorer COMPONENT folder)
endif()
if(PELLARA_RELEASES_CA)
  install(FILES ${PELLARA_RELEASES_CA} DESTINATION share/pellara-explorer RENAME release-site-ca.pem
    COMPONENT folder)
endif()
