# Writes a C++ source that returns the bytes of a file from platform::embeddedPluginText().
#   cmake -DINPUT=quillmere.php -DOUTPUT=platform_plugin_text.cpp -P embed_text.cmake
if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "embed_text.cmake needs INPUT and OUTPUT")
endif()

file(READ "${INPUT}" _hex HEX)
string(LENGTH "${_hex}" _digits)
math(EXPR _size "${_digits} / 2")

# Twenty bytes to a line keeps the generated file readable in a diff.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REPEAT "0x..," 20 _line)
string(REGEX REPLACE "(${_line})" "\\1\n    " _bytes "${_bytes}")
if(_size EQUAL 0)
  # An array may not be empty; the length below stays 0.
  set(_bytes "0x00,")
endif()

get_filename_component(_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}" "// Generated from ${_name} by cmake/embed_text.cmake; do not edit.
#include \"platform/platform.h\"

namespace quillmere::platform {

namespace {

constexpr unsigned char PluginBytes[] = {
    ${_bytes}
};

}  // namespace

std::string_view embeddedPluginText() {
  return std::string_view(reinterpret_cast<const char*>(PluginBytes), ${_size});
}

}  // namespace quillmere::platform
")
