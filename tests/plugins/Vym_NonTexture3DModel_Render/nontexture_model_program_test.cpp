// The untextured 3D model layer of the built program folder: loaded from the flow file through
// the plug-in manager, its shader made from the library's resource, and the model drawn by the
// engine into the mixer's target in its diffuse and ambient colours, with and without specular.
#include "Qel3DModelManager.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Qel_VectorValue.h"
#include "Vym_NonTexture3DModel_Render.h"
#include "layer_device.h"
#include "qmx_file.h"

namespace {

using enginetest::kSize;
using enginetest::Near;
using layertest::LitPixels;
using Layer = CVym_NonTexture3DModel_Render;

class NonTextureProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<Layer*>(ShowOnly("NonTexture3DModel", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pModel, nullptr) << "given its values by the flow file's mixer";
    ASSERT_NE(layer->m_dwShaderVS, 0u) << "made from the library's own resource";
    const std::string model = (folder.path / "box.qmx").string();
    ASSERT_TRUE(modeltest::Box(0, false).Write(model));
    ASSERT_EQ(engine->Get3DModelManager()->Register3DModel(4, model.c_str()), 0);
    layer->m_pModel->SetData(0, 4);
    layer->m_pSpeed->SetValue(0, 0.0f);  // the box faces the eye squarely
    layer->m_pDiffuse->SetColor(0, D3DXCOLOR(1.0f, 0.0f, 0.0f, 0.0f));
  }
  DWORD Centre() {
    Frame(0, 1.0f, 0.05f);
    return capture.At(kSize / 2, kSize / 2);
  }
  Layer* layer = nullptr;
};

TEST_F(NonTextureProgram, DiffuseAmbientAndSpecularColoursOfTheLitFace) {
  // the near face, lit head-on by the light behind the eye, in the diffuse colour alone
  EXPECT_TRUE(Near(Centre(), 0xFF0000, 12));
  layer->m_pAmbient->SetColor(0, D3DXCOLOR(0.0f, 0.0f, 0.5f, 0.0f));
  EXPECT_TRUE(Near(Centre(), 0xFF0080, 12));
  // the highlight saturates to white where the face looks straight at the eye
  layer->m_pSpecular->SetValue(0, 1);
  EXPECT_TRUE(Near(Centre(), 0xFFFFFF, 12));
  layer->m_pSpecular->SetValue(0, 0);
  EXPECT_TRUE(Near(Centre(), 0xFF0080, 12));
}

TEST_F(NonTextureProgram, DrawsOnlyWhereShownAndWithAModel) {
  layer->m_pEye->SetValue(0, D3DXVECTOR3(0.0f, 0.0f, -6.0f));
  Frame(0, 1.0f, 0.05f);
  const int lit = LitPixels(capture.pixels);
  EXPECT_GT(lit, 40);
  EXPECT_LT(lit, int(kSize * kSize / 2)) << "the box stands smaller than the view";
  EXPECT_EQ(LitPixels(std::vector<DWORD>{capture.At(2, 2), capture.At(kSize - 3, kSize - 3)}), 0);
  layer->Show(0, false);
  Frame(0, 1.0f, 0.05f);
  EXPECT_EQ(LitPixels(capture.pixels), 0);
  layer->Show(0, true);
  layer->m_pModel->SetData(0, 7);
  Frame(0, 1.0f, 0.05f);
  EXPECT_EQ(LitPixels(capture.pixels), 0);
}

}  // namespace
