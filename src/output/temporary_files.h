// The names the output files' machinery makes for a while: temporaries,
// second names that keep replaced files, files created in place and the
// lock of the run's files. Private to the output subsystem.
//
// A name that is remembered is removed when the run ends before it is
// forgotten: at exit (PrintError included) and on SIGINT, SIGTERM or SIGHUP,
// after which the run dies by that signal. A signal that the run was started
// with ignored stays ignored. The signals are held back while a name is made
// or renamed, so none is left behind between two steps.
#ifndef TARVELLO_OUTPUT_TEMPORARY_FILES_H
#define TARVELLO_OUTPUT_TEMPORARY_FILES_H

#include <csignal>
#include <string>

// Sets up the removal at exit and on the signals; every call below that
// remembers a name does it too. A caller that makes a name itself and
// remembers it later calls it first, with the signals held in between.
void InstallHandlers();

// Makes a new file from pattern, which ends in "XXXXXX" and is rewritten to
// the name made (mkstemp), and remembers it. Returns its descriptor, open
// for reading and writing with mode 0600, or -1 when none can be made.
int CreateTemporary(char* pattern);

// Gives the file existing the second name pattern ("XXXXXX" at its end is
// rewritten to the name made) and remembers that name. Returns 0, or -1 when
// the file can have no second name there (append-only, another mount, a file
// system without hard links).
int LinkUnderNewName(const char* existing, char* pattern);
// Gives the open file that has no name yet (made with O_TMPFILE) the name
// pattern, in the same way. Returns 0, or -1 when it cannot be named there.
int NameUnnamedFile(int fd, char* pattern);

// Remembers a name made otherwise (a file created in place, the lock).
// Returns 0, or -1 when there is no room to remember it.
int RememberName(const char* name);

// Renames the temporary onto destination and forgets it. Returns 0, or -1
// when the rename fails (the temporary is then still remembered).
int RenameTemporary(const char* temporary, const char* destination);

// Forgets the name without removing it.
void ForgetName(const char* name);

// Removes the name and forgets it.
void DiscardTemporary(const char* temporary);

// Holds back SIGINT, SIGTERM and SIGHUP until ReleaseExitSignals, so that a
// sequence of steps is not cut in the middle.
void HoldExitSignals(sigset_t* previous);
void ReleaseExitSignals(const sigset_t* previous);
// 1 when one of them arrived while held and waits to be delivered.
int ExitSignalPending();

// The lock of one run's files (output_lock.cpp): an advisory lock on
// ".NAME.lock" beside the path, held until UnlockOutputSet, so that the
// files of one run are opened and put in place before another run's of the
// same name. A run that cannot make the lock file (a folder it may not
// write, a name that is a link or not a regular file) goes on without it.
void LockOutputSet(const char* path);
void UnlockOutputSet();

// output_files.cpp, for written_ahead.cpp: writes the pieces in order to
// fd, as WriteStraight does; 0 when a write fails.
struct iovec;
int WritePieces(int fd, const struct iovec* pieces, int count);
// 1 when OpenOutputFiles would, as things stand, write path to a temporary
// beside its destination (no refusal, nothing written in place); *folder is
// then the destination's folder ("" for the working folder). Nothing is
// printed.
int ReplacedThroughTemporary(const char* path, std::string* folder);

// Puts the output files, written and closed without an error, in place
// (output_commit.cpp): all of them or none, then unlocks the set. Ends the
// run with a file's message when that cannot be done.
struct OutputFile;
void PutOutputFilesInPlace(OutputFile* files, int count);

#endif
