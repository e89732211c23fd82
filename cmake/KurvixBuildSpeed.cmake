# Build speed for every target of the tree: the linker, and the debug information test.sh asks for.

# lld links the fifty-odd test programs, each with the console's static libraries, in a fraction
# of the default linker's time. Debian's lld (TEST_PACKAGES) or any lld the compiler finds.
option(KURVIX_LLD "Link with lld when the compiler takes -fuse-ld=lld" ON)
if(KURVIX_LLD AND NOT MSVC)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-fuse-ld=lld" KURVIX_HAVE_LLD)
    if(KURVIX_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# KURVIX_DEBUG_INFO=lines: line tables only (-g1). Backtraces, gdb's `bt` and sanitizer reports
# still name file and line; local variables are gone. test.sh builds its trees so, a fifth less
# compile time and much smaller objects to link; a developer's own build keeps full -g.
set(KURVIX_DEBUG_INFO "full" CACHE STRING "Debug information: full (-g) or lines (-g1)")
set_property(CACHE KURVIX_DEBUG_INFO PROPERTY STRINGS full lines)
if(KURVIX_DEBUG_INFO STREQUAL "lines" AND NOT MSVC)
    foreach(config RELWITHDEBINFO DEBUG)
        string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_${config}
               "${CMAKE_CXX_FLAGS_${config}}")
    endforeach()
endif()

# ccache: a tree built again (a fresh clone, the sanitizer tree, a second work tree) compiles
# only what changed. Debian's ccache (TEST_PACKAGES) when it is there.
option(KURVIX_CCACHE "Compile through ccache when it is installed" ON)
if(KURVIX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    find_program(KURVIX_CCACHE_PROGRAM ccache)
    if(KURVIX_CCACHE_PROGRAM)
        # The precompiled headers (KurvixPch.cmake) are cached only with these sloppinesses:
        # their build time and the macros they hold are checked by the compiler itself.
        set(CMAKE_CXX_COMPILER_LAUNCHER
            env "CCACHE_SLOPPINESS=pch_defines,time_macros"
            "${KURVIX_CCACHE_PROGRAM}")
    endif()
endif()
