# The simulation module, its stepper, the active and dry-mark regions and the pass bindings.
list(APPEND QUILLORA_ENGINE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ActiveRegion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DepositionBinding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DryMarkRegion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectBinding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModPaintSim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModPaintSimPaper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaintSimDimensions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PigmentBinding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PigmentBlender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderPasses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettleBinding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimStepper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaterBinding.cpp
)
