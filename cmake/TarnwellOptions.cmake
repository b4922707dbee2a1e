# One interface target carries the language standard, warnings and definitions;
# every target of the project links it.
add_library(tarnwell_options INTERFACE)
target_compile_features(tarnwell_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(tarnwell_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor>)
target_compile_definitions(tarnwell_options INTERFACE
  TARNWELL_VERSION="${PROJECT_VERSION}")
if(TARNWELL_SANITIZE)
  target_compile_options(tarnwell_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tarnwell_options INTERFACE -fsanitize=address,undefined)
endif()
