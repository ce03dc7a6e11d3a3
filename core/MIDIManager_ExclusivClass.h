// The system-exclusive parameters of one command byte: address to control id and data length.
#pragma once

#include <map>

#include "win/types.h"

class CMIDIManager_ExclusivClass {
 public:
  struct Entry {
    int controlId;
    int length;
  };

  void Register(DWORD address, int controlId, int length) { m_mapAddress[address] = Entry{controlId, length}; }
  // Null when the address is not registered.
  const Entry* Query(DWORD address) const {
    const auto it = m_mapAddress.find(address);
    return it == m_mapAddress.end() ? nullptr : &it->second;
  }

 private:
  std::map<DWORD, Entry> m_mapAddress;
};
