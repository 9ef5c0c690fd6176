# After everything else is installed: an install into the user's own space (a prefix under
# $HOME, without DESTDIR) registers itself with that user's desktop through its
# bin/pellara-explorer-desktop. PELLARA_DESKTOP_REGISTRATION=0 in the environment skips it.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "" AND NOT "$ENV{HOME}" STREQUAL "" AND NOT "$ENV{PELLARA_DESKTOP_REGISTRATION}" STREQUAL "0")
    file(REAL_PATH "${CMAKE_INSTALL_PREFIX}" pellara_prefix)
    file(REAL_PATH "$ENV{HOME}" pellara_home)
    string(FIND "${pellara_prefix}/" "${pellara_home}/" pellara_at)
    if(pellara_at EQUAL 0)
      execute_process(COMMAND "${pellara_prefix}/bin/pellara-explorer-desktop" RESULT_VARIABLE pellara_result)
      if(NOT pellara_result EQUAL 0)
        message(WARNING "the desktop registration of ${pellara_prefix} failed")
      endif()
    endif()
  endif()
]] COMPONENT folder)
