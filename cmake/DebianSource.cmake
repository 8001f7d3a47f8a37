# Debian source packages, unpacked once into DEPS_SOURCE_DIR, and the TinyXML
# library built from one of them. Included by the cross build (cmake/Deps.cmake)
# and by the host build, which shares the cross build's unpacked sources.

if(NOT DEPS_SOURCE_DIR)
    set(DEPS_SOURCE_DIR ${CMAKE_BINARY_DIR}/_debsrc)
endif()
set(TINYXML_DEB_VERSION 2.6.2-6+deb12u1)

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

# TinyXML: `name` is the library target; a native build makes a second one
# with the sanitizers of its checked parsers.
#
# Built without its STL interface. Debian's package forces TIXML_USE_STL in
# tinyxml.h (its enforce-use-stl patch, for the shared library it ships); the
# streams that interface brings keep all of libstdc++'s iostream and locale
# code alive in a static link, about half of the engine. The sources are
# copied into the build tree with that one block taken out again, so the
# unpacked Debian tree stays as apt-get made it and quoted includes find the
# edited header.
fetch_debian_source(tinyxml ${TINYXML_DEB_VERSION} TINYXML_DIR)
set(TINYXML_GEN ${CMAKE_BINARY_DIR}/_deps/tinyxml)
foreach(file tinyxml.cpp tinystr.cpp tinyxmlerror.cpp tinyxmlparser.cpp tinystr.h)
    configure_file(${TINYXML_DIR}/${file} ${TINYXML_GEN}/${file} COPYONLY)
endforeach()
file(READ ${TINYXML_DIR}/tinyxml.h TINYXML_HEADER)
set(TINYXML_FORCED_STL "#ifndef TIXML_USE_STL\n\t#define TIXML_USE_STL\n#endif\n\n")
string(FIND "${TINYXML_HEADER}" "${TINYXML_FORCED_STL}" TINYXML_FORCED_AT)
if(TINYXML_FORCED_AT EQUAL -1)
    message(FATAL_ERROR "tinyxml.h of ${TINYXML_DEB_VERSION}: the block that forces TIXML_USE_STL was not found")
endif()
string(REPLACE "${TINYXML_FORCED_STL}" "" TINYXML_HEADER "${TINYXML_HEADER}")
file(WRITE ${TINYXML_GEN}/tinyxml.h.new "${TINYXML_HEADER}")
configure_file(${TINYXML_GEN}/tinyxml.h.new ${TINYXML_GEN}/tinyxml.h COPYONLY) # unchanged: no rebuild
function(orv_add_tinyxml name)
    add_library(${name} STATIC
        ${TINYXML_GEN}/tinyxml.cpp ${TINYXML_GEN}/tinystr.cpp
        ${TINYXML_GEN}/tinyxmlerror.cpp ${TINYXML_GEN}/tinyxmlparser.cpp)
    target_include_directories(${name} SYSTEM PUBLIC ${TINYXML_GEN})
    target_compile_options(${name} PRIVATE -w)
endfunction()
# The package writer's own configuration may include this file a second time.
if(NOT TARGET tinyxml)
    orv_add_tinyxml(tinyxml)
endif()
