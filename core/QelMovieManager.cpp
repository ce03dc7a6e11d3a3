#include "QelMovieManager.h"

CQelMovieManager::CQelMovieManager() = default;
CQelMovieManager::~CQelMovieManager() = default;
