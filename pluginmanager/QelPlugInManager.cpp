/*
 * Loads plug-in libraries by path, after checking that each lies directly in a DLLs folder and has
 * a plain name, and keeps them in load order. A library becomes a render or a mixer plug-in
 * according to which complete New/Free pair it exports. LoadPlugInFinised checks every version and
 * ConfirmDevice asks every library about a device; both stop at the first refusal and give its
 * reason. Freeing releases every instance of every library before any library, and then the
 * libraries newest first.
 */
#include "QelPlugInManager.h"

#include <cstring>
#include <string>
#include <utility>

#include "win/module.h"
#include "win/storedpath.h"
#include "win/text.h"

namespace {

// HRESULT_FROM_WIN32 of ERROR_MOD_NOT_FOUND and ERROR_PROC_NOT_FOUND, as LoadLibrary and
// GetProcAddress report them.
constexpr HRESULT kModuleNotFound = MakeHResult(0x8007007Eu);
constexpr HRESULT kProcNotFound = MakeHResult(0x8007007Fu);

// Example: "Blur.DLL" ends with ".dll" ignoring case, and a tail longer than the text never
// matches.
bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && win::EqualNoCase(text.substr(text.size() - tail.size()), tail);
}

}  // namespace

CQelPlugInManager::CQelPlugInManager() = default;

CQelPlugInManager::~CQelPlugInManager() { FreeAllPlugIn(); }

// Checks run in order and only the first failure is reported; why is written only when it is given
// and something is refused.
bool CQelPlugInManager::IsValidPlugInName(const char* name, CString* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (!name || !*name) return refuse("the plug-in name is empty");
  const std::string_view text(name);
  if (text.size() > static_cast<std::size_t>(kMaxPlugInNameLength)) return refuse("the plug-in name is too long");
  if (text.find_first_of("/\\") != std::string_view::npos)
    return refuse("a plug-in name is a file name in DLLs, not a path");
  if (text.find("..") != std::string_view::npos) return refuse("a plug-in name may not contain \"..\"");
  if (text.find(':') != std::string_view::npos) return refuse("a plug-in name may not name a drive");
  // Bytes are taken as unsigned, so only bytes below 0x20 and 0x7F are refused; bytes of 0x80 and
  // above pass.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return refuse("a plug-in name may not contain control characters");
  return true;
}

// Every failure path in LoadPlugIn goes through here, so the reason always matches the returned
// code.
HRESULT CQelPlugInManager::Fail(HRESULT hr, const CString& why) {
  m_strLastError = why;
  return hr;
}

HRESULT CQelPlugInManager::LoadPlugIn(const char* path) {
  // Cleared first, so a successful load leaves no stale reason.
  m_strLastError.Empty();
  if (!path || !*path) return Fail(E_INVALIDARG, "no plug-in library path");
  const std::string mapped = win::MapStoredPath(path);

  // Only a library lying directly in a DLLs folder, reached without any ".." step.
  const std::size_t slash = mapped.find_last_of('/');
  // Example: "/prog/DLLs/Blur.dll" gives folder "/prog/DLLs", file "Blur.dll" and folder name
  // "DLLs". A path with no '/' has an empty folder and fails the DLLs check.
  const std::string folder = slash == std::string::npos ? std::string() : mapped.substr(0, slash);
  std::string file = slash == std::string::npos ? mapped : mapped.substr(slash + 1);
  const std::size_t folderSlash = folder.find_last_of('/');
  const std::string_view folderName =
      folderSlash == std::string::npos ? std::string_view(folder) : std::string_view(folder).substr(folderSlash + 1);
  if (!win::EqualNoCase(folderName, "DLLs"))
    return Fail(E_INVALIDARG, CString("a plug-in library must lie in DLLs: ") + path);
  // The check above looks only at the last folder part, so "." and ".." are refused anywhere in
  // the folder as well.
  for (std::string_view part : win::SplitNonEmpty(folder, '/'))
    if (part == ".." || part == ".") return Fail(E_INVALIDARG, CString("a plug-in path may not step out of DLLs: ") + path);
  // Only the first matching extension is stripped: "Blur.dll" becomes "Blur".
  for (std::string_view ext : {".so", ".dll"}) {
    if (EndsWithNoCase(file, ext)) {
      file.resize(file.size() - ext.size());
      break;
    }
  }
  CString why;
  // The name check sees the stripped file name only; the folder was checked above.
  if (!IsValidPlugInName(file.c_str(), &why)) return Fail(E_INVALIDARG, why + ": " + path);

  // The name is compared without case, so a second entry naming the same library returns S_OK
  // without opening it again.
  if (QueryPlugIn(file.c_str())) return S_OK;  // one load serves every entry that names it

  // Windows finds the library whatever the case of the stored name; open it by its real name.
  const auto real = win::FindPathNoCase(folder + "/" + file + ".so");
  if (!real) return Fail(kModuleNotFound, CString("no plug-in library ") + (folder + "/" + file + ".so").c_str());
  win::ModuleHolder module(*real);
  if (!module) return Fail(kModuleNotFound, CString("cannot load ") + real->c_str() + ": " + win::LastModuleError().c_str());

  // The plug-in is named after the file as found on disk, minus its three-character ".so", so its
  // case is the real one; lookups ignore case anyway.
  const std::size_t realSlash = real->find_last_of('/');
  std::string realName = real->substr(realSlash + 1);
  realName.resize(realName.size() - 3);  // ".so"

  // Common entries the library lacks stay null; CQelPlugInBase answers for them.
  CQelPlugInBase::CommonEntries common;
  common.autherComment = module.GetProc<QEL_AUTHERCOMMENT>("AutherComment");
  common.version = module.GetProc<QEL_VERSION>("Version");
  common.confirmDevice = module.GetProc<QEL_CONFIRMDEVICE>("ConfirmDevice");
  common.iconBitmap = module.GetProc<QEL_ICONBITMAP>("IconBitmap");
  const auto newRender = module.GetProc<QEL_NEWRENDER>("NewRender");
  const auto freeRender = module.GetProc<QEL_FREERENDER>("FreeRender");
  const auto newMixer = module.GetProc<QEL_NEWMIXER>("NewMixer");
  const auto freeMixer = module.GetProc<QEL_FREEMIXER>("FreeMixer");
  // A pair counts only when both halves are present, so NewRender without FreeRender is no render
  // entry. Exactly one kind must be complete: both or neither fail with kProcNotFound.
  const bool isRender = newRender && freeRender;
  const bool isMixer = newMixer && freeMixer;
  if (isRender == isMixer) {
    return Fail(kProcNotFound, CString(isRender ? "both render and mixer entry points in " :
                                                  "no NewRender/FreeRender or NewMixer/FreeMixer in ") +
                                   real->c_str());
  }
  // The module moves into the new plug-in, which keeps the library open for as long as it lives.
  if (isRender) {
    m_plugIns.push_back(std::make_unique<CQelRenderPlugInBase>(realName.c_str(), real->c_str(), std::move(module),
                                                               newRender, freeRender, common));
  } else {
    m_plugIns.push_back(std::make_unique<CQelMixerPlugInBase>(realName.c_str(), real->c_str(), std::move(module),
                                                              newMixer, freeMixer, common));
  }
  return S_OK;
}

// A null name finds nothing; otherwise the first match in load order is returned.
CQelPlugInBase* CQelPlugInManager::QueryPlugIn(const char* name) const {
  if (!name) return nullptr;
  for (const auto& plugIn : m_plugIns)
    if (win::EqualNoCase(plugIn->GetPlugInName(), name)) return plugIn.get();
  return nullptr;
}

// Out-of-range indexes, negative ones included, give null.
CQelPlugInBase* CQelPlugInManager::GetPlugIn(int index) const {
  if (index < 0 || index >= GetPlugInCount()) return nullptr;
  return m_plugIns[static_cast<std::size_t>(index)].get();
}

// Only the first mismatch is reported. Example: a library without Version reports -1, which
// differs from kInterfaceVersion, so this returns E_FAIL naming it.
HRESULT CQelPlugInManager::LoadPlugInFinised(CString& reason) const {
  reason.Empty();
  for (const auto& plugIn : m_plugIns) {
    const int version = plugIn->GetVersion();
    if (version != qelplugin::kInterfaceVersion) {
      reason.Format("PlugIn %s has version %d; this program needs version %d.", plugIn->GetPlugInName(), version,
                    qelplugin::kInterfaceVersion);
      return E_FAIL;
    }
  }
  return S_OK;
}

void CQelPlugInManager::FreeAllPlugIn() {
  // An instance may still reach into another library, so every instance goes before any library.
  for (const auto& plugIn : m_plugIns) plugIn->FreeAllInstance();
  while (!m_plugIns.empty()) m_plugIns.pop_back();
}

HRESULT CQelPlugInManager::ConfirmDevice(CString& reason, D3DCAPS8* caps, DWORD behavior,
                                         D3DFORMAT backBufferFormat) const {
  reason.Empty();
  for (const auto& plugIn : m_plugIns) {
    const HRESULT hr = plugIn->ConfirmDevice(caps, behavior, backBufferFormat);
    // Any answer other than S_OK refuses the device. A positive code such as S_FALSE comes back as
    // E_FAIL, so the caller always sees a negative code; a negative code is passed through
    // unchanged.
    if (hr != S_OK) {
      reason.Format("PlugIn %s does not accept this device.", plugIn->GetPlugInName());
      return FAILED(hr) ? hr : E_FAIL;
    }
  }
  return S_OK;
}
