#include "QelFlashManager.h"

CQelFlashManager::CQelFlashManager() = default;
CQelFlashManager::~CQelFlashManager() = default;
