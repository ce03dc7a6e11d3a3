// The bump-mapped model layer of the built program folder: loaded from the flow file through
// the plug-in manager, its shader pair made from the library's resources, and the model drawn
// by the engine into the mixer's target, textured where the light falls and white in the
// highlight.
#include <cmath>

#include "Qel3DModelManager.h"
#include "QelTextureManager.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Qel_VectorValue.h"
#include "Vym_Bump3DModel_Render.h"
#include "layer_device.h"
#include "qmx_file.h"

namespace {

using enginetest::kSize;
using enginetest::Near;
using layertest::LitPixels;
using Layer = CVym_Bump3DModel_Render;

constexpr DWORD kTextureColor = 0x40A060;

class BumpProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<Layer*>(ShowOnly("Bump3DModel", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pModel, nullptr) << "given its values by the flow file's mixer";
    ASSERT_NE(layer->m_dwVertexShader, 0u) << "made from the library's own resource";
    ASSERT_NE(layer->m_dwPixelShader, 0u) << "made from the library's own resource";
    ASSERT_NE(layer->m_pSpecularMap, nullptr);
    const std::string model = (folder.path / "box.qmx").string();
    ASSERT_TRUE(modeltest::Box(0, false).Write(model));
    ASSERT_EQ(engine->Get3DModelManager()->Register3DModel(2, model.c_str()), 0);
    // a flat normal map: every normal straight out of the surface
    ASSERT_EQ(engine->GetTextureManager()->RegisterBump(4, Filled(0xFF8080FF)), 0);
    ASSERT_EQ(engine->GetTextureManager()->RegisterTexture(3, D3DPOOL_MANAGED, Filled(0xFF000000 | kTextureColor)), 0);
    layer->m_pModel->SetData(0, 2);
    layer->m_pBump->SetData(0, 4);
    layer->m_pTexture->SetData(0, 3);
    layer->m_pSpeed->SetValue(0, 0.0f);  // the box faces the eye squarely
    layer->m_pEye->SetValue(0, D3DXVECTOR3(0.0f, 0.0f, -6.0f));
  }
  IDirect3DTexture8* Filled(DWORD color) {
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    if (!texture) return nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = color;
    texture->UnlockRect(0);
    return texture;
  }
  DWORD Centre() {
    Frame(0, 1.0f, 0.05f);
    return capture.At(kSize / 2, kSize / 2);
  }
  Layer* layer = nullptr;
};

TEST_F(BumpProgram, TexturedWhereLitAndWhiteInTheHighlight) {
  // light from the side: the face is lit (the texture at full) but the half vector is far from
  // the normal (no highlight)
  layer->m_pLight->SetValue(0, D3DXVECTOR3(1.0f, 0.0f, 1.0f));
  EXPECT_TRUE(Near(Centre(), kTextureColor, 12));
  const int lit = LitPixels(capture.pixels);
  EXPECT_GT(lit, 40);
  EXPECT_LT(lit, int(kSize * kSize / 2)) << "the box stands smaller than the view";
  EXPECT_EQ(LitPixels(std::vector<DWORD>{capture.At(2, 2), capture.At(kSize - 3, kSize - 3)}), 0);
  // light along the view: the highlight saturates the face to white
  layer->m_pLight->SetValue(0, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
  EXPECT_TRUE(Near(Centre(), 0xFFFFFF, 12));
}

TEST_F(BumpProgram, DrawsOnlyWhereShownAndWithModelBumpMapAndTexture) {
  layer->m_pLight->SetValue(0, D3DXVECTOR3(1.0f, 0.0f, 1.0f));
  Frame(0, 1.0f, 0.05f);
  EXPECT_GT(LitPixels(capture.pixels), 40);
  layer->Show(0, false);
  Frame(0, 1.0f, 0.05f);
  EXPECT_EQ(LitPixels(capture.pixels), 0);
  layer->Show(0, true);
  for (CQel_PlugInCommValue* media : {layer->m_pBump, layer->m_pTexture, layer->m_pModel}) {
    const int slot = media->GetData(0);
    media->SetData(0, 9);
    Frame(0, 1.0f, 0.05f);
    EXPECT_EQ(LitPixels(capture.pixels), 0);
    media->SetData(0, slot);
  }
  Frame(0, 1.0f, 0.05f);
  EXPECT_GT(LitPixels(capture.pixels), 40);
}

}  // namespace
