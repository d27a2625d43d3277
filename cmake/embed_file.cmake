# Writes a file's bytes into a C++ source as an array, so the program carries
# them instead of looking for them at run time.
#   cmake -DINPUT=in -DOUTPUT=out.cpp -DNAME=kName -DHEADER=path/of/the/header.h -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
get_filename_component(input_name "${INPUT}" NAME)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Made from ${input_name} at build time.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace orvane {\n\n"
  "const unsigned char ${NAME}[] = {\n    ${bytes}\n};\n"
  "const std::size_t ${NAME}_size = ${size};\n\n"
  "}  // namespace orvane\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
