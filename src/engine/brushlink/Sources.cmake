# The brush joined to the simulation.
list(APPEND QUILLORA_ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BrushMeshUpload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrushPaper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrushSimLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EyeDropperProbes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InkDrops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaperSampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimStrokeHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Stamp2DTextures.cpp
)
