// The blur mixer as the operator sees it: its values, made through the plug-in manager without a
// device, and its sound follower.
#include <gtest/gtest.h>

#include <string>

#include "QelMixerPlugInBase.h"
#include "QelParameter.h"
#include "QelPlugInManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "SoftBlur_Mixer.h"

namespace {

class BlurMixerValues : public testing::Test {
 protected:
  void SetUp() override {
    const std::string path = std::string(VELMORA_PROGRAM_DIR) + "/DLLs/SoftBlur_Mixer.so";
    ASSERT_EQ(manager.LoadPlugIn(path.c_str()), 0) << static_cast<const char*>(manager.GetLastErrorText());
    auto* plugIn = dynamic_cast<CQelMixerPlugInBase*>(manager.QueryPlugIn("SoftBlur_Mixer"));
    ASSERT_NE(plugIn, nullptr);
    mixer = static_cast<CSoftBlur_Mixer*>(plugIn->NewInstance());
    ASSERT_NE(mixer, nullptr);
    mixer->SetProperty(nullptr);
  }

  CQelPlugInManager manager;  // frees the mixer, then closes the library
  CSoftBlur_Mixer* mixer = nullptr;
};

TEST_F(BlurMixerValues, EffectGroupFollowsTheBaseGroups) {
  EXPECT_NE(mixer->QueryParameter("Common"), nullptr);
  EXPECT_NE(mixer->QueryParameter("輝度"), nullptr);
  CQelParameter* effect = mixer->QueryParameter("Effect");
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(effect->GetValueNum(), 4);
  struct Row {
    const char* name;
    BYTE kind;
    CQelValueBase* member;
  };
  const Row rows[] = {{"分割", 2, mixer->m_pDivision},
                      {"ｴﾌｪｸﾄ", 2, mixer->m_pEffect},
                      {"回転", 1, mixer->m_pRotation},
                      {"拡大縮小", 1, mixer->m_pScale}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(effect->GetVariable(i)->GetPropertyName(), rows[i].name);
    EXPECT_EQ(effect->GetVariable(i)->GetVariableType(), rows[i].kind) << rows[i].name;
    EXPECT_EQ(effect->GetVariable(i), rows[i].member) << rows[i].name;
  }

  const char* const divisions[] = {"1x1", "2x2", "3x3", "4x4", "ﾄﾞｯﾄ", "ﾓｻﾞｲｸ", "ﾐﾗｰ1", "ﾐﾗｰ2", "ﾐﾗｰ3", "揺れ"};
  const char* const effects[] = {"無し",       "閾値(P)",  "回転・拡縮処理(P)", "残像",
                                 "回転残像",   "サウンドに応じたズレの生成(P)", "低解像度モニター風(P)"};
  ASSERT_EQ(mixer->m_pDivision->GetCandidacyCount(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(mixer->m_pDivision->GetCandidacy(i), divisions[i]);
  ASSERT_EQ(mixer->m_pEffect->GetCandidacyCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(mixer->m_pEffect->GetCandidacy(i), effects[i]);

  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(mixer->m_pDivision->GetSelectedIndex(pos), 0);
    EXPECT_EQ(mixer->m_pEffect->GetSelectedIndex(pos), 0);
    EXPECT_EQ(mixer->m_pRotation->GetValue(pos), 0.5f);
    EXPECT_EQ(mixer->m_pScale->GetValue(pos), 0.5f);
    EXPECT_EQ(mixer->GetBillBoardMode(pos), 1);
  }
  EXPECT_EQ(mixer->GetRequireRenderTextureNum(), 2);
  // nothing restored yet: no texture to hand out, and no crash asking
  EXPECT_EQ(mixer->GetFinalRenderTexture(0), nullptr);
}

TEST(BlurMixerSound, FollowerTakesRisesAtOnceAndDecaysWithTheFrameTime) {
  struct Case {
    float smoothed, level, elapsed, expected;
  };
  const Case cases[] = {
      {0.5f, 0.8f, 0.1f, 0.8f},   // a higher level at once
      {0.5f, 0.2f, 0.1f, 0.4f},   // otherwise x (1 - 2 x 0.1)
      {0.5f, 0.5f, 0.1f, 0.4f},   // an equal level decays too
      {0.5f, 0.0f, 0.0f, 0.5f},   // no time, no decay
      {0.5f, 0.0f, 0.5f, 0.0f},   // a frame of 0.5 s or longer drops it to 0 at once
      {0.5f, 0.0f, 2.0f, 0.0f},   // never below 0
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(CSoftBlur_Mixer::FollowLevel(c.smoothed, c.level, c.elapsed), c.expected)
        << c.smoothed << " " << c.level << " " << c.elapsed;
}

}  // namespace
