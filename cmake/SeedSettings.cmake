# Writes a program folder's first settings file, as an installer would: it names the sample
# scene bank, so that the first start has scenes on F1-F12 without opening anything. A folder
# that already has a settings file keeps it untouched: it holds the VJ's own choices.
#
#   cmake -DPROGRAM_DIR=<program folder> -P SeedSettings.cmake
#
# The key is written the way the program writes a file inside its folder: relative to the
# folder, so a copied program folder opens its own bank; CRLF lines, UTF-8.
if(NOT PROGRAM_DIR)
  message(FATAL_ERROR "SeedSettings.cmake: PROGRAM_DIR is required")
endif()
file(REAL_PATH "${PROGRAM_DIR}" folder)
if(EXISTS "${folder}/velmora.ini" OR IS_SYMLINK "${folder}/velmora.ini")
  return()
endif()
file(WRITE "${folder}/velmora.ini" "[SCENE]\r\nSCF_PATH=Sample.snf\r\n")
