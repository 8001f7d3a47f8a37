# Third-party code: TinyXML and libpng are taken from Debian's source packages
# (unpacked once into the build tree), zlib from libz-mingw-w64-dev, and
# GoogleTest from /usr/src/googletest.

set(DEPS_SOURCE_DIR ${CMAKE_BINARY_DIR}/_debsrc)
# The newest libpng1.6 in the archive has no source package; pin the last one that has.
set(TINYXML_DEB_VERSION 2.6.2-6+deb12u1)
set(LIBPNG_DEB_VERSION 1.6.39-2+deb12u5)

function(fetch_debian_source package version dir_out)
    string(REGEX REPLACE "-[^-]*$" "" upstream ${version})
    set(dir ${DEPS_SOURCE_DIR}/${package}-${upstream})
    if(NOT EXISTS ${dir})
        file(MAKE_DIRECTORY ${DEPS_SOURCE_DIR})
        message(STATUS "apt-get source ${package}=${version}")
        execute_process(COMMAND apt-get source -q ${package}=${version}
                        WORKING_DIRECTORY ${DEPS_SOURCE_DIR}
                        RESULT_VARIABLE result OUTPUT_QUIET)
        if(NOT result EQUAL 0 OR NOT EXISTS ${dir})
            message(FATAL_ERROR "apt-get source ${package}=${version} failed; run scripts/install-deps (it enables deb-src)")
        endif()
    endif()
    set(${dir_out} ${dir} PARENT_SCOPE)
endfunction()

# TinyXML
fetch_debian_source(tinyxml ${TINYXML_DEB_VERSION} TINYXML_DIR)
add_library(tinyxml STATIC
    ${TINYXML_DIR}/tinyxml.cpp ${TINYXML_DIR}/tinystr.cpp
    ${TINYXML_DIR}/tinyxmlerror.cpp ${TINYXML_DIR}/tinyxmlparser.cpp)
target_include_directories(tinyxml SYSTEM PUBLIC ${TINYXML_DIR})
target_compile_options(tinyxml PRIVATE -w)

# zlib (static, from the mingw package)
find_library(ZLIB_STATIC NAMES libz.a REQUIRED)
find_path(ZLIB_INCLUDE NAMES zlib.h REQUIRED)
add_library(zlib_static INTERFACE)
target_link_libraries(zlib_static INTERFACE ${ZLIB_STATIC})
target_include_directories(zlib_static SYSTEM INTERFACE ${ZLIB_INCLUDE})

# libpng, with its prebuilt configuration header
fetch_debian_source(libpng1.6 ${LIBPNG_DEB_VERSION} LIBPNG_DIR)
set(LIBPNG_GEN ${CMAKE_BINARY_DIR}/_deps/libpng)
configure_file(${LIBPNG_DIR}/scripts/pnglibconf.h.prebuilt ${LIBPNG_GEN}/pnglibconf.h COPYONLY)
set(LIBPNG_SOURCES png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c
    pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c)
list(TRANSFORM LIBPNG_SOURCES PREPEND ${LIBPNG_DIR}/)
add_library(png_static STATIC ${LIBPNG_SOURCES})
target_include_directories(png_static SYSTEM PUBLIC ${LIBPNG_DIR} ${LIBPNG_GEN})
target_compile_definitions(png_static PRIVATE PNG_ARM_NEON_OPT=0 PNG_INTEL_SSE_OPT=0)
target_link_libraries(png_static PUBLIC zlib_static)
target_compile_options(png_static PRIVATE -w)

# GoogleTest
if(ORV_BUILD_TESTS)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL)
endif()
