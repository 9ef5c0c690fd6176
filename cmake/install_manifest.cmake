# The install folder's manifest, share/pellara-explorer/manifest: every file this install
# put there, one path relative to the prefix per line (sorted, the manifest itself among
# them). The updater replaces exactly these files, so an install into a prefix shared with
# other programs (~/.local, /usr/local) never touches theirs. Included last, so that every
# other install rule has run before this one reads what they installed. Only the folder
# install has one: a package's files belong to the package manager.
install(CODE [[
  set(pellara_base "${CMAKE_INSTALL_PREFIX}")
  cmake_path(NORMAL_PATH pellara_base)
  string(REGEX REPLACE "/+$" "" pellara_base "${pellara_base}") # "" for "/"
  set(pellara_manifest_path "share/pellara-explorer/manifest")
  set(pellara_manifest "${pellara_manifest_path}")
  foreach(pellara_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    cmake_path(NORMAL_PATH pellara_file)
    # A path may carry DESTDIR in front of the prefix.
    string(LENGTH "$ENV{DESTDIR}" pellara_destdir)
    if(pellara_destdir GREATER 0)
      string(FIND "${pellara_file}" "$ENV{DESTDIR}" pellara_at)
      if(pellara_at EQUAL 0)
        string(SUBSTRING "${pellara_file}" ${pellara_destdir} -1 pellara_file)
      endif()
    endif()
    string(FIND "${pellara_file}" "${pellara_base}/" pellara_at)
    if(NOT pellara_at EQUAL 0)
      message(FATAL_ERROR "installed outside the prefix ${CMAKE_INSTALL_PREFIX}: ${pellara_file}")
    endif()
    string(LENGTH "${pellara_base}/" pellara_cut)
    string(SUBSTRING "${pellara_file}" ${pellara_cut} -1 pellara_relative)
    list(APPEND pellara_manifest "${pellara_relative}")
  endforeach()
  list(REMOVE_DUPLICATES pellara_manifest)
  list(SORT pellara_manifest)
  list(JOIN pellara_manifest "\n" pellara_text)
  set(pellara_written "${pellara_base}/${pellara_manifest_path}")
  message(STATUS "Installing: $ENV{DESTDIR}${pellara_written}")
  file(WRITE "$ENV{DESTDIR}${pellara_written}" "${pellara_text}\n")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${pellara_written}")
]] COMPONENT folder)
