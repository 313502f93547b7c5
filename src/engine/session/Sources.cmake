# The assembled painting session.
list(APPEND QUILLORA_ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PaintingSession.cpp
)
