/*
 * The virtual destructor is defined here and does nothing further.
 */
#include "QelShaderClass.h"

CQelShaderClass::~CQelShaderClass() = default;
