# Stroke support, paint settler and lifter, paper dryer, special effects.
list(APPEND QUILLORA_ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AlphaModeMan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApartGenerator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AutoSettler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlowMaskGenerator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormatConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GPURecovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageImporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaintSettler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaperDryer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpecialEffects.cpp
)
