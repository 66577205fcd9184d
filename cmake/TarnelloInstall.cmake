# `cmake --install` lays Tarnello out as a desktop program under the prefix:
#   lib/tarnello/            the program with its data, pictures, resource
#                            store "tarnello.res" and skin (it
#                            finds them next to its own file, wherever that is)
#   bin/tarnello             a relative link to lib/tarnello/tarnello, so that
#                            the program starts by name from any folder
#   share/applications/     the desktop entry (menus, "Open with")
#   share/icons/hicolor/     the program's icon at the desktop's sizes
include(GNUInstallDirs)

set(TARNELLO_INSTALL_HOME ${CMAKE_INSTALL_LIBDIR}/tarnello)
install(TARGETS tarnello RUNTIME DESTINATION ${TARNELLO_INSTALL_HOME})
# the program's own pictures, read from beside the program's file
install(FILES ${CMAKE_BINARY_DIR}/tarnello.res DESTINATION ${TARNELLO_INSTALL_HOME})
install(DIRECTORY
          ${CMAKE_BINARY_DIR}/languages
          ${CMAKE_BINARY_DIR}/pictures
          ${CMAKE_BINARY_DIR}/skin-new
          ${CMAKE_BINARY_DIR}/tarnello-profiles
        DESTINATION ${TARNELLO_INSTALL_HOME})

# The link is made at install time, inside DESTDIR when one is given; it is
# relative so that the whole prefix can be moved.
file(RELATIVE_PATH TARNELLO_LINK_TARGET
     /${CMAKE_INSTALL_BINDIR} /${TARNELLO_INSTALL_HOME}/tarnello)
install(CODE "
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tarnello\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(REMOVE \"\${link}\")
  file(CREATE_LINK \"${TARNELLO_LINK_TARGET}\" \"\${link}\" SYMBOLIC)
  message(STATUS \"Installing: \${link} -> ${TARNELLO_LINK_TARGET}\")
")

install(FILES ${CMAKE_SOURCE_DIR}/data/tarnello.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 32 48 64 128 256)
  install(FILES ${CMAKE_BINARY_DIR}/icons/tarnello-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tarnello.png)
endforeach()
