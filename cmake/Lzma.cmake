# LZMA2 from Debian's xz-utils source package, as three static libraries like
# zstd's: the common part, the decoder (what the engine links) and the encoder
# (the package writers). Only the raw LZMA2 filter is built: no .xz container,
# no checks, no threads; the package carries its own check.
set(XZ_DEB_VERSION 5.4.1-1+deb12u2)
if(NOT CMAKE_C_COMPILER_LOADED)
    enable_language(C)
endif()
fetch_debian_source(xz-utils ${XZ_DEB_VERSION} XZ_DIR)

set(XZ_LIB ${XZ_DIR}/src/liblzma)
set(LZMA_DEFINITIONS LZMA_API_STATIC HAVE_STDBOOL_H HAVE__BOOL HAVE_STDINT_H HAVE_INTTYPES_H
    HAVE_DECODER_LZMA1 HAVE_DECODER_LZMA2 HAVE_ENCODER_LZMA1 HAVE_ENCODER_LZMA2 HAVE_MF_BT4
    HAVE_VISIBILITY=0 TUKLIB_SYMBOL_PREFIX=lzma_)
add_library(lzma_common STATIC
    ${XZ_LIB}/common/common.c ${XZ_LIB}/common/filter_common.c
    ${XZ_LIB}/rangecoder/price_table.c)
add_library(lzma_decoder STATIC
    ${XZ_LIB}/common/filter_decoder.c ${XZ_LIB}/lz/lz_decoder.c
    ${XZ_LIB}/lzma/lzma_decoder.c ${XZ_LIB}/lzma/lzma2_decoder.c)
add_library(lzma_encoder STATIC
    ${XZ_LIB}/common/filter_encoder.c ${XZ_LIB}/common/filter_buffer_encoder.c ${XZ_LIB}/lz/lz_encoder.c ${XZ_LIB}/lz/lz_encoder_mf.c
    ${XZ_LIB}/lzma/lzma_encoder.c ${XZ_LIB}/lzma/lzma_encoder_optimum_fast.c
    ${XZ_LIB}/lzma/lzma_encoder_optimum_normal.c ${XZ_LIB}/lzma/lzma_encoder_presets.c
    ${XZ_LIB}/lzma/lzma2_encoder.c ${XZ_LIB}/lzma/fastpos_table.c
    ${XZ_LIB}/check/crc32_table.c) # the match finder hashes with the CRC32 table
foreach(lib lzma_common lzma_decoder lzma_encoder)
    target_include_directories(${lib} SYSTEM PUBLIC ${XZ_LIB}/api)
    target_include_directories(${lib} PRIVATE ${XZ_LIB}/common ${XZ_LIB}/check ${XZ_LIB}/lz
        ${XZ_LIB}/lzma ${XZ_LIB}/rangecoder ${XZ_LIB}/delta ${XZ_LIB}/simple ${XZ_DIR}/src/common)
    target_compile_definitions(${lib} PUBLIC LZMA_API_STATIC PRIVATE ${LZMA_DEFINITIONS})
    target_compile_options(${lib} PRIVATE -w)
    set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach()
target_link_libraries(lzma_decoder PUBLIC lzma_common)
target_link_libraries(lzma_encoder PUBLIC lzma_common)
