# Runs the test programs of a Windows build under Wine: tools/windows/wine-run,
# configured with where Wine finds the DLLs that they need, becomes the
# build's CMAKE_CROSSCOMPILING_EMULATOR.
include(MinGWRuntime)
set(WINE_PREFIX ${PROJECT_BINARY_DIR}/wine)
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(qt_bin "${qt_core_dll}" DIRECTORY)
set(dll_folders ${qt_bin})
foreach(dll IN LISTS MINGW_RUNTIME_DLLS)
    get_filename_component(folder "${dll}" DIRECTORY)
    list(APPEND dll_folders ${folder})
endforeach()
list(REMOVE_DUPLICATES dll_folders)
# Windows paths, with the Unix file system as drive Z:.
list(TRANSFORM dll_folders PREPEND "Z:")
string(REPLACE "/" "\\" WINE_DLL_PATH "${dll_folders}")
configure_file(${PROJECT_SOURCE_DIR}/tools/windows/wine-run.in ${PROJECT_BINARY_DIR}/wine-run @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
