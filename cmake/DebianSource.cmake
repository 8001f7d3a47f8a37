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
fetch_debian_source(tinyxml ${TINYXML_DEB_VERSION} TINYXML_DIR)
function(orv_add_tinyxml name)
    add_library(${name} STATIC
        ${TINYXML_DIR}/tinyxml.cpp ${TINYXML_DIR}/tinystr.cpp
        ${TINYXML_DIR}/tinyxmlerror.cpp ${TINYXML_DIR}/tinyxmlparser.cpp)
    target_include_directories(${name} SYSTEM PUBLIC ${TINYXML_DIR})
    target_compile_options(${name} PRIVATE -w)
endfunction()
# The package writer's own configuration may include this file a second time.
if(NOT TARGET tinyxml)
    orv_add_tinyxml(tinyxml)
endif()
