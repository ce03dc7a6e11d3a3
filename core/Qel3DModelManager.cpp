#include "Qel3DModelManager.h"

CQel3DModelManager::CQel3DModelManager() = default;
CQel3DModelManager::~CQel3DModelManager() = default;
