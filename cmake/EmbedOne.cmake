# Writes one file as a NUL-terminated byte array: -DIN=file -DOUT=source -DSYM=symbol
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#include <cstddef>\nextern const unsigned char ${SYM}[];\nextern const std::size_t ${SYM}_size;\nconst unsigned char ${SYM}[] = {\n${bytes}0x00};\nconst std::size_t ${SYM}_size = ${size};\n")
