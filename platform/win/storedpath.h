// Paths read from stored files (media set, scene, take and settings files written on Windows)
// mapped to paths here, and opening a file by its real name when the stored one differs in case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace win {

// Backslashes become '/'; a leading drive letter is dropped, so "C:\Velmora\Movie\a.avi" becomes
// "/Velmora/Movie/a.avi"; "..\" stays a relative step; a library "DLLs\NAME.dll" becomes
// "DLLs/NAME.so" (other ".dll" files, such as "System\flow.dll", keep their names).
std::string MapStoredPath(std::string_view stored);

// True when the stored text names a drive ("C:..."), i.e. a path of the machine that wrote it.
bool HasDriveLetter(std::string_view stored);

// The path of the existing file or folder whose every part equals the given one without case,
// by its real name ("TEXTURE/A.BMP" finds "Texture/a.bmp"); the exact name wins when it exists.
// nullopt when there is none.
std::optional<std::string> FindPathNoCase(const std::string& path);

// Where a stored path is found here: mapped, a relative path taken from baseFolder (the program
// folder), then looked up without case. A path that named a drive and is not found as it stands
// is looked for under baseFolder by its trailing parts, longest first, down to a folder and the
// file name ("C:\Velmora\Movie\a.avi" finds baseFolder + "/Movie/a.avi"), so a show prepared on
// another machine finds its media in the program folder. nullopt when nothing is found.
std::optional<std::string> LocateStoredFile(std::string_view stored, const std::string& baseFolder);

}  // namespace win
