// Kind 0: an integer per pos: a media slot number, or for the engine's own values a texture.
#pragma once

#include "QelValueBase.h"

class CQel_PlugInCommValue : public CQelValueBase {
 public:
  explicit CQel_PlugInCommValue(BYTE subKind = 0);
  bool Serialize(int pos, CArchive& ar) override;

  void SetData(int pos, int data);
  void SetData(int data);
  int GetData(int pos) const {
    CheckEngineRead("a value read");
    return m_iData[pos & 1];
  }
  // The engine's texture values are never stored.
  void SetNoSerialize(bool noSerialize) { m_bNoSerialize = noSerialize; }

  int m_iData[2] = {-1, -1};
  bool m_bNoSerialize = false;
};
