#include "MediaText.h"

#include <cstring>

#include "win/cp932.h"

namespace mediaio {

bool ToWidePath(const char* path, WCHAR (&wide)[MAX_PATH]) {
  wide[0] = 0;
  if (!path) return false;
  const auto text = win::Utf8ToUtf16(path);
  if (!text || text->size() >= MAX_PATH) return false;
  std::memcpy(wide, text->c_str(), (text->size() + 1) * sizeof(WCHAR));
  return true;
}

std::string FriendlyName(IMoniker* moniker) {
  std::string name;
  IPropertyBag* bag = nullptr;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) return name;
  VARIANT value;
  VariantInit(&value);
  if (SUCCEEDED(bag->Read(u"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR) {
    const auto text = win::Utf16ToUtf8(std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal)));
    if (text) name = *text;
  }
  VariantClear(&value);
  bag->Release();
  return name;
}

}  // namespace mediaio
