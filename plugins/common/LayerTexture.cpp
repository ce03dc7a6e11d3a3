/*
 * Looks up the texture that a layer's media slot names through the engine's texture manager,
 * giving null when the engine, manager or slot is missing.
 */
#include "LayerTexture.h"

#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_PlugInCommValue.h"

IDirect3DTexture8* QuerySlotTexture(const CQelRenderBase* layer, const CQel_PlugInCommValue* slot, int pos) {
  const CQelRenderEngine* engine = layer->GetRenderEngine();
  CQelTextureManager* textures = engine ? engine->GetTextureManager() : nullptr;
  IDirect3DTexture8* texture = nullptr;
  if (textures && slot) textures->QueryTexture(slot->GetData(pos), texture, 0);
  return texture;
}
