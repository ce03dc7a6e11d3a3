/*
 * Turns an archive failure's cause code and file name into the message that CException's what()
 * returns.
 */
#include "mfc/carchiveexception.h"

namespace {

std::string Describe(int cause, const char* fileName) {
  static const char* const kCauses[] = {
      "no error",     "unspecified archive error", "cannot store into an archive opened for loading",
      "unexpected end of archive", "cannot load from an archive opened for storing",
      "bad index",    "bad class",                 "unexpected data in archive",
  };
  // The table follows the enum order, so endOfFile (3) reads "unexpected end of archive"; any code
  // outside none..badSchema gets the generic text.
  std::string text = (cause >= 0 && cause <= CArchiveException::badSchema) ? kCauses[cause] : "archive error";
  // A null or empty file name adds no suffix.
  if (fileName && *fileName) text += std::string(": ") + fileName;
  return text;
}

}  // namespace

CArchiveException::CArchiveException(int cause, const char* fileName)
    : CException(Describe(cause, fileName)), m_cause(cause), m_strFileName(fileName) {}
