# Paper, layers, artwork information and the factory paper.
list(APPEND QUILLORA_ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ArtworkInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurrentArtworkFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExtraImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FactoryPaper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LayerManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaintLayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaperFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Paper.cpp
)
