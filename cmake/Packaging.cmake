# How the game is packed: a Debian package on Linux (cpack -G DEB in the
# build folder), an NSIS installer for Windows (cpack -G NSIS).
set(CPACK_PACKAGE_NAME stop-game)
set(CPACK_PACKAGE_VENDOR "The STOP developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "timing game: stop three turning reels on the same picture")
if(WIN32)
    # A Windows installer: cpack -G NSIS in the build folder. It puts the
    # folder that `cmake --install` makes under Program Files, adds a
    # Start-menu entry named STOP with the game's icon and an entry in the
    # list of installed programs, whose uninstaller removes all of it.
    set(CPACK_GENERATOR NSIS)
    set(CPACK_PACKAGE_INSTALL_DIRECTORY STOP)
    set(CPACK_PACKAGE_EXECUTABLES stop-game STOP)
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_NSIS_DISPLAY_NAME STOP)
    set(CPACK_NSIS_PACKAGE_NAME STOP)
    set(CPACK_NSIS_INSTALLED_ICON_NAME stop-game.exe)
    set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/app/windows/stop-game.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/app/windows/stop-game.ico)
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    set(CPACK_NSIS_MODIFY_PATH OFF)
    # A 64-bit installer for a 64-bit game, into the 64-bit Program Files.
    # The installer keeps its own key under the vendor's; once the uninstaller
    # has removed it, it removes the vendor's key too if nothing else is in it.
    set(CPACK_NSIS_DEFINES "Target amd64-unicode
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX 'Software\\${CPACK_PACKAGE_VENDOR}'
FunctionEnd")
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    # No licence has been chosen yet: the installer shows the copyright notice.
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/app/doc/copyright)
    set(CPACK_PACKAGE_FILE_NAME stop-game-${PROJECT_VERSION}-windows-x64)
else()
    # A Debian package: cpack -G DEB in the build folder.
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
A one-window timing game for one player. Three reels, each showing a family
portrait, turn at 100, 150 and 200 ms through four of the family's five
portraits. Start sets them turning; the STOP button under each reel stops it.
When the third reel stops, the round is judged: all three on the same
portrait is perfect, anything else asks for another try.

A legend row shows the whole family under its Japanese captions. The game
plays with the mouse or the keyboard, reads no files and keeps no state.")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    # A placeholder: the .invalid domain can never receive mail. The owner puts
    # the real maintainer's name and address here before the package is published.
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The STOP developers <developers@stop-game.invalid>")
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # The Japanese fonts that stand in for the ones the window was designed with,
    # and Qt's Wayland plugin, for a desktop that has no X server.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-wayland")
endif()
include(CPack)
