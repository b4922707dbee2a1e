# One interface target carries the language standard, warnings and definitions;
# every target of the project links it.
add_library(tarnwell_options INTERFACE)
target_compile_features(tarnwell_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(tarnwell_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor>)
# GCC 12 at -O3 reports impossible overlaps inside std::string's operator+
# (GCC bug 105329), a false positive that would drown real warnings.
target_compile_options(tarnwell_options INTERFACE
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
target_compile_definitions(tarnwell_options INTERFACE
  TARNWELL_VERSION="${PROJECT_VERSION}")
if(TARNWELL_SANITIZE)
  target_compile_options(tarnwell_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tarnwell_options INTERFACE -fsanitize=address,undefined)
endif()
