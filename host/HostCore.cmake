# hostcore: the engine's parsers and script loading built natively from the
# same sources as setup.exe, for build tools (script checker, builder), the
# fuzz targets and the replay of their corpus. Windows facilities come from
# the native shims in platform/native/ and script/native/.

include(${ORV_REPO_ROOT}/cmake/DebianSource.cmake)

set(HOSTCORE_SOURCES
    platform/Buffers.cpp
    platform/ExactEncoding.cpp
    platform/ProductVersion.cpp
    platform/TextFunctions.cpp
    platform/TextValue.cpp
    platform/native/CodePages.cpp
    platform/native/CrtNames.cpp
    platform/native/SystemFacts.cpp
    platform/native/WideFiles.cpp
    package/PackageArchive.cpp
    services/CertificateAlgorithms.cpp
    services/CertificateDer.cpp
    services/CertificateReader.cpp
    script/ActionFactory.cpp
    script/ActionKind.cpp
    script/BuiltinMacros.cpp
    script/MacroExpansion.cpp
    script/ScriptAction.cpp
    script/ScriptElement.cpp
    script/ScriptEncoding.cpp
    script/SetupScript.cpp
    script/VariableTable.cpp
    script/XmlDocument.cpp
    script/native/HostMacroSystem.cpp)
list(TRANSFORM HOSTCORE_SOURCES PREPEND ${ORV_REPO_ROOT}/)

add_library(hostcore STATIC ${HOSTCORE_SOURCES})
target_include_directories(hostcore PUBLIC ${ORV_REPO_ROOT})
target_compile_options(hostcore PRIVATE ${ORV_WARNINGS})
target_link_libraries(hostcore PUBLIC tinyxml)
