# Display programs' bindings and the artwork renderer.
list(APPEND QUILLORA_ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ArtworkRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CasePrograms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaintDisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SDFGenerator.cpp
)
