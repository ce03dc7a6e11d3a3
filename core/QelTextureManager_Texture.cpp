/*
 * Destroys a slot entry and leaves releasing its texture to the manager.
 */
#include "QelTextureManager_Texture.h"

CQelTextureManager_Texture::~CQelTextureManager_Texture() = default;
