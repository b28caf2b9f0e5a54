# How the game is packed for Windows: an NSIS installer (cpack -G NSIS). On
# Debian the package is built from debian/ by Debian's own tools
# (tools/debpackage).
if(NOT WIN32)
    return()
endif()
set(CPACK_PACKAGE_NAME stop-game)
set(CPACK_PACKAGE_VENDOR "The STOP developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "timing game: stop three turning reels on the same picture")
# A Windows installer: cpack -G NSIS in the build folder. It puts the
# folder that `cmake --install` makes under Program Files, adds a
# Start-menu entry named STOP with the game's icon and an entry in the
# list of installed programs, whose uninstaller removes all of it.
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_INSTALL_DIRECTORY STOP)
set(CPACK_PACKAGE_EXECUTABLES stop-game STOP)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
# Beside it, the game's own choices (stop-game --help), one entry each, as
# a Windows player chooses how a program starts: the slower game at half
# speed, and one-switch play. Each is the game with one option and its icon,
# started in the installation folder as the game's own entry is; a player
# who needs both gives both options on a command line. The uninstaller
# removes them with the rest (the backslashes written for CPack's
# configuration file, which reads them again).
set(start_menu_names "STOP (slower game)" "STOP (one switch)")
set(start_menu_options --speed=0.5 --switch)
set(CPACK_NSIS_CREATE_ICONS_EXTRA "")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "")
foreach(name option IN ZIP_LISTS start_menu_names start_menu_options)
    string(APPEND CPACK_NSIS_CREATE_ICONS_EXTRA "  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\${name}.lnk' \
'$INSTDIR\\\\stop-game.exe' '${option}' '$INSTDIR\\\\stop-game.exe' 0\n")
    string(APPEND CPACK_NSIS_DELETE_ICONS_EXTRA "  Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\${name}.lnk'\n")
endforeach()
set(CPACK_NSIS_DISPLAY_NAME STOP)
set(CPACK_NSIS_PACKAGE_NAME STOP)
set(CPACK_NSIS_INSTALLED_ICON_NAME stop-game.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/app/windows/stop-game.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/app/windows/stop-game.ico)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
# A 64-bit installer for a 64-bit game, into the 64-bit Program Files.
# It stores no file's time, so that two builds of one source make the same
# installer; the installed files take the time of their installation.
# The installer keeps its own key under the vendor's; once the uninstaller
# has removed it, it removes the vendor's key too if nothing else is in it
# (the backslash written for CPack's configuration file, which reads it
# again).
set(CPACK_NSIS_DEFINES "Target amd64-unicode
SetDateSave off
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}'
FunctionEnd")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# No licence has been chosen yet: the installer shows the copyright notice.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/debian/copyright)
set(CPACK_PACKAGE_FILE_NAME stop-game-${PROJECT_VERSION}-windows-x64)
# Every file and folder in name order, as two builds must list them alike.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/NSISFileLists.cmake)
include(CPack)
