# Writes a C++ source holding every program file of SHADER_DIR (*.vp, *.fp) as a table of
# (resource name, text). Run as: cmake -DSHADER_DIR=<dir> -DOUTPUT=<file.cpp> -P EmbedShaders.cmake
# The output is rewritten only when its text changes, so an unchanged program set rebuilds nothing.

file(GLOB shader_files RELATIVE ${SHADER_DIR} ${SHADER_DIR}/*.vp ${SHADER_DIR}/*.fp)
list(SORT shader_files)

set(text "// generated from src/engine/gpu/shaders/*.vp|*.fp by src/engine/gpu/EmbedShaders.cmake, do not edit\n")
string(APPEND text "#include \"engine/gpu/ShaderResources.h\"\n\nnamespace quillora {\n\nnamespace {\n\n")
string(APPEND text "const TShaderResource EmbeddedShaderTable[] = {\n")
foreach(name IN LISTS shader_files)
  file(READ ${SHADER_DIR}/${name} body)
  string(FIND "${body}" ")QSH\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${name} contains the raw-string delimiter )QSH\"")
  endif()
  string(APPEND text "    {\"${name}\", R\"QSH(${body})QSH\"},\n")
endforeach()
if(NOT shader_files)
  string(APPEND text "    {\"\", \"\"},\n")
endif()
string(APPEND text "};\n\n} // namespace\n\n")
string(APPEND text "std::span<const TShaderResource> EmbeddedShaderResources()\n{\n")
if(shader_files)
  string(APPEND text "    return EmbeddedShaderTable;\n}\n\n")
else()
  string(APPEND text "    return {};\n}\n\n")
endif()
string(APPEND text "} // namespace quillora\n")

file(WRITE ${OUTPUT}.tmp "${text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
