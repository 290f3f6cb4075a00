// The temporaries of the output files that exist at this moment. Private to
// the output subsystem (output_files.cpp).
//
// A temporary is removed when the run ends before it has been renamed into
// place: at exit (PrintError included) and on SIGINT, SIGTERM or SIGHUP,
// after which the run dies by that signal. A signal that the run was started
// with ignored stays ignored. The signals are held back while a temporary is
// made or renamed, so none is left behind between two steps.
#ifndef TARVELLO_OUTPUT_TEMPORARY_FILES_H
#define TARVELLO_OUTPUT_TEMPORARY_FILES_H

// Makes a new file from pattern, which ends in "XXXXXX" and is rewritten to
// the name made (mkstemp), and remembers it. Returns its descriptor, open
// for writing, or -1 when none can be made.
int CreateTemporary(char* pattern);

// Renames the temporary onto destination and forgets it. Returns 0, or -1
// when the rename fails (the temporary is then still remembered).
int RenameTemporary(const char* temporary, const char* destination);

// Removes the temporary and forgets it.
void DiscardTemporary(const char* temporary);

#endif
