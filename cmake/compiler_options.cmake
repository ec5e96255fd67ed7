# Compiler options shared by the project's targets, written once for GCC (mingw-w64) and MSVC.

option(CALENDAR_WERROR "Treat warnings in the program's own code as errors (the test command turns this on)" OFF)

# Options for the C and C++ compilers only: a target's compile options would otherwise reach its
# resource compiler too.
function(calendar_code_options target)
    foreach(option IN LISTS ARGN)
        target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:C,CXX>:${option}>")
    endforeach()
endfunction()

# The warning level of every target: -Wall -Wextra, or /W4 with MSVC. With PRODUCT, a warning in
# the program's own code stops the build when CALENDAR_WERROR is on.
function(calendar_warnings target)
    cmake_parse_arguments(ARG "PRODUCT" "" "" ${ARGN})
    if(MSVC)
        calendar_code_options(${target} /W4)
        if(ARG_PRODUCT AND CALENDAR_WERROR)
            calendar_code_options(${target} /WX)
        endif()
    else()
        calendar_code_options(${target} -Wall -Wextra)
        if(ARG_PRODUCT AND CALENDAR_WERROR)
            calendar_code_options(${target} -Werror)
        endif()
    endif()
endfunction()

# How Calendar.exe is compiled and linked (and the benchmark's floors with it, so that they differ
# from it only in what they do): no exceptions or RTTI, the wide-character wWinMain, and with
# mingw-w64 a static, stripped run time that needs nothing but DLLs every Windows has.
function(calendar_program_options target)
    if(MSVC)
        calendar_code_options(${target} /GR- /EHs-c-)
        # A manifest comes from the resource script or not at all, as with mingw-w64; the linker
        # must not add one.
        target_link_options(${target} PRIVATE /ENTRY:wWinMainCRTStartup /MANIFEST:NO)
    else()
        calendar_code_options(${target} -fno-exceptions -fno-rtti)
        target_link_options(${target} PRIVATE -municode -static -s)
    endif()
endfunction()
