# Run by CPack once the folder to pack is staged (CPACK_PRE_BUILD_SCRIPTS):
# the installer's files, and the files and folders that its uninstaller
# removes, each listed in name order. NSIS's own `File /r` and CPack's lists
# take the order in which the file system lists a folder, which differs
# from one file system to another; in name order, two builds of one source
# make the same installer.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${staged}" "${staged}/*")
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${staged}" "${staged}/*")
set(folders "")
foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${staged}/${entry}")
        list(APPEND folders "${entry}")
    endif()
endforeach()

set(install "")
set(remove "")
set(out_path "")
foreach(file IN LISTS files)
    get_filename_component(folder "${file}" DIRECTORY)
    string(REPLACE "/" "\\" folder "${folder}")
    string(REPLACE "/" "\\" file "${file}")
    if(NOT folder STREQUAL out_path OR install STREQUAL "")
        if(folder STREQUAL "")
            string(APPEND install "  SetOutPath \"$INSTDIR\"\n")
        else()
            string(APPEND install "  SetOutPath \"$INSTDIR\\${folder}\"\n")
        endif()
        set(out_path "${folder}")
    endif()
    string(APPEND install "  File \"\${INST_DIR}\\${file}\"\n")
    string(APPEND remove "  Delete \"$INSTDIR\\${file}\"\n")
endforeach()
# The shortcuts that follow start the game in the installation folder.
string(APPEND install "  SetOutPath \"$INSTDIR\"\n")

# Folders inside others first.
list(REVERSE folders)
set(remove_folders "")
foreach(folder IN LISTS folders)
    string(REPLACE "/" "\\" folder "${folder}")
    string(APPEND remove_folders "  RMDir \"$INSTDIR\\${folder}\"\n")
endforeach()

set(CPACK_NSIS_FULL_INSTALL "${install}")
set(CPACK_NSIS_DELETE_FILES "${remove}")
set(CPACK_NSIS_DELETE_DIRECTORIES "${remove_folders}")
