# Compiler settings shared by every target of the project.
add_library(cvn_options INTERFACE)
target_compile_options(cvn_options INTERFACE
  -Wall -Wextra -Werror
  # GCC 12 reports std::string copies as overlapping at -O3 (a known false alarm).
  -Wno-restrict
  # The game's arithmetic must give the same results everywhere: no fused
  # multiply-add and no host-specific instruction sets.
  -ffp-contract=off)
target_include_directories(cvn_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(cvn_options INTERFACE
  VULKAN_HPP_DISPATCH_LOADER_DYNAMIC=1
  SPDLOG_FMT_EXTERNAL)

if(CVN_SANITIZE AND CVN_TSAN)
  message(FATAL_ERROR "CVN_SANITIZE and CVN_TSAN are separate build trees")
endif()
if(CVN_TSAN)
  target_compile_options(cvn_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer
    -Wno-maybe-uninitialized)
  target_link_options(cvn_options INTERFACE -fsanitize=thread)
endif()

if(CVN_FUZZ AND (CVN_SANITIZE OR CVN_TSAN))
  message(FATAL_ERROR "CVN_FUZZ is its own build tree (it has its own sanitizers)")
endif()
if(CVN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CVN_FUZZ needs clang (libFuzzer); scripts/fuzz.sh sets it")
  endif()
  # Every object is instrumented for coverage and the sanitizers; only the fuzz
  # targets link libFuzzer's driver (fuzz/CMakeLists.txt), so the seed writers
  # keep their own main.
  target_compile_options(cvn_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer
    # The GCC-only warning switches above are unknown to clang.
    -Wno-unknown-warning-option)
  target_link_options(cvn_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
endif()

if(CVN_SANITIZE)
  target_compile_options(cvn_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
    # GCC 12's flow analysis misfires on instrumented code (std::regex, std::function).
    -Wno-maybe-uninitialized)
  target_link_options(cvn_options INTERFACE -fsanitize=address,undefined
    # Position-dependent programs: a test program's start-up no longer applies a
    # million relative relocations, and this tree starts over a thousand of them.
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# The checking trees keep line tables only: a sanitizer report still names
# every frame's file and line, and full debug information of instrumented code
# took a third of the compile time.
if(CVN_SANITIZE OR CVN_TSAN OR CVN_FUZZ)
  target_compile_options(cvn_options INTERFACE -g1)
endif()

# The sanitizer trees compile the sources at -O1: 10-30% less compile time per
# file than -O2 and the same checks. The Release tree checks the users'
# optimisation; the fuzz tree keeps -O2 for its executions per second.
if(CVN_SANITIZE OR CVN_TSAN)
  target_compile_options(cvn_options INTERFACE -O1)
endif()

# Test code (the test programs and their support libraries, not the data
# writers that corvane-synth shares) is compiled with less optimisation than
# the code it tests: optimising GoogleTest's expansions was most of the build
# time. Sanitizer checks are the same at -O0; the Release tree keeps -O1 so
# that its flow-based warnings still run over the tests.
add_library(cvn_test_options INTERFACE)
if(CVN_SANITIZE OR CVN_TSAN)
  target_compile_options(cvn_test_options INTERFACE -O0)
elseif(CMAKE_BUILD_TYPE STREQUAL "Release")
  target_compile_options(cvn_test_options INTERFACE -O1)
endif()

# Linked into every executable: the sanitizers' built-in options and the leak
# suppressions for system drivers (Mesa, X11, the Vulkan loader), never for ours.
add_library(cvn_sanitizer_defaults OBJECT ${PROJECT_SOURCE_DIR}/cmake/SanitizerDefaults.cpp)
target_link_libraries(cvn_sanitizer_defaults PUBLIC cvn_options)
