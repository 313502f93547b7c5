# Undo manager and its GPU store.
list(APPEND QUILLORA_ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UndoManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UndoTextureStore.cpp
)
