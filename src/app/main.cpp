/*
 * Hands the arguments to ProgramEntry, which never returns, so main yields no exit code.
 */
#include "app/entry.h"

int main(int argc, char** argv) { lomarix::ProgramEntry(argc, argv); }
