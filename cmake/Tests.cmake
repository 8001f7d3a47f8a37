# Every tests/unit/*_test.cpp and tests/integration/*_test.cpp is one GoogleTest
# program, run under wine by ctest. tests/e2e/*.sh are shell-driven scenarios.

function(orv_add_gtest source)
    get_filename_component(name ${source} NAME_WE)
    get_filename_component(kind_dir ${source} DIRECTORY)
    get_filename_component(kind ${kind_dir} NAME)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE ${ORV_WARNINGS})
    # Tests may call what the engine loads at run time directly.
    target_link_libraries(${name} PRIVATE setupcore gtest gmock gtest_main version crypt32)
    # Tests lay out their package archives with the package builder's library.
    if(TARGET packagewriter)
        target_link_libraries(${name} PRIVATE packagewriter)
    endif()
    add_test(NAME ${kind}.${name} COMMAND ${name} --gtest_brief=1
             WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    set_tests_properties(${kind}.${name} PROPERTIES LABELS ${kind} TIMEOUT 600)
endfunction()

file(GLOB ORV_GTESTS CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/integration/*_test.cpp)
foreach(source ${ORV_GTESTS})
    orv_add_gtest(${source})
endforeach()

file(GLOB ORV_E2E CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.sh)
foreach(script ${ORV_E2E})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME e2e.${name} COMMAND bash ${script} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
    set_tests_properties(e2e.${name} PROPERTIES LABELS e2e TIMEOUT 900)
endforeach()

# The fuzz corpus (seeds and every input that once crashed a parser), replayed
# natively with the sanitizers by the host build's replay programs.
file(GLOB ORV_FUZZ_CORPORA LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/fuzz/corpus/*)
foreach(corpus ${ORV_FUZZ_CORPORA})
    if(IS_DIRECTORY ${corpus})
        get_filename_component(target ${corpus} NAME)
        add_test(NAME fuzz.replay_${target} COMMAND ${ORV_HOST_BIN}/fuzz/replay_${target} ${corpus})
        set_tests_properties(fuzz.replay_${target} PROPERTIES LABELS fuzz TIMEOUT 300)
    endif()
endforeach()

# Native unit tests of the parsers (host build, with the sanitizers).
file(GLOB ORV_NATIVE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/*_test.cpp)
foreach(source ${ORV_NATIVE_TESTS})
    get_filename_component(name ${source} NAME_WE)
    add_test(NAME native.${name} COMMAND ${ORV_HOST_BIN}/native/${name} --gtest_brief=1)
    set_tests_properties(native.${name} PROPERTIES LABELS native TIMEOUT 300)
endforeach()
