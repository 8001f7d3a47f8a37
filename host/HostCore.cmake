# hostcore: the engine's parsers and script loading built natively from the
# same sources as setup.exe, for build tools (script checker, builder), the
# fuzz targets and the replay of their corpus. Windows facilities come from
# the native shims in platform/native/ and script/native/.
#
# hostcore_checked is the same with AddressSanitizer and
# UndefinedBehaviorSanitizer (and TinyXML built alike), for the corpus replay
# and, built with clang and ORV_FUZZ, the libFuzzer targets.

include(${ORV_REPO_ROOT}/cmake/DebianSource.cmake)

set(HOSTCORE_SOURCES
    platform/Buffers.cpp
    platform/ExactEncoding.cpp
    platform/ProductVersion.cpp
    platform/TextFileDecoding.cpp
    platform/TextFunctions.cpp
    platform/TextValue.cpp
    platform/native/CodePages.cpp
    platform/native/CrtNames.cpp
    platform/native/SystemFacts.cpp
    platform/native/WideFiles.cpp
    package/AppendedFormat.cpp
    package/AppendedReader.cpp
    package/StreamDecoder.cpp
    package/BranchFilter.cpp
    package/PackageArchive.cpp
    package/PackageNames.cpp
    services/CertificateAlgorithms.cpp
    services/CertificateDer.cpp
    services/CertificateReader.cpp
    script/ActionFactory.cpp
    script/ActionKind.cpp
    script/BuiltinMacros.cpp
    script/MacroExpansion.cpp
    script/RegistryData.cpp
    script/ScriptAction.cpp
    script/ScriptElement.cpp
    script/ScriptEncoding.cpp
    script/ScriptVocabulary.cpp
    script/SetupScript.cpp
    script/StringFallback.cpp
    script/VariableTable.cpp
    script/XmlDocument.cpp
    script/XmlNesting.cpp
    script/native/HostMacroSystem.cpp)
list(TRANSFORM HOSTCORE_SOURCES PREPEND ${ORV_REPO_ROOT}/)

add_library(hostcore STATIC ${HOSTCORE_SOURCES})
target_include_directories(hostcore PUBLIC ${ORV_REPO_ROOT})
target_compile_options(hostcore PRIVATE ${ORV_WARNINGS})
target_link_libraries(hostcore PUBLIC tinyxml zstd_decoder lzma_decoder)

# Sanitizers of the checked build; none when the compiler has no AddressSanitizer.
option(ORV_FUZZ "Build the libFuzzer targets (clang)" OFF)
set(ORV_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
if(ORV_FUZZ)
    list(APPEND ORV_SANITIZE -fsanitize=fuzzer-no-link)
endif()
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-fsanitize=address,undefined")
set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=address,undefined")
check_cxx_source_compiles("int main() { return 0; }" ORV_HAVE_SANITIZERS)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(NOT ORV_HAVE_SANITIZERS)
    set(ORV_SANITIZE)
endif()

orv_add_tinyxml(tinyxml_checked)
target_compile_options(tinyxml_checked PRIVATE ${ORV_SANITIZE})
add_library(hostcore_checked STATIC ${HOSTCORE_SOURCES})
target_include_directories(hostcore_checked PUBLIC ${ORV_REPO_ROOT})
target_compile_options(hostcore_checked PRIVATE ${ORV_WARNINGS} ${ORV_SANITIZE})
target_link_libraries(hostcore_checked PUBLIC tinyxml_checked zstd_decoder lzma_decoder)
target_link_options(hostcore_checked INTERFACE ${ORV_SANITIZE})
