/*
 * The slot entry's destructor is defined out of line; the path string is its only member.
 */
#include "QelMovieManager_Movie.h"

CQelMovieManager_Movie::~CQelMovieManager_Movie() = default;
