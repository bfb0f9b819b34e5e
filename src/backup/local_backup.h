// Local backup and restore. A backup is a plain folder named "Pantrela"
// holding copies of the program files and the data files under their own
// names. A restore takes the data files of such a folder (also those of the
// previous program generation, converted on the way in) over into the data
// folder; so does the start-up from an old installation's "qx_data" folder.
//
// A restore is all-or-nothing. The files are copied, checked, upgraded and
// cleaned up in a staging folder inside the data folder; only when all of
// that succeeded is a commit mark written there, after which the staged
// files replace the current ones by rename. A restore interrupted before the
// mark leaves the collection as it was (the staging folder is removed at the
// next start); one interrupted after it is finished at the next start. The
// replaced files are kept aside until the restore has been reported, then
// removed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/context.h"

namespace pantrela {

class Collection;

// The staging folder of a restore, inside the data folder.
std::string RestoreStagingFolder(const FileTable& files);

// Finishes or takes back a restore that a crash or a kill interrupted: with
// its commit mark the staged files replace the current ones, without it the
// staging folder goes. Files a finished restore replaced and left behind are
// removed. Start-up runs this before anything reads the data files. True
// when there was a restore to finish or take back.
bool RecoverInterruptedRestore(AppContext& ctx);

// A finished restore leaves the files it replaced in a folder of their own
// inside the data folder, so that freeing them does not hold up the
// restore; RemoveReplacedFiles removes them (also after a crash, at the
// next start).
std::string ReplacedFilesFolder(const FileTable& files);
void RemoveReplacedFiles(const FileTable& files);

// Puts finished files (complete and synced, in the data folder's file
// system) in place of data files as one step: each `from` is moved into the
// staging folder under the data file's plain name `to`, the commit mark is
// written, and they replace the current files; the index goes when none is
// among them. False with `failure` set when they could not be staged
// (nothing replaced) or a rename failed (the next start finishes the move).
bool CommitFiles(AppContext& ctx, const std::vector<std::pair<std::string, std::string>>& files,
                 std::string& failure);

// True when the folder directly holds "recipe860.dat" or "recipe34.dat"
// (any letter case) as a regular file.
bool FolderHoldsBackup(const std::string& folder);

// Takes the data files of `source` (a folder ending in '/') over into the
// data folder: meal, grocery and recipe files of either generation, the
// dictionary and the settings, each only when the source has it. The
// previous generation's files are upgraded, the collection is cleaned up and
// its index rebuilt, all in the staging folder, and the current files are
// replaced only then. The settings of the source take effect, except the
// window placement and backup_path, which stay as they are, and the version
// check date and news date, of which the later stays. On failure the
// current collection is unchanged and `failure` holds the message lines
// ("|"-joined) telling why; nothing is shown. On success the files it
// replaced are gone when it returns.
bool TakeOverData(AppContext& ctx, const std::string& source, std::string& failure);

// Start-up: an old installation in program folder + "qx_data/" is taken
// over when the data folder holds neither recipe file. A failure is shown.
void TakeOverOldInstallation(AppContext& ctx);

// The files of a backup, in copying order: the program files that exist
// (the executables and the seed files), then the recipe, grocery, meal,
// dictionary and settings files.
std::vector<std::string> BackupSet(const FileTable& files);

// Copies one file into a folder under its own name: the bytes go to a
// temporary name there, are synced and renamed when complete, so an
// interrupted copy never leaves a file that looks whole. A missing source is
// skipped (true). False with `failure` set ("Unable to read ..." or
// "Unable to write ...: reason") when it could not be copied.
bool CopyIntoFolder(const std::string& source, const std::string& folder, std::string& failure);

// The backup folder for a chosen folder: one trailing "Pantrela/" removed,
// then "Pantrela/" appended.
std::string BackupFolderFor(std::string chosen);

// The backup command: asks for the folder (backup_path), copies the backup
// set into its "Pantrela" folder and reports the outcome. `chosen` set
// (pantrela-cli) takes the place of the folder browser. True when every
// file was copied.
bool BackupToFolder(Collection& db, const std::string* chosen = nullptr);

// The restore command: asks, browses or searches for the folder, takes its
// data over, puts the collection back at its start and reports. `chosen`
// set takes the place of the folder browser. True when the collection was
// replaced.
bool RestoreFromFolder(Collection& db, const std::string* chosen = nullptr);

// The folders searched for backups: the home folder and the removable media
// mounted under /media and /run/media.
std::vector<std::string> BackupSearchRoots();
// Every folder below the roots that holds a backup, depth first in the order
// the folders list their entries, skipping the data folder, trash and
// recycle folders and links; the space bar (ProgressStop) ends the search
// with an empty list. Not sorted.
std::vector<std::string> FindBackupFolders(AppContext& ctx, const std::vector<std::string>& roots);
// The search command: the found folders sorted, the first 15 offered for a
// choice. The chosen folder, or "" (nothing found, stopped or cancelled).
std::string SearchForBackups(AppContext& ctx, const std::vector<std::string>& roots = BackupSearchRoots());
// A path shortened for the progress line: its first three characters, "..."
// and as many of its last characters as fit in `max`.
std::string ShortenedPath(const std::string& path, size_t max = 40);

}  // namespace pantrela
