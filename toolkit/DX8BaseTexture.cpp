/*
 * Fills the size and format fields from level 0; on failure they keep their old values.
 */
#include "DX8BaseTexture.h"

void CDX8BaseTexture::ReadLevel0(IDirect3DTexture8* pTexture) {
  D3DSURFACE_DESC desc{};
  if (pTexture && SUCCEEDED(pTexture->GetLevelDesc(0, &desc))) {
    m_dwWidth = desc.Width;
    m_dwHeight = desc.Height;
    m_Format = desc.Format;
  }
}
