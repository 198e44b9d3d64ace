# Shared compile options and the per-folder library helper.
add_library(bw_options INTERFACE)
target_compile_options(bw_options INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  # printf-style helpers never take data as their format.
  -Wformat -Wformat-security -Werror=format-security
  # No fast math anywhere: 1000/dt with dt = 0 must be infinity, and results
  # must not depend on contraction.
  -fno-fast-math -ffp-contract=off)
# The system's texts are Shift-JIS bytes; literals in our UTF-8 sources
# become exactly those bytes. platform/ holds none of them and is built
# without the flag (libstdc++'s <chrono> has a literal CP932 cannot hold).
add_library(bw_cp932 INTERFACE)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bw_cp932 INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=CP932>)
  target_compile_definitions(bw_cp932 INTERFACE BW_CP932_LITERALS=1)
endif()
if(BW_SANITIZE)
  # GCC's "undefined" leaves out float-cast-overflow: floats from stage data
  # converted to integers are the actors' most likely fault.
  target_compile_options(bw_options INTERFACE -fsanitize=address,undefined,float-cast-overflow
                         -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(bw_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()
if(BW_TSAN)
  target_compile_options(bw_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(bw_options INTERFACE -fsanitize=thread)
endif()
if(BW_FUZZ)
  target_compile_options(bw_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-omit-frame-pointer)
  target_link_options(bw_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(bw_options INTERFACE BW_FUZZING=1)
endif()

# bw_library(name folder deps...): every .cpp under the folder except main.cpp.
function(bw_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC bw_options ${ARGN})
  if(NOT name STREQUAL "bw_platform")
    target_link_libraries(${name} PRIVATE bw_cp932)
  endif()
endfunction()
