set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_compile_options(-Wall -Wextra -Wimplicit-fallthrough -Werror -ffunction-sections
                    -Wno-missing-field-initializers) # Designated initializers name only what matters.
if(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
  # GCC 12 misjudges strings and std::expected.
  add_compile_options(-Wshadow=local -Wno-restrict -Wno-free-nonheap-object -Wno-maybe-uninitialized)
else()
  add_compile_options(-Wno-deprecated-declarations) # Clang objects to what GCC 12's own library does.
endif()
add_link_options(-Wl,--gc-sections)

if(HELMWISE_SANITIZE)
  add_compile_options(-Og -g1 -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
                      -D_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT CMAKE_BUILD_TYPE)
  add_compile_options(-O2)
endif()

if(HELMWISE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(WIN32)
  add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
  add_link_options(-static -s)
else()
  find_program(MOLD mold)
  if(MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

find_program(CCACHE ccache)
if(CCACHE)
  # Relative paths let every checkout share one cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1 "${CCACHE}")
endif()
