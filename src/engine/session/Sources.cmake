# The assembled painting session.
list(APPEND QUILLORA_ENGINE_SOURCES
)
