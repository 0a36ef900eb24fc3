# Writes a file's bytes as a C++ array: cmake -DINPUT=file -DOUTPUT=file.cpp -DNAMESPACE=ns
#   -DSYMBOL=NAME -P embed_file.cmake  defines  const unsigned char NAME[]  and  NAME_BYTES.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
# Sixteen bytes a line.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " body "${body}")
get_filename_component(name ${INPUT} NAME)
file(WRITE ${OUTPUT} "// Generated at build time from ${name}; do not edit.\n#include <cstddef>\n\nnamespace ${NAMESPACE} {\n\n"
     "extern const unsigned char ${SYMBOL}[];\nextern const std::size_t ${SYMBOL}_BYTES;\n\n"
     "const unsigned char ${SYMBOL}[] = {\n    ${body}\n};\nconst std::size_t ${SYMBOL}_BYTES = ${bytes};\n\n"
     "}  // namespace ${NAMESPACE}\n")
