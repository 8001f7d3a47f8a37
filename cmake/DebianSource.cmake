# Unpacks a pinned Debian source package once (apt-get source) and names its folder.
# The host build is handed the cross build's folder, so both compile the same unpacked sources.
if(NOT DEPS_SOURCE_DIR)
    set(DEPS_SOURCE_DIR ${CMAKE_BINARY_DIR}/_debsrc)
endif()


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
