/*
 * Builds CFileException values: the constructor composes the message text from the cause, the path
 * and the system error, and OsErrorToException sorts errno values into the MFC cause codes.
 */
#include "mfc/cfileexception.h"

#include <cerrno>

#include "win/inputfile.h"

namespace {

std::string Describe(int cause, LONG osError, const char* fileName) {
  static const char* const kCauses[] = {
      "no error",         "unspecified error",  "file not found",     "bad path",
      "too many open files", "access denied",   "invalid file",       "cannot remove the current folder",
      "folder full",      "bad seek",           "hardware I/O error", "sharing violation",
      "lock violation",   "disk full",          "end of file",
  };
  // The cause indexes kCauses in enum order, from none (0) to endOfFile (14), and any other value
  // gets the generic text; for example, cause 13 with path "/tmp/x" starts "disk full: /tmp/x".
  std::string text = (cause >= 0 && cause <= CFileException::endOfFile) ? kCauses[cause] : "file error";
  if (fileName && *fileName) text += std::string(": ") + fileName;
  // The default osError of -1, and 0, add no system detail to the text.
  if (osError > 0) text += " (" + win::FileErrorText(osError) + ")";
  return text;
}

}  // namespace

CFileException::CFileException(int cause, LONG osError, const char* fileName)
    : CException(Describe(cause, osError, fileName)),
      m_cause(cause),
      m_lOsError(osError),
      m_strFileName(fileName) {}

int CFileException::OsErrorToException(int error) {
  switch (error) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    // The not-a-regular-file refusal from the read path counts as accessDenied, like EISDIR.
    case win::kNotRegularFile:
    case EBADF: return accessDenied;
    case ESPIPE:
    case EINVAL: return badSeek;
    case EIO: return hardIO;
    case ETXTBSY: return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    // Any errno not listed maps to generic.
    default: return generic;
  }
}
