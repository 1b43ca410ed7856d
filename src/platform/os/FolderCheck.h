#pragma once
// What stands in the way of the game's folders (Path.h), found at start-up so
// that the player learns which folder is wrong and what to set before the
// game fails on a missing picture or a save that cannot be written.
#include <string>
#include <vector>

namespace os {

// A sentence each, naming the folder, what is wrong with it and the
// environment variable that chooses another; empty where all is well.
struct FolderProblems {
    std::string data;
    std::string user;
    std::string dataFault; // what is wrong with the data folder alone, or empty
};

// The data folder must hold the game's "Data" folder; the user folder must be
// a folder the game can write in (it is made here when it is missing, as the
// first write would make it). With no game folders set nothing is checked.
FolderProblems CheckGameFolders();

// The data and the user folder never meet: neither is the other nor lies
// inside it, compared as resolved (links followed, as far as they exist) and
// as the folders themselves (the device and inode of each that exists and of
// every folder above it, which a bind mount does not hide), so that the game
// never saves a player's files among its data, where the next install or the
// removal of the game would take them. A user folder whose name cannot be
// resolved (longer than the system allows) cannot be told apart and counts
// as meeting. When they meet through the variables that choose them: a
// sentence naming both folders, how they meet and what to set; else empty.
std::string FoldersMeet(const std::string& data, const std::string& user);
// When this process's folders meet, says so on the terminal and in the
// error box, and answers true: the game stops before it writes anything.
bool StopWhereFoldersMeet();

// Characters a line of the start-up error box holds: the desktop's dialog
// does not wrap, and a line of its text grows the box as wide as it is.
constexpr size_t kBoxLineLength = 72;
// A folder keeps a line of its own whole up to this length, to be read and
// copied as one; a longer one is cut after a '/'.
constexpr size_t kBoxFolderLength = 150;
// A folder takes at most this many lines of the box: the desktop's dialog
// grows as tall as its text, and its OK must stay on a 768-pixel screen.
constexpr size_t kBoxFolderLines = 4;

// The lines of the box that tells the player the game cannot start: first
// what is wrong in a player's words; when the data folder is at fault, that
// folder on a line of its own, what is wrong with it and what to set; last
// `error`, what failed as the log says it. No line is longer than
// kBoxLineLength, but for a folder (kBoxFolderLength), and a folder takes
// kBoxFolderLines at most.
std::vector<std::string> StartFailureLines(const std::string& error,
                                           const FolderProblems& problems);

} // namespace os
