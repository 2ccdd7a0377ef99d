# Helpers that keep the per-folder CMakeLists short.

# cvn_library(<target> [SOURCES ...] [DEPS ...])
# One static library per subsystem; a subsystem without code yet is an
# interface library so that its users can already link it.
function(cvn_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${target} STATIC ${ARG_SOURCES})
    target_link_libraries(${target} PUBLIC cvn_options ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE cvn_options ${ARG_DEPS})
  endif()
endfunction()

# cvn_test(<target> LABEL unit|gpu|e2e SOURCES ... [DEPS ...] [NEEDS targets...] [TIMEOUT s]
#          [COST n] [SERIAL] [THREADS])
# A GoogleTest program registered with CTest. gpu and e2e tests run inside
# tests/support/with-display.sh (Xvfb, lavapipe only, validation layer on).
# NEEDS: targets that must be built first (fixtures, the program itself).
# COST: how early CTest starts the tests in a parallel run before it has
# timings of its own (a fresh tree): the longest first, so that none of them
# is left running alone at the end. By default e2e 50, gpu 5, unit 0.
# SERIAL: the tests measure real time and run while no other test does.
# THREADS: the program exercises threaded code and also runs in the
# ThreadSanitizer tree (CVN_TSAN), which defines no other test program; its
# tests also carry the label threads (scripts/busy-tests.sh -L threads).
function(cvn_test target)
  cmake_parse_arguments(ARG "SERIAL;THREADS" "LABEL;TIMEOUT;COST" "SOURCES;DEPS;NEEDS" ${ARGN})
  if(CVN_TSAN AND NOT ARG_THREADS)
    return()
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 0)
    if(ARG_LABEL STREQUAL "e2e")
      set(ARG_COST 50)
    elseif(ARG_LABEL STREQUAL "gpu")
      set(ARG_COST 5)
    endif()
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE cvn_options cvn_test_options cvn_test_support
    ${ARG_DEPS} GTest::gtest GTest::gmock cvn_sanitizer_defaults)
  cvn_unity_batches(${target})
  if(ARG_NEEDS)
    add_dependencies(${target} ${ARG_NEEDS})
  endif()
  if(ARG_LABEL STREQUAL "gpu" OR ARG_LABEL STREQUAL "e2e")
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${CVN_DISPLAY_WRAPPER})
  endif()
  set(serial "")
  if(ARG_SERIAL)
    set(serial RUN_SERIAL TRUE)
  elseif(ARG_LABEL STREQUAL "e2e")
    # A whole program with its threads and a software GPU: given two cores,
    # so that a small machine runs it beside nothing else and its frames
    # keep up with the game's clock.
    set(serial PROCESSORS 2)
  endif()
  if(ARG_THREADS)
    if(NOT TARGET tsan_tests)
      add_custom_target(tsan_tests)
    endif()
    add_dependencies(tsan_tests ${target})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} COST ${ARG_COST} ${serial})
  if(ARG_THREADS)
    # The discovery's properties take no list: the second label is set once
    # the tests are known, by a script CTest runs after the discovery's own.
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
    file(WRITE "${script}" "if(${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${ARG_LABEL};threads\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()

# cvn_test_library(<target> SOURCES ... DEPS ...)
# Code shared by several test programs, compiled once like the tests
# themselves; it may hold no test (a static library drops unreferenced ones).
# Its folder is on its users' include path.
function(cvn_test_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_link_libraries(${target} PUBLIC cvn_options cvn_test_support ${ARG_DEPS}
    PRIVATE cvn_test_options)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  cvn_unity_batches(${target})
endfunction()

# Test code in unity batches under CVN_UNITY_TESTS (see CMakeLists.txt).
set(CVN_UNITY_BATCH 4)
function(cvn_unity_batches target)
  if(CVN_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${CVN_UNITY_BATCH})
  endif()
endfunction()

# cvn_benchmark(<target> SOURCES ... [DEPS ...])
function(cvn_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE cvn_options ${ARG_DEPS} benchmark::benchmark
    cvn_sanitizer_defaults)
endfunction()

# cvn_embed_file(<target> <input> <symbol> <header>)
# Compiles the bytes of <input> into <target> as `cvn::<symbol>`, declared in <header>.
function(cvn_embed_file target input symbol header)
  get_filename_component(name ${input} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${name}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -DHEADER=${header} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
