#include "QelTextureManager.h"

CQelTextureManager::CQelTextureManager() = default;
CQelTextureManager::~CQelTextureManager() = default;
