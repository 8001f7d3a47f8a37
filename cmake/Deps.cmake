# Third-party code: TinyXML, libpng and zstd are taken from Debian's source
# packages (unpacked once into the build tree), zlib from libz-mingw-w64-dev,
# and GoogleTest from /usr/src/googletest.

include(${CMAKE_CURRENT_LIST_DIR}/DebianSource.cmake)
# The newest libpng1.6 in the archive has no source package; pin the last one that has.
set(LIBPNG_DEB_VERSION 1.6.39-2+deb12u5)

# TinyXML comes with DebianSource.cmake, shared with the host build.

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

# zstd and LZMA2: the engine links only their decoders, the package writer
# their encoders.
include(${CMAKE_CURRENT_LIST_DIR}/Zstd.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Lzma.cmake)

# GoogleTest
if(ORV_BUILD_TESTS)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL)
endif()
