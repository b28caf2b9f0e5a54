# The DLLs of the MinGW-w64 compiler's own runtime, which every program that
# it builds needs beside it: the C++ library, its unwinder and the threads.
# Sets MINGW_RUNTIME_DLLS to their full paths, as the compiler knows them, or
# as the cross compiler's folders hold them where it does not.
include_guard(GLOBAL)
set(MINGW_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        find_file(path_${dll} ${dll} PATHS /usr/${CMAKE_CXX_COMPILER_TARGET} ${CMAKE_FIND_ROOT_PATH}
            PATH_SUFFIXES lib bin NO_DEFAULT_PATH REQUIRED)
        set(path ${path_${dll}})
    endif()
    list(APPEND MINGW_RUNTIME_DLLS ${path})
endforeach()
