# The engine's four vertex shaders as "RT_SHADER" resources of "QelCore.dll" in the device's
# blob form (version token, GLSL body, NUL padding).

add_executable(qelcore_shader_blob ${CMAKE_CURRENT_SOURCE_DIR}/shaders/ShaderBlob.cpp)
set_target_properties(qelcore_shader_blob PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

# resource id, file base name; all are vs.1.0 (token 0xFFFE0100)
set(qelcore_shaders 2000 FlatBillboard 5001 PosNormText 2001 PosNormTextNoNL 2002 PosNormTextSphereMap)
set(qelcore_shader_resources "")
list(LENGTH qelcore_shaders qelcore_shader_count)
math(EXPR qelcore_shader_last "${qelcore_shader_count} - 1")
foreach(i RANGE 0 ${qelcore_shader_last} 2)
  math(EXPR j "${i} + 1")
  list(GET qelcore_shaders ${i} id)
  list(GET qelcore_shaders ${j} base)
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/shaders/${base}.vsh.glsl)
  set(blob ${CMAKE_CURRENT_BINARY_DIR}/shaders/${base}.vsh)
  add_custom_command(
    OUTPUT ${blob}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/shaders
    COMMAND qelcore_shader_blob FFFE0100 ${src} ${blob}
    DEPENDS qelcore_shader_blob ${src}
    COMMENT "Shader blob ${base}"
    VERBATIM)
  list(APPEND qelcore_shader_resources RT_SHADER ${id} ${blob})
endforeach()
velmora_embed_resources(QelCore MODULE "QelCore.dll" RESOURCES ${qelcore_shader_resources})
