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

# libpng, with its configuration header generated from its option file and
# the engine's choices (cmake/PngOptions.dfa), the way its pnglibconf.mak does:
# two passes of options.awk, the C preprocessor, dfn.awk.
fetch_debian_source(libpng1.6 ${LIBPNG_DEB_VERSION} LIBPNG_DIR)
set(LIBPNG_GEN ${CMAKE_BINARY_DIR}/_deps/libpng)
set(LIBPNG_OPTIONS ${CMAKE_CURRENT_LIST_DIR}/PngOptions.dfa)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LIBPNG_OPTIONS})
set(LIBPNG_WORK ${LIBPNG_GEN}/conf)
file(MAKE_DIRECTORY ${LIBPNG_WORK})
file(WRITE ${LIBPNG_WORK}/pnglibconf.c "#include \"pnglibconf.dfn\"\n")
execute_process(
    COMMAND awk -f ${LIBPNG_DIR}/scripts/options.awk out=pnglibconf.pre version=search
            ${LIBPNG_DIR}/pngconf.h ${LIBPNG_DIR}/scripts/pnglibconf.dfa ${LIBPNG_OPTIONS}
    COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY ${LIBPNG_WORK} OUTPUT_QUIET ERROR_VARIABLE LIBPNG_LOG)
execute_process(COMMAND awk -f ${LIBPNG_DIR}/scripts/options.awk out=pnglibconf.dfn pnglibconf.pre
    COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY ${LIBPNG_WORK} OUTPUT_QUIET ERROR_VARIABLE LIBPNG_LOG2)
execute_process(COMMAND ${CMAKE_C_COMPILER} -E -I${LIBPNG_DIR} pnglibconf.c
    COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY ${LIBPNG_WORK} OUTPUT_FILE pnglibconf.out)
execute_process(COMMAND awk -f ${LIBPNG_DIR}/scripts/dfn.awk out=pnglibconf.h pnglibconf.out
    COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY ${LIBPNG_WORK} OUTPUT_QUIET ERROR_VARIABLE LIBPNG_LOG3)
if("${LIBPNG_LOG}${LIBPNG_LOG2}${LIBPNG_LOG3}" MATCHES "ERROR")
    message(FATAL_ERROR "libpng options: ${LIBPNG_LOG}${LIBPNG_LOG2}${LIBPNG_LOG3}")
endif()
configure_file(${LIBPNG_WORK}/pnglibconf.h ${LIBPNG_GEN}/pnglibconf.h COPYONLY) # unchanged: no rebuild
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

# What of these setup.exe links is built as the engine's own code.
foreach(lib tinyxml png_static zstd_common zstd_decoder lzma_common lzma_decoder)
    orv_engine_code(${lib})
endforeach()
# But for the two sources of zstd's decoder that every byte of a compressed
# package passes through: at -Os they unpack at less than half the speed
# (payload b: 1.13 s against 0.43 s) for 21 KB less. The rest of zstd, and
# the LZMA2 decoder (4% faster at -O2), stay small.
set_source_files_properties(${ZSTD_DIR}/lib/decompress/huf_decompress.c
    ${ZSTD_DIR}/lib/decompress/zstd_decompress_block.c PROPERTIES COMPILE_OPTIONS -O2)
# TinyXML's printing and number parsing (dead in the engine, but still linked:
# the run-time's archive members keep all they hold) with the system's C
# run-time instead of mingw's C99 stdio, which brings its own formatter and
# floating-point conversion. Its first include is a C header, so the choice
# holds before libstdc++'s configuration turns C99 stdio on again.
target_compile_definitions(tinyxml PRIVATE __USE_MINGW_ANSI_STDIO=0)

# GoogleTest
if(ORV_BUILD_TESTS)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL)
endif()
