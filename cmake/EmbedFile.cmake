# Turns a file into a C++ source with its bytes, at build time:
#   cmake -DINPUT=<file> -DOUTPUT=<cpp> -DSYMBOL=<name> -DHEADER=<include> -P EmbedFile.cmake
# The source defines `const std::span<const unsigned char> <SYMBOL>` in namespace cvn.
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" length)
math(EXPR count "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${bytes}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " body "${body}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.\n#include \"${HEADER}\"\n\nnamespace cvn {\nnamespace {\nconst unsigned char kBytes[${count}] = {\n    ${body}\n};\n} // namespace\n\nconst std::span<const unsigned char> ${SYMBOL}(kBytes, ${count});\n\n} // namespace cvn\n")
