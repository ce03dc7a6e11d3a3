// The main frame's take: owns the take data.
#pragma once

#include "TakeData.h"

class Take {
 public:
  TakeData* GetData() { return &m_data; }
  const TakeData* GetData() const { return &m_data; }

 private:
  TakeData m_data;
};
