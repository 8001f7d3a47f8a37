# zstd from Debian's libzstd source package, as three static libraries: the
# common part, the decoder (all the engine links) and the encoder (the package
# writer). The same sources are compiled by the cross build and the host
# build, so the Windows and the native package writers produce the same bytes.
# The security update 1.5.4+dfsg2-5+deb12u1 publishes no source package; pin
# the release that has one.
set(ZSTD_DEB_VERSION 1.5.4+dfsg2-5)
if(NOT CMAKE_C_COMPILER_LOADED)
    enable_language(C) # zstd is C; a C++-only project (the packager on its own) needs it too
endif()
fetch_debian_source(libzstd ${ZSTD_DEB_VERSION} ZSTD_DIR)

set(ZSTD_DEFINITIONS ZSTD_DISABLE_ASM ZSTD_LEGACY_SUPPORT=0 XXH_NAMESPACE=ZSTD_)
file(GLOB ZSTD_COMMON_SOURCES ${ZSTD_DIR}/lib/common/*.c)
file(GLOB ZSTD_DECODER_SOURCES ${ZSTD_DIR}/lib/decompress/*.c)
file(GLOB ZSTD_ENCODER_SOURCES ${ZSTD_DIR}/lib/compress/*.c)

add_library(zstd_common STATIC ${ZSTD_COMMON_SOURCES})
add_library(zstd_decoder STATIC ${ZSTD_DECODER_SOURCES})
add_library(zstd_encoder STATIC ${ZSTD_ENCODER_SOURCES})
foreach(lib zstd_common zstd_decoder zstd_encoder)
    target_include_directories(${lib} SYSTEM PUBLIC ${ZSTD_DIR}/lib)
    target_compile_definitions(${lib} PUBLIC ${ZSTD_DEFINITIONS})
    target_compile_options(${lib} PRIVATE -w)
    set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach()
target_link_libraries(zstd_decoder PUBLIC zstd_common)
target_link_libraries(zstd_encoder PUBLIC zstd_common)
