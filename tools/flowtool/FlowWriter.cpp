/*
 * Serialises a parsed FlowDescription through a CArchive. It writes the signature and
 * identification text, then the root level recursively as counts followed by entries, then the
 * globals. The archive goes to a .part file, which is renamed onto the target only after the
 * archive and the file both close without an exception.
 */
#include "FlowWriter.h"

#include <cstdio>

#include "QelFlowFileFormat.h"
#include "mfc/carchive.h"
#include "mfc/cfile.h"

namespace {

void WriteEntry(CArchive& ar, const FlowEntry& entry) {
  ar << CString(entry.plugIn) << CString(entry.instance) << static_cast<int>(entry.displayNo);
}

// The level is written depth first: the mixer count, each mixer's entry followed by its own level,
// then the layer count and the layers.
void WriteLevel(CArchive& ar, const FlowLevel& level) {
  ar << static_cast<int>(level.mixers.size());
  for (const FlowMixer& mixer : level.mixers) {
    WriteEntry(ar, mixer.entry);
    WriteLevel(ar, mixer.content);
  }
  ar << static_cast<int>(level.layers.size());
  for (const FlowEntry& layer : level.layers) WriteEntry(ar, layer);
}

}  // namespace

bool WriteFlowFile(const FlowDescription& description, const std::string& path, std::string& error) {
  const std::string temporary = path + ".part";
  try {
    CFile file;
    CFileException cause;
    if (!file.Open(temporary.c_str(), CFile::modeCreate | CFile::modeWrite, &cause)) {
      error = "cannot write " + temporary + ": " + cause.what();
      return false;
    }
    CArchive ar(&file, CArchive::store);
    ar << CString(qelflow::kSignature) << CString(description.identify);
    WriteLevel(ar, description.root);
    ar << static_cast<int>(description.globals.size());
    for (const FlowEntry& global : description.globals) WriteEntry(ar, global);
    ar.Close();
    file.Close();
  } catch (const CException& e) {
    // An exception from opening, archiving or closing leaves a partial temporary file, so it is
    // removed.
    std::remove(temporary.c_str());
    error = "cannot write " + temporary + ": " + e.what();
    return false;
  }
  // The target is replaced only here, after the whole file is written. A failed rename also
  // removes the temporary file.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    error = "cannot replace " + path;
    return false;
  }
  return true;
}
