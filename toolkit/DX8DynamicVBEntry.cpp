/*
 * Each entry owns its vertex buffer and deletes it with itself.
 */
#include "DX8DynamicVBEntry.h"

DX8DynamicVBEntry::~DX8DynamicVBEntry() { delete m_pVB; }
