# Shader catalogue and resources, texture operations, ping-pong sets, GPU buffers, uniform groups.
list(APPEND QUILLORA_ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DumpHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLMatLibPingPong.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GPUTextureBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderCatalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureOp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UniformGroups.cpp
)
