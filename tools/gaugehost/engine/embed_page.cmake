# Writes OUTPUT, a C++ file holding each of FILES (comma-separated, in folder
# SOURCE) as a byte array, for page_files.h. Run by the build whenever a page
# file changes.
string(REPLACE "," ";" FILES "${FILES}")
set(arrays "")
set(entries "")
set(index 0)
foreach(name ${FILES})
    file(READ ${SOURCE}/${name} content HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," content "${content}")
    string(APPEND arrays "const unsigned char file${index}[] = {${content}};\n")
    string(APPEND entries "    {\"${name}\", file${index}, sizeof file${index}},\n")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Made by embed_page.cmake from the page's files.\n#include \"engine/page_files.h\"\n\nnamespace gaugehost {\nnamespace {\n${arrays}}  // namespace\n\nconst PageFile pageFiles[] = {\n${entries}};\nconst std::size_t pageFileCount = sizeof pageFiles / sizeof pageFiles[0];\n\n}  // namespace gaugehost\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
